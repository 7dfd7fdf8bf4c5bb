#include "cli/commands.h"

#include <memory>
#include <optional>
#include <string>

#include "cipher/wipe.h"
#include "cli/filerun.h"
#include "cli/partialoutput.h"
#include "cli/passphrase.h"
#include "cli/platform.h"
#include "cli/progress.h"
#include "cli/secrettext.h"
#include "cli/usage.h"
#include "job/cipherpass.h"

namespace {

// Standard input or output for '-', else the named file.
std::unique_ptr<TCliFile> OpenInput(const std::string& name)
{
    return name == "-" ? AdoptStandard(TStandardStream::Input) : TCliFile::OpenRead(name);
}

std::unique_ptr<TCliFile> CreateOutput(const std::string& name, const TCliFile& input, bool force)
{
    if (name != "-")
        return TCliFile::Create(name, input, force);
    auto out = AdoptStandard(TStandardStream::Output);
    if (out->SameFileAs(input))
        throw EFileError("standard output: is the input file");
    return out;
}

} // namespace

TFileRun::TFileRun(const std::string& input, const std::string& output, bool force)
    : outputName_(output), force_(force), input_(OpenInput(input))
{
    if (input != "-")
        size_ = input_->Size();
    if (output != "-" && !force && NameTaken(output))
        throw EFileError(output + ": already exists (use --force to replace it)");
}

bool TFileRun::Run(TFileJobDirection direction, TVLM_cipher& cipher, std::string& passphrase,
                   const TFileJobProgress& progress, bool watchSignals)
{
    // Declared before the watch, so that the watch ends first.
    std::unique_ptr<TCliFile> output;
    // Opening a FIFO waits for a reader, which must not happen while the
    // interrupts are held back.
    if (outputName_ != "-" && WrittenDirectly(outputName_))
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
    if (direction == TFileJobDirection::Encrypt && outName == "-" && IsTerminal(TStandardStream::Output))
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
