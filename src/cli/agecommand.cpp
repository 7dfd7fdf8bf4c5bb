// export-age: one file of ours decrypted straight into an age file.
#include <string>

#include "cli/commands.h"
#include "cli/passphrase.h"
#include "cli/progress.h"
#include "cli/say.h"
#include "cli/usage.h"
#include "job/ageexport.h"
#include "job/batch.h"
#include "platform/interrupts.h"
#include "platform/walk.h"

void CheckAgeAvailable(const TOptions& o)
{
    if (!AgeAvailable())
        throw EFileError(o.command + " is not available on this system: it was built without libsodium");
}

TSecret ReadAgePassphrase(const TOptions& o)
{
    TPassphraseSource source = o.agePassphrase;
    source.encoding = "UTF-8";
    return ReadPassphrase(source, TPassphraseUse::New);
}

int RunAgeCommand(const TOptions& o, TFileJobDirection direction)
{
    CheckAgeAvailable(o);
    if (o.operands.empty() || o.operands.size() > 2)
        throw EUsage(o.command + " needs INPUT and, unless it is derived from INPUT, OUTPUT");
    for (const std::string& name : o.operands)
        if (name == "-")
            throw EUsage(o.command + " takes files, not standard input or output ('-'): an age file is read back");
    const std::string& inName = o.operands[0];
    const std::string outName = o.operands.size() == 2 ? o.operands[1] : AgeOutputName(inName, o.suffix);
    CheckPassphraseSource(o.agePassphrase);

    // As decrypt: the input known good and a refused output refused before
    // any pass phrase is asked for.
    const std::unique_ptr<IFileSystem> files = CreateFileSystem(o.force);
    TFileRun run = StartFileRun(*files, inName, outName, o.force);
    for (const TPassphraseSource* source : {&o.passphrase, &o.agePassphrase}) {
        CheckNotPassphraseFile(*source, run.InputId(), "input");
        CheckNotPassphraseFile(*source, RegularFileId(outName), "output");
    }
    const TKeyCandidates keys = ReadRunKeys(o, direction);
    // A refusal comes before the new pass phrase is asked for.
    const TRunCipher chosen = ChooseCipher(o, direction, run, keys, inName);
    const TSecret agePassphrase = ReadAgePassphrase(o);
    if (!chosen.chosen.empty() && !o.quiet)
        Say(inName + ": decrypting with " + chosen.chosen);
    TProgressLine progress(!o.quiet, run.Length());
    const TInterruptScope interrupts(TInterruptMode::End);
    try {
        RunAgeExport(
            *files, run, chosen, {agePassphrase, o.workFactor}, inName, outName, o.removeInput,
            [&](std::uint64_t done) { progress.Update(done); }, o.threads);
    } catch (const EFileRunError& e) {
        throw EFileError(std::string(e.what()) + (e.PartialRemoved ? " (partial output removed)" : ""));
    }
    TellVerdict(chosen.verdict, outName);
    return 0;
}
