#include "cli/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "cipher/wipe.h"
#include "cli/partialoutput.h"
#include "cli/passphrase.h"
#include "cli/progress.h"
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

} // namespace

int RunFileCommand(const TOptions& o, TFileJobDirection direction)
{
    if (o.operands.size() != 2)
        throw EUsage(o.command + " needs INPUT and OUTPUT");
    const std::string& inName = o.operands[0];
    const std::string& outName = o.operands[1];

    // The input is known good, and a refused output refused, before the
    // pass phrase is asked for and before anything is created or cut.
    auto input = OpenInput(inName);
    struct stat st {};
    if (outName != "-" && !o.force && ::lstat(outName.c_str(), &st) == 0)
        throw EFileError(outName + ": already exists (use --force to replace it)");

    std::string passphrase = ReadPassphrase(o.passphrase, direction == TFileJobDirection::Encrypt);
    TWipeOnExit wipe{passphrase};
    TPartialOutput partial;
    auto output = CreateOutput(outName, *input, o.force);
    partial.Watch(outName == "-" ? nullptr : output.get());
    std::string failure;
    try {
        const std::optional<std::uint64_t> size = inName == "-" ? std::nullopt : std::optional(input->Size());
        std::unique_ptr<TVLM_cipher> cipher = o.algorithm->Create();
        TProgressLine progress(!o.quiet, size);
        CipherPass(direction, *cipher, passphrase, *input, *output, size,
                   [&](std::uint64_t done) { progress.Update(done); });
        output->Close();
        input->Close();
        partial.Keep();
        return 0;
    } catch (const EFileJobShort& e) {
        const auto& file = e.Side == EFileJobShort::TSide::Input ? *input : *output;
        failure = file.Name() + ": " + e.what();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    output.reset();
    throw EFileError(failure + (partial.Remove() ? " (partial output removed)" : ""));
}
