// Finding the algorithm and the pass phrase's bytes: identify, -a auto, and
// the judgement of every decryption.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/textcase.h"
#include "cli/commands.h"
#include "cli/passphrase.h"
#include "cli/say.h"
#include "cli/usage.h"
#include "platform/files.h"

namespace {

// "twofish", or "twofish, pass phrase in windows-1252" for a key from bytes
// other than those given.
std::string CandidateName(const TCandidate& c, const TKeyCandidates& keys)
{
    std::string name = AsciiLowerText(c.algorithm->QueryAlgorithm());
    if (c.key != &keys.front() && !c.key->encoding.empty())
        name += ", pass phrase in " + c.key->encoding;
    return name;
}

// "twofish (JPEG image data)"
std::string Described(const TCandidate& c, const TKeyCandidates& keys)
{
    return CandidateName(c, keys) + " (" + c.judgement.type + ")";
}

// Why a candidate's data is doubtful, after it; nothing where the evidence is strong.
std::string Weakness(const TJudgement& j) { return j.strong ? "" : " (weak evidence: " + j.doubt + ")"; }

// Why no candidate could be taken.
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

} // namespace

TKeyCandidates ReadRunKeys(const TOptions& o, TFileJobDirection direction)
{
    const bool decrypt = direction == TFileJobDirection::Decrypt;
    // Asked twice where a typo would cost files: encrypting, and decrypting
    // with the encrypted files removed.
    return ReadKeyCandidates(o.passphrase, !decrypt || o.removeInput, decrypt && !o.algorithm);
}

TRunCipher ChooseRunCipher(const TOptions& o, TFileJobDirection direction, TFileRun& run, const TKeyCandidates& keys,
                           const std::string& inputName)
{
    TRunCipher r;
    if (direction == TFileJobDirection::Encrypt || o.algorithm) {
        r.cipher = FixedAlgorithm(o).Create();
        r.key = &keys.front().key;
        if (direction == TFileJobDirection::Decrypt)
            r.judgement = JudgeDecryption(run.Start(), *r.cipher, *r.key);
    } else {
        const std::vector<TCandidate> candidates = JudgeCandidates(run.Start(), keys);
        const TChoice choice = ChooseCandidate(candidates);
        if (!choice.chosen)
            throw EFileError(inputName + ": -a auto: " + NoSingleCandidate(choice, candidates, keys) +
                             "; nothing written");
        r.cipher = choice.chosen->algorithm->Create();
        r.key = &choice.chosen->key->key;
        r.judgement = choice.chosen->judgement;
        r.chosen = Described(*choice.chosen, keys);
    }
    if (o.strict && r.judgement.plausibility == TPlausibility::Noise)
        throw EFileError(inputName + ": decrypted, it " + NoiseExplanation + "; nothing written (--strict)");
    return r;
}

std::string NoiseWarning(const std::string& outputName)
{
    return outputName + " " + NoiseExplanation + " (see 'vellumor-cli identify')";
}

int RunIdentifyCommand(const TOptions& o, TFileJobDirection)
{
    if (o.operands.empty())
        throw EUsage(o.command + " needs at least one FILE");
    // Every file is read before the pass phrase is asked for, so that a
    // wrong name costs no typing; one that cannot be read is reported.
    const std::unique_ptr<IFileSystem> files = CreateFileSystem(false);
    std::vector<std::optional<std::vector<std::uint8_t>>> starts;
    for (const std::string& name : o.operands) {
        std::vector<std::uint8_t> start(PlausibilitySampleSize);
        try {
            start.resize(files->OpenRead(name)->Read(start.data(), static_cast<std::uint32_t>(start.size())));
            starts.emplace_back(std::move(start));
        } catch (const EFileError& e) {
            Say(e.what());
            starts.emplace_back();
        }
    }
    if (std::ranges::none_of(starts, [](const auto& s) { return s.has_value(); }))
        return 1;

    // -a names the one algorithm to try; by default, and with -a auto, all.
    const bool oneAlgorithm = o.algorithm && std::ranges::any_of(o.given, [](const TOptionRow* row) {
                                  return std::string_view(row->name) == "algorithm";
                              });
    const TAlgorithms algorithms = oneAlgorithm ? TAlgorithms(&o.algorithm, 1) : CipherClasses();
    const TKeyCandidates keys = ReadKeyCandidates(o.passphrase, false, true);
    // Exit 0 only where each file has the one candidate -a auto would take.
    bool allSingle = true;
    for (std::size_t f = 0; f < starts.size(); ++f) {
        if (!starts[f]) {
            allSingle = false;
            continue;
        }
        const std::vector<std::uint8_t>& start = *starts[f];
        const std::vector<TCandidate> candidates = JudgeCandidates(start, keys, algorithms);
        const TChoice choice = ChooseCandidate(candidates);
        const std::string& name = o.operands[f];
        for (const TCandidate& c : candidates)
            if (c.judgement.plausibility == TPlausibility::Plausible)
                SayOut(name + ": " + CandidateName(c, keys) + ": " + c.judgement.type + Weakness(c.judgement));
        if (choice.outcome == TChoice::TOutcome::TooShort || choice.outcome == TChoice::TOutcome::NoCandidate)
            SayOut(name + ": " + NoSingleCandidate(choice, candidates, keys));
        allSingle = allSingle && choice.chosen;
    }
    return allSingle ? 0 : 1;
}
