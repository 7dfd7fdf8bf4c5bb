#include "job/runcipher.h"

#include <stdexcept>
#include <vector>

#include "cipher/textcase.h"

TRunCipher ChooseRunCipher(const TCipherRequest& request, TFileJobDirection direction, TFileRun& run,
                           const TKeyCandidates& keys)
{
    TRunCipher r;
    if (request.algorithm) {
        r.cipher = request.algorithm->Create();
        r.key = &keys.front().key;
        if (direction == TFileJobDirection::Decrypt)
            r.judgement = JudgeDecryption(run.Start(), *r.cipher, *r.key);
    } else if (direction == TFileJobDirection::Encrypt) {
        throw std::logic_error("encrypting needs an algorithm");
    } else {
        const std::vector<TCandidate> candidates = JudgeCandidates(run.Start(), keys);
        const TChoice choice = ChooseCandidate(candidates);
        if (!choice.chosen)
            throw ECipherRefused(ECipherRefused::TWhy::NoSingleCandidate, NoSingleCandidate(choice, candidates, keys));
        r.cipher = choice.chosen->algorithm->Create();
        r.key = &choice.chosen->key->key;
        r.judgement = choice.chosen->judgement;
        r.chosen = Described(*choice.chosen, keys);
    }
    if (request.strict && r.judgement.plausibility == TPlausibility::Noise)
        throw ECipherRefused(ECipherRefused::TWhy::Noise, NoiseExplanation);
    return r;
}

std::string CandidateName(const TCandidate& c, const TKeyCandidates& keys)
{
    std::string name = AsciiLowerText(c.algorithm->QueryAlgorithm());
    if (c.key != &keys.front() && !c.key->encoding.empty())
        name += ", pass phrase in " + c.key->encoding;
    return name;
}

std::string Described(const TCandidate& c, const TKeyCandidates& keys)
{
    return CandidateName(c, keys) + " (" + c.judgement.type + ")";
}

std::string Weakness(const TJudgement& j) { return j.strong ? "" : " (weak evidence: " + j.doubt + ")"; }

std::string NoSingleCandidate(const TChoice& choice, std::span<const TCandidate> candidates, const TKeyCandidates& keys)
{
    using TOutcome = TChoice::TOutcome;
    if (choice.outcome == TOutcome::TooShort)
        return candidates.front().judgement.doubt;
    if (choice.outcome == TOutcome::NoCandidate)
        return "no algorithm gives plausible data with this pass phrase; the pass phrase may be wrong, or the file "
               "not encrypted by this program";
    std::string list;
    for (const TCandidate* c : choice.plausible)
        list += (list.empty() ? "" : "; ") + Described(*c, keys) + Weakness(c->judgement);
    if (choice.outcome == TOutcome::OnlyWeak)
        return "no candidate gives strong evidence of data (the pass phrase may be wrong): " + list;
    return std::to_string(choice.plausible.size()) +
           " candidates give plausible data, several on strong evidence: " + list;
}
