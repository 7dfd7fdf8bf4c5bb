#include "cli/commands.h"

#include <cstdio>
#include <memory>
#include <string>

#include "cli/passphrase.h"
#include "cli/progress.h"
#include "cli/say.h"
#include "cli/usage.h"
#include "job/batch.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/walk.h"

namespace {

// A named pipe is refused as OUTPUT; standard output is what feeds one.
template <class Call>
auto PipeHinted(Call call)
{
    try {
        return call();
    } catch (const ENotAFile& e) {
        if (!e.Pipe)
            throw;
        throw ENotAFile(std::string(e.what()) + "; to feed a pipe, write to standard output ('-')", true);
    }
}

// The platform's files, with '-' for standard input and output.
class TFilesAndStandardStreams final : public IFileSystem {
public:
    explicit TFilesAndStandardStreams(bool replaceExisting) : files_(CreateFileSystem(replaceExisting)) {}

    std::unique_ptr<IFileStream> OpenRead(const std::string& name) override
    {
        return name == "-" ? AdoptStandard(TStandardStream::Input) : files_->OpenRead(name);
    }
    std::unique_ptr<IOutputFile> Create(const std::string& name, const IFileStream& input) override
    {
        if (name != "-")
            return PipeHinted([&] { return files_->Create(name, input); });
        auto out = AdoptStandard(TStandardStream::Output);
        if (out->Id() && out->Id() == input.Id())
            throw EFileError("standard output: is the input file");
        return out;
    }
    void CheckOutput(const std::string& name, const IFileStream& input) override
    {
        if (name != "-")
            PipeHinted([&] { files_->CheckOutput(name, input); });
    }
    bool Exists(const std::string& name, bool followLinks) override
    {
        return name != "-" && files_->Exists(name, followLinks);
    }

private:
    std::unique_ptr<IFileSystem> files_;
};

} // namespace

TFileRun StartFileRun(IFileSystem& files, const std::string& input, const std::string& output, bool force)
{
    try {
        return TFileRun(files, input, output, force);
    } catch (const EOutputExists& e) {
        throw EFileError(std::string(e.what()) + " (use --force to replace it)");
    }
}

namespace {

// The OUTPUT given, or the one derived from INPUT as the batch derives it.
std::string OutputOperand(const TOptions& o, TFileJobDirection direction)
{
    if (o.operands.empty() || o.operands.size() > 2)
        throw EUsage(o.command + " needs INPUT and, unless it is derived from INPUT, OUTPUT");
    if (o.operands.size() == 2)
        return o.operands[1];
    const std::string& input = o.operands[0];
    if (input == "-")
        throw EUsage(o.command + " needs an OUTPUT for standard input ('-')");
    if (direction == TFileJobDirection::Decrypt && !HasSuffix(input, o.suffix))
        throw EUsage(input + " does not end in " + o.suffix + ": name an OUTPUT");
    return OutputName(direction, input, o.suffix);
}

} // namespace

int RunFileCommand(const TOptions& o, TFileJobDirection direction)
{
    const std::string outName = OutputOperand(o, direction);
    if (direction == TFileJobDirection::Encrypt)
        FixedAlgorithm(o); // -a auto has nothing to choose by
    const std::string& inName = o.operands[0];
    // Cipher text is binary: on a terminal it is useless and can drive it.
    if (direction == TFileJobDirection::Encrypt && outName == "-" && IsTerminal(TStandardStream::Output))
        throw EUsage("standard output is a terminal; redirect it to a file or a pipe, or name an OUTPUT file");
    if (direction == TFileJobDirection::Encrypt && outName != "-" && IsTerminal(outName))
        throw EUsage(outName + " is a terminal; name an OUTPUT file");

    // The input is known good, and a refused output refused, before the
    // pass phrase is asked for and before anything is created.
    TFilesAndStandardStreams files(o.force);
    TFileRun run = StartFileRun(files, inName, outName, o.force);
    CheckNotPassphraseFile(o.passphrase, run.InputId(), "input");
    if (outName != "-")
        CheckNotPassphraseFile(o.passphrase, RegularFileId(outName), "output");
    const TKeyCandidates keys = ReadRunKeys(o, direction);
    const TRunCipher chosen = ChooseCipher(o, direction, run, keys, inName);
    if (!chosen.chosen.empty() && !o.quiet)
        Say(inName + ": decrypting with " + chosen.chosen);
    TProgressLine progress(!o.quiet, run.Length());
    // An interrupt from here removes the temporary output and ends the run.
    const TInterruptScope interrupts(TInterruptMode::End);
    try {
        run.Run(
            direction, *chosen.cipher, *chosen.key, [&](std::uint64_t done) { progress.Update(done); }, o.threads);
    } catch (const EFileRunError& e) {
        throw EFileError(std::string(e.what()) + (e.PartialRemoved ? " (partial output removed)" : ""));
    }
    TellVerdict(chosen.verdict, outName == "-" ? "the output" : outName);
    return 0;
}
