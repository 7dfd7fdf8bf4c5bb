#include "cli/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "cipher/wipe.h"
#include "cli/filerun.h"
#include "cli/partialoutput.h"
#include "cli/passphrase.h"
#include "cli/progress.h"
#include "cli/secrettext.h"
#include "cli/usage.h"
#include "job/cipherpass.h"
#include "job/files_posix.h"

namespace {

// Standard input or output for '-', else the named file.
std::unique_ptr<TPosixFile> OpenInput(const std::string& name)
{
    return name == "-" ? TPosixFile::Adopt(STDIN_FILENO, "standard input") : TPosixFile::OpenRead(name);
}

std::unique_ptr<TPosixFile> CreateOutput(const std::string& name, const TPosixFile& input, bool force)
{
    if (name != "-")
        return TPosixFile::Create(name, input, force);
    auto out = TPosixFile::Adopt(STDOUT_FILENO, "standard output");
    if (out->SameFileAs(input))
        throw EFileError("standard output: is the input file");
    return out;
}

// Whether OUTPUT is written directly (an existing device, FIFO or socket)
// rather than through a temporary file. Opening a FIFO waits for a reader,
// which must not happen while the interrupts are held back.
bool WrittenDirectly(const std::string& name)
{
    struct stat st {};
    return name != "-" && ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

} // namespace

TFileRun::TFileRun(const std::string& input, const std::string& output, bool force)
    : inputName_(input), outputName_(output), force_(force), input_(OpenInput(input))
{
    if (input != "-")
        size_ = input_->Size();
    struct stat st {};
    if (output != "-" && !force && ::lstat(output.c_str(), &st) == 0)
        throw EFileError(output + ": already exists (use --force to replace it)");
}

bool TFileRun::Run(TFileJobDirection direction, TVLM_cipher& cipher, std::string& passphrase,
                   const TFileJobProgress& progress, bool watchSignals)
{
    // Declared before the watch, so that the watch ends first.
    std::unique_ptr<TPosixFile> output;
    if (WrittenDirectly(outputName_))
        output = CreateOutput(outputName_, *input_, force_);
    std::optional<TPartialOutput> partial;
    if (watchSignals)
        partial.emplace();
    if (!output)
        output = CreateOutput(outputName_, *input_, force_);
    if (partial)
        partial->Watch(output.get());
    std::string failure;
    try {
        CipherPass(direction, cipher, passphrase, *input_, *output, size_, progress); // wipes the pass phrase
        input_->Close();
        const bool regular = output->IsRegular();
        output->Commit();
        if (partial)
            partial->Keep();
        return regular;
    } catch (const EFileJobShort& e) {
        const auto& file = e.Side == EFileJobShort::TSide::Input ? *input_ : *output;
        failure = file.Name() + ": " + e.what();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    const bool removed = partial && partial->Remove();
    output.reset(); // removes the temporary file if the watch did not
    throw EFileError(failure + (removed ? " (partial output removed)" : ""));
}

int RunFileCommand(const TOptions& o, TFileJobDirection direction)
{
    if (o.operands.size() != 2)
        throw EUsage(o.command + " needs INPUT and OUTPUT");
    const std::string& inName = o.operands[0];
    const std::string& outName = o.operands[1];
    // Cipher text is binary: on a terminal it is useless and can drive it.
    if (direction == TFileJobDirection::Encrypt && outName == "-" && ::isatty(STDOUT_FILENO))
        throw EUsage("standard output is a terminal; redirect it to a file or a pipe, or name an OUTPUT file");

    // The input is known good, and a refused output refused, before the
    // pass phrase is asked for and before anything is created. Its size is
    // taken now, before anything is done to any output.
    TFileRun run(inName, outName, o.force);
    std::string passphrase = ReadPassphrase(o.passphrase, direction == TFileJobDirection::Encrypt);
    TWipeOnExit wipe{passphrase};
    // Reading it left copies in returned-from frames below this one.
    WipeStackBelow();
    std::unique_ptr<TVLM_cipher> cipher = o.algorithm->Create();
    TProgressLine progress(!o.quiet, run.Size());
    run.Run(
        direction, *cipher, passphrase, [&](std::uint64_t done) { progress.Update(done); }, true);
    return 0;
}
