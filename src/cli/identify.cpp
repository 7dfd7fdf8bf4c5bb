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
#include "cli/json.h"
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

namespace {

// A name as identify's lines begin with it: as it is, unless a script
// could misread it (a ": " in it, a '"' first, a backslash, or what cannot
// be shown), then in double quotes, with \" \\ and \xNN inside.
std::string LineName(const std::string& name)
{
    if (name.find(": ") == std::string::npos && !name.starts_with('"') && name.find('\\') == std::string::npos &&
        Printable(name) == name)
        return name;
    std::string quoted;
    for (const char c : name)
        quoted += c == '"' || c == '\\' ? std::string{'\\', c} : std::string(1, c);
    return std::string("\"").append(Printable(quoted)).append("\"");
}

std::string JsonOutcome(TChoice::TOutcome outcome)
{
    using TOutcome = TChoice::TOutcome;
    switch (outcome) {
    case TOutcome::Chosen: return "chosen";
    case TOutcome::TooShort: return "too-short";
    case TOutcome::NoCandidate: return "no-candidate";
    case TOutcome::OnlyWeak: return "only-weak";
    case TOutcome::SeveralStrong: break;
    }
    return "several-strong";
}

// {"file": ..., "candidates": [{"algorithm", "encoding", "type", "strong",
// "doubt"}...], "outcome": ..., "reason": ...}: the plausible candidates and
// what -a auto would make of them.
std::string JsonReport(const std::string& name, const std::vector<TCandidate>& candidates, const TChoice& choice,
                       const TKeyCandidates& keys)
{
    std::string list;
    for (const TCandidate& c : candidates)
        if (c.judgement.plausibility == TPlausibility::Plausible)
            list.append(list.empty() ? "" : ",")
                .append(TJsonObject()
                            .Add("algorithm", AsciiLowerText(c.algorithm->QueryAlgorithm()))
                            .Add("encoding", CandidateEncoding(c, keys))
                            .Add("type", c.judgement.type)
                            .Add("strong", c.judgement.strong)
                            .Add("doubt", c.judgement.doubt)
                            .Text());
    return TJsonObject()
        .Add("file", name)
        .AddJson("candidates", std::string("[").append(list).append("]"))
        .Add("outcome", JsonOutcome(choice.outcome))
        .Add("reason", choice.chosen ? "" : NoSingleCandidate(choice, candidates, keys))
        .Text();
}

std::string JsonUnreadable(const std::string& name, const std::string& error)
{
    return TJsonObject().Add("file", name).Add("outcome", "unreadable").Add("reason", error).Text();
}

// The plain lines: "NAME: des: PDF document", or why there is no candidate.
void PlainReport(const std::string& name, const std::vector<TCandidate>& candidates, const TChoice& choice,
                 const TKeyCandidates& keys)
{
    for (const TCandidate& c : candidates)
        if (c.judgement.plausibility == TPlausibility::Plausible)
            SayOut(LineName(name) + ": " + CandidateName(c, keys) + ": " + c.judgement.type + Weakness(c.judgement));
    if (choice.outcome == TChoice::TOutcome::TooShort || choice.outcome == TChoice::TOutcome::NoCandidate)
        SayOut(LineName(name) + ": " + NoSingleCandidate(choice, candidates, keys));
}

} // namespace

int RunIdentifyCommand(const TOptions& o, TFileJobDirection)
{
    if (o.operands.empty())
        throw EUsage(o.command + " needs at least one FILE");
    // Every file is read before the pass phrase is asked for, so that a
    // wrong name costs no typing; one that cannot be read is reported.
    const std::unique_ptr<IFileSystem> files = CreateFileSystem(false);
    std::vector<std::optional<std::vector<std::uint8_t>>> starts;
    std::vector<std::string> errors; // why a file could not be read, for --json
    for (const std::string& name : o.operands) {
        std::vector<std::uint8_t> start(PlausibilitySampleSize);
        try {
            start.resize(files->OpenRead(name)->Read(start.data(), static_cast<std::uint32_t>(start.size())));
            starts.emplace_back(std::move(start));
            errors.emplace_back();
        } catch (const EFileError& e) {
            if (!o.json)
                Say(e.what());
            starts.emplace_back();
            errors.emplace_back(e.what());
        }
    }
    if (std::ranges::none_of(starts, [](const auto& s) { return s.has_value(); })) {
        for (std::size_t f = 0; o.json && f < starts.size(); ++f)
            std::puts(JsonUnreadable(o.operands[f], errors[f]).c_str());
        return 1;
    }

    // -a names the one algorithm to try; by default, and with -a auto, all.
    const TAlgorithms algorithms = o.algorithm ? TAlgorithms(&o.algorithm, 1) : CipherClasses();
    const TKeyCandidates keys = ReadKeyCandidates(o.passphrase, TPassphraseUse::Existing, true);
    // Exit 0 only where each file has the one candidate -a auto would take.
    bool allSingle = true;
    for (std::size_t f = 0; f < starts.size(); ++f) {
        if (!starts[f]) {
            if (o.json)
                std::puts(JsonUnreadable(o.operands[f], errors[f]).c_str());
            allSingle = false;
            continue;
        }
        const std::vector<std::uint8_t>& start = *starts[f];
        const std::vector<TCandidate> candidates = JudgeCandidates(start, keys, algorithms);
        const TChoice choice = ChooseCandidate(candidates);
        if (o.json)
            std::puts(JsonReport(o.operands[f], candidates, choice, keys).c_str());
        else
            PlainReport(o.operands[f], candidates, choice, keys);
        allSingle = allSingle && choice.chosen;
    }
    return allSingle ? 0 : 1;
}
