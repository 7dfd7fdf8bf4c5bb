#include "job/runcipher.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "cipher/registry.h"
#include "cipher/textcase.h"
#include "job/plausibility.h"

const TVLM_cipherclass& DefaultAlgorithm()
{
    const TVLM_cipherclass* rijndael = FindCipherClass("rijndael");
    if (!rijndael)
        throw std::logic_error("no rijndael in the registry");
    return *rijndael;
}

TVerdict CheckJudgement(const TCipherRequest& request, const TJudgement& judgement, std::size_t startSize)
{
    using TWhy = ECipherRefused::TWhy;
    if (judgement.plausibility == TPlausibility::Noise) {
        if (!request.acceptNoise)
            throw ECipherRefused(TWhy::Noise, NoiseExplanation);
        return TVerdict::Noise;
    }
    if (judgement.plausibility == TPlausibility::CannotTell && startSize > 0) {
        if (request.strict)
            throw ECipherRefused(TWhy::CannotTell, judgement.doubt);
        return TVerdict::Unchecked;
    }
    return TVerdict::Data;
}

TRunCipher ChooseRunCipher(const TCipherRequest& request, TFileJobDirection direction,
                           std::span<const std::uint8_t> start, const TKeyCandidates& keys)
{
    TRunCipher r;
    start = direction == TFileJobDirection::Decrypt ? start.first(std::min(start.size(), PlausibilitySampleSize))
                                                    : std::span<const std::uint8_t>();
    if (request.algorithm || (direction == TFileJobDirection::Decrypt && start.empty())) {
        r.cipher = (request.algorithm ? *request.algorithm : DefaultAlgorithm()).Create();
        r.key = &keys.front().key;
        if (direction == TFileJobDirection::Decrypt)
            r.judgement = JudgeDecryption(start, *r.cipher, *r.key);
    } else if (direction == TFileJobDirection::Encrypt) {
        throw std::logic_error("encrypting needs an algorithm");
    } else {
        const std::vector<TCandidate> candidates = JudgeCandidates(start, keys);
        const TChoice choice = ChooseCandidate(candidates);
        if (!choice.chosen)
            throw ECipherRefused(choice.outcome == TChoice::TOutcome::NoCandidate
                                     ? ECipherRefused::TWhy::AllNoise
                                     : ECipherRefused::TWhy::NoSingleCandidate,
                                 NoSingleCandidate(choice, candidates, keys));
        r.cipher = choice.chosen->algorithm->Create();
        r.key = &choice.chosen->key->key;
        r.judgement = choice.chosen->judgement;
        r.chosen = Described(*choice.chosen, keys);
    }
    if (direction == TFileJobDirection::Decrypt)
        r.verdict = CheckJudgement(request, r.judgement, start.size());
    return r;
}

std::string CandidateName(const TCandidate& c, const TKeyCandidates& keys)
{
    const std::string name = AsciiLowerText(c.algorithm->QueryAlgorithm()), encoding = CandidateEncoding(c, keys);
    return encoding.empty() ? name : name + ", pass phrase in " + encoding;
}

std::string CandidateEncoding(const TCandidate& c, const TKeyCandidates& keys)
{
    return c.key == &keys.front() ? "" : c.key->encoding;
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

void CheckInputRemovable(TFileJobDirection direction, const TRunCipher& chosen, std::span<const std::uint8_t> start,
                         const std::string& input)
{
    const TJudgement& judgement = chosen.judgement;
    if (direction == TFileJobDirection::Decrypt && !judgement.strong && !start.empty())
        throw EFileError(input + ": output written, input kept: " +
                         (judgement.plausibility == TPlausibility::Noise ? "the output " + std::string(NoiseExplanation)
                                                                         : judgement.doubt));
}
