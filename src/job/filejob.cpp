#include "job/filejob.h"

#include <exception>
#include <memory>
#include <string>

#include "cipher/wipe.h"
#include "job/cipherpass.h"

namespace {

// Which file failed and why, from the exception being handled; empty for
// one that is not a std::exception, which carries no message.
std::string FailureDetail(const std::string& inputName, const std::string& outputName)
{
    try {
        throw;
    } catch (const EFileJobShort& e) {
        // Its message says what fell short but not of which file.
        return (e.Side == EFileJobShort::TSide::Input ? inputName : outputName) + ": " + e.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

} // namespace

void FileJob(TFileJobDirection direction, const IFileJobSource& source, IPassphrasePrompt& prompt,
             IMessageDisplay& messages, IFileSystem& files, IJobProgress* progress)
{
    const std::string inputName = source.InputName();
    const std::string outputName = source.OutputName();
    if (inputName.empty() || outputName.empty() || inputName == outputName) {
        messages.ShowMessage(TMessageKind::Warning, "Enter filenames first.\rFilenames should be different.");
        return;
    }

    const auto ioError = [&messages](const std::string& detail) {
        messages.ShowMessage(TMessageKind::Error, "File I/O error!", detail);
    };
    // Asked before the pass phrase, so that declining costs nothing.
    bool replacing = false;
    try {
        replacing = files.Exists(outputName);
    } catch (...) {
        ioError(FailureDetail(inputName, outputName));
        return;
    }
    if (replacing && !messages.Ask("The file \"" + outputName + "\" already exists.\rDo you want to replace it?"))
        return;

    std::string passphrase, confirmation;
    TWipeOnExit wipePassphrase{passphrase};
    TWipeOnExit wipeConfirmation{confirmation};
    if (!prompt.Prompt(passphrase, TPassphraseRequest::Enter))
        return;
    // Nothing in an encrypted file tells a mistyped pass phrase, so it is
    // typed twice before anything is written under it.
    if (direction == TFileJobDirection::Encrypt) {
        if (!prompt.Prompt(confirmation, TPassphraseRequest::Confirm))
            return;
        const bool match = confirmation == passphrase;
        WipeString(confirmation);
        if (!match) {
            WipeString(passphrase); // not left in memory while the warning waits
            messages.ShowMessage(TMessageKind::Warning, "The pass phrases do not match.");
            return;
        }
    }

    // Any failure, an entry without a cipher included (it would otherwise
    // leave an empty output behind a success message), ends in one error.
    struct TCancelled {};
    bool done = false, cancelled = false;
    std::string detail; // stays empty where nothing was raised: an entry without a cipher
    try {
        if (TVLM_cipher* cipher = source.CipherAt(source.AlgorithmIndex())) {
            // Declared in this order, the output is closed (or removed) before the input on every path.
            // The size is taken before the output exists: whatever creating
            // it does to a file that only looks different from the input,
            // the input ending short of that size is an error, not a success.
            std::unique_ptr<IFileStream> input = files.OpenRead(inputName);
            const std::uint64_t size = input->Size();
            // Until Commit the output is a temporary file, removed by its
            // destructor on every other path; the file of that name stays.
            std::unique_ptr<IOutputFile> output = files.Create(outputName, *input);
            TFileJobProgress report;
            if (progress) {
                report = [progress, size](std::uint64_t bytes) {
                    if (!progress->Progress(bytes, size))
                        throw TCancelled{};
                };
                report(0);
            }
            CipherPass(direction, *cipher, passphrase, *input, *output, size, report); // wipes the pass phrase
            input->Close();
            output->Commit();
            done = true;
        }
    } catch (const TCancelled&) {
        cancelled = true; // the output's destructor has removed the temporary file
    } catch (...) {
        detail = FailureDetail(inputName, outputName);
    }
    if (progress)
        progress->Ended();
    if (cancelled)
        return;
    if (!done)
        ioError(detail);
    else
        messages.ShowMessage(TMessageKind::Information, direction == TFileJobDirection::Encrypt
                                                            ? "File encrypted sucessfully."
                                                            : "File decrypted sucessfully.");
}
