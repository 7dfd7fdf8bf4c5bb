// Finding the algorithm and the pass phrase's bytes: identify, -a auto, and
// the judgement of every decryption.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/passphrase.h"
#include "cli/say.h"
#include "cli/usage.h"
#include "job/runcipher.h"
#include "platform/files.h"

TKeyCandidates ReadRunKeys(const TOptions& o, TFileJobDirection direction)
{
    const bool decrypt = direction == TFileJobDirection::Decrypt;
    // Asked twice where a typo would cost files: encrypting, and decrypting
    // with the encrypted files removed.
    const TPassphraseUse use = !decrypt        ? TPassphraseUse::New
                               : o.removeInput ? TPassphraseUse::ExistingConfirmed
                                               : TPassphraseUse::Existing;
    return ReadKeyCandidates(o.passphrase, use, decrypt && !o.algorithm);
}

TRunCipher ChooseCipher(const TOptions& o, TFileJobDirection direction, TFileRun& run, const TKeyCandidates& keys,
                        const std::string& inputName)
{
    try {
        return ChooseRunCipher(CipherRequest(o, direction), direction, run, keys);
    } catch (const ECipherRefused& e) {
        RaiseRefusal(e, inputName);
    }
}

void RaiseRefusal(const ECipherRefused& e, const std::string& inputName)
{
    const std::string text = RefusalText(e.Why, e.what(), inputName);
    if (RefusedAsNoise(e.Why))
        throw ENoiseRefused(text);
    throw EFileError(text);
}

std::string RefusalText(ECipherRefused::TWhy why, const std::string& reason, const std::string& inputName)
{
    using TWhy = ECipherRefused::TWhy;
    switch (why) {
    case TWhy::NoSingleCandidate: return inputName + ": -a auto: " + reason + "; nothing written";
    case TWhy::AllNoise:
        return inputName + ": -a auto: " + reason +
               "; if the file holds compressed or encrypted data, name its algorithm with -a and use --accept-noise; "
               "nothing written";
    case TWhy::Noise:
        return inputName +
               ": decrypted, it looks like random noise: the pass phrase or the algorithm is probably wrong; if the "
               "file holds compressed or encrypted data, use --accept-noise (nothing written)";
    case TWhy::CannotTell: break;
    }
    return inputName + ": decrypted, it could not be checked: " + reason + "; nothing written (--strict)";
}

void TellVerdict(TVerdict verdict, const std::string& outputName)
{
    if (verdict == TVerdict::Noise)
        Say("warning: " + outputName + " " + NoiseExplanation + " (see 'vellumor-cli identify')");
    else if (verdict == TVerdict::Unchecked)
        Say("warning: " + outputName + " could not be checked: under " + std::to_string(PlausibilityMinimumSize) +
            " bytes cannot be told from noise, so a wrong pass phrase or algorithm would go unnoticed");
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
    const TAlgorithms algorithms = o.algorithm ? TAlgorithms(&o.algorithm, 1) : CipherClasses();
    const TKeyCandidates keys = ReadKeyCandidates(o.passphrase, TPassphraseUse::Existing, true);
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
