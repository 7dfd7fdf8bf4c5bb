// encrypt-files, decrypt-files and export-age-files: the options as a batch plan, the pass
// phrase asked once, the progress line and the report of every file.
#include "cli/commands.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/json.h"
#include "cli/passphrase.h"
#include "cli/progress.h"
#include "cli/say.h"
#include "cli/usage.h"
#include "job/ageexport.h"
#include "job/batch.h"
#include "platform/interrupts.h"

namespace {

using TItem = TBatchItem;
using TOutcome = TItem::TOutcome;
using TCause = TItem::TCause;

TBatchPlan Plan(const TOptions& o, TFileJobDirection direction)
{
    return {.direction = direction,
            .cipher = CipherRequest(o, direction),
            .recursive = o.recursive,
            .followLinks = o.followLinks,
            .removeInput = o.removeInput,
            .force = o.force,
            .skipExisting = o.skipExisting,
            .suffix = o.suffix,
            .jobs = o.jobs,
            .threads = o.threads,
            .passphraseFile = PassphraseFileId(o.passphrase)};
}

// The item's reason with the option that would have changed it.
std::string Reason(const TItem& item)
{
    switch (item.cause) {
    case TCause::NotWalked: return item.reason + " (use -r to walk it)";
    case TCause::NotFollowed: return item.reason + " (use --follow-links)";
    case TCause::OutputExists: return item.reason + " (use --force to replace it)";
    case TCause::Refused: return RefusalText(item.refused, item.reason, item.input);
    case TCause::Other: break;
    }
    return item.reason;
}

// "NAME: reason", the name not twice where the reason starts with it.
void Report(const TItem& item, const char* prefix)
{
    const std::string reason = Reason(item);
    const bool named = reason.starts_with(item.input + ": ");
    Say((named ? "" : item.input + ": ") + prefix + reason);
}

const char* JsonOutcome(TOutcome outcome)
{
    switch (outcome) {
    case TOutcome::Pending: return "pending";
    case TOutcome::Done: return "done";
    case TOutcome::Failed: return "failed";
    case TOutcome::Skipped: return "skipped";
    case TOutcome::NotDurable: break;
    }
    return "not-durable";
}

const char* JsonVerdict(TVerdict verdict)
{
    switch (verdict) {
    case TVerdict::Data: return "data";
    case TVerdict::Noise: return "noise";
    case TVerdict::Unchecked: break;
    }
    return "unchecked";
}

// {"file", "output", "outcome", "reason", "chosen", "verdict"}: what the
// plain lines tell of the item.
std::string JsonReport(const TItem& item)
{
    return TJsonObject()
        .Add("file", item.input)
        .Add("output", item.output)
        .Add("outcome", JsonOutcome(item.outcome))
        .Add("reason", item.outcome == TOutcome::Done ? "" : Reason(item))
        .Add("chosen", item.chosen)
        .Add("verdict", JsonVerdict(item.verdict))
        .Text();
}

} // namespace

namespace {

// The files to FILE.vlm or from it, or with `age` from it to FILE.age.
int RunFiles(const TOptions& o, TFileJobDirection direction, bool age)
{
    if (o.operands.empty())
        throw EUsage(o.command + " needs at least one FILE");
    // What a glob expands to are files, whatever their names: a file named
    // --remove-input among them must not become an option.
    if (o.optionAfterOperand)
        throw EUsage("option " + OptionName(*o.optionAfterOperand) + " after a FILE: " + o.command +
                     " takes its options before the files (and -- before files named like options)");
    if (direction == TFileJobDirection::Encrypt)
        FixedAlgorithm(o); // -a auto has nothing to choose by
    if (o.force && o.skipExisting)
        throw EUsage("give --force to replace existing outputs or --skip-existing to keep them, not both");
    for (const std::string& name : o.operands)
        if (name == "-")
            throw EUsage(o.command + " takes files, not standard input ('-'); use ./- for a file of that name");
    TBatchPlan plan = Plan(o, direction);
    // Read, like the other pass phrase, only once there is something to do.
    TSecret agePassphrase;
    const TAgeTarget target{agePassphrase, o.workFactor};
    if (age)
        plan.age = &target;
    std::vector<TItem> items = PlanBatch(plan, o.operands);

    // Nothing to do asks for nothing.
    if (std::ranges::any_of(items, [](const TItem& item) { return item.outcome == TOutcome::Pending; })) {
        const TKeyCandidates keys = ReadRunKeys(o, direction);
        if (age)
            agePassphrase = ReadAgePassphrase(o);
        // The first interrupt stops every run at its next slice, and each
        // removes its own temporary file; a second one ends the process.
        const TInterruptScope interrupts(TInterruptMode::Stop);
        std::optional<TProgressLine> progress;
        RunBatch(plan, items, keys, [&](const TBatchProgress& p) {
            if (!progress)
                progress.emplace(!o.quiet, p.totalBytes);
            progress->Update(p.bytes, std::to_string(p.finished) + "/" + std::to_string(p.files) + " files  ");
        });
    }

    std::size_t counts[5]{}, noise = 0;
    for (const TItem& item : items) {
        ++counts[static_cast<int>(item.outcome)];
        noise += item.cause == TCause::Refused && RefusedAsNoise(item.refused);
        if (o.json) {
            std::puts(JsonReport(item).c_str());
            continue;
        }
        if (!item.chosen.empty() && !o.quiet)
            Say(item.input + ": decrypted with " + item.chosen);
        TellVerdict(item.verdict, item.output);
        if (item.outcome == TOutcome::Failed || item.outcome == TOutcome::NotDurable)
            Report(item, "");
        else if (item.outcome == TOutcome::Skipped)
            Report(item, "skipped: ");
    }
    const std::size_t failed = counts[static_cast<int>(TOutcome::Failed)];
    const std::size_t notDurable = counts[static_cast<int>(TOutcome::NotDurable)];
    if (!o.quiet || failed > 0 || notDurable > 0)
        Say(std::to_string(counts[static_cast<int>(TOutcome::Done)]) + " done, " + std::to_string(failed) +
            " failed, " + std::to_string(counts[static_cast<int>(TOutcome::Skipped)]) + " skipped" +
            (notDurable > 0 ? ", " + std::to_string(notDurable) + " in place but maybe not on the disk yet" : ""));
    if (const int status = EndIfInterrupted())
        return status;
    return failed > noise ? 1 : noise > 0 ? NoiseStatus : notDurable > 0 ? NotDurableStatus : 0;
}

} // namespace

int RunBatchCommand(const TOptions& o, TFileJobDirection direction) { return RunFiles(o, direction, false); }

int RunAgeBatchCommand(const TOptions& o, TFileJobDirection direction)
{
    CheckAgeAvailable(o);
    return RunFiles(o, direction, true);
}
