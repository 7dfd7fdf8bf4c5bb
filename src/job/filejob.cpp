#include "job/filejob.h"

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cipher/registry.h"

#include "job/cipherpass.h"
#include "job/filerun.h"
#include "job/identify.h"
#include "job/key.h"
#include "job/keycandidates.h"
#include "job/noisecheck.h"
#include "platform/encoding.h"

namespace {

// The reason a run failed, from the exception being handled; empty for one
// that is not a std::exception, which carries no message.
std::string FailureDetail(TFileJobDirection direction)
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return ENotEnoughMemory(direction).what(); // its own text names nothing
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
    // What needs no pass phrase is checked before anything is asked: the
    // input can be read, the output is neither the input nor a folder, and
    // its folder is there. Then the question, before the pass phrase, so
    // that declining costs nothing.
    std::optional<TFileRun> run;
    bool replacing = false;
    try {
        run.emplace(files, inputName, outputName, true);
        replacing = files.Exists(outputName);
    } catch (...) {
        ioError(FailureDetail(direction));
        return;
    }
    if (replacing && !messages.Ask("The file \"" + outputName + "\" already exists.\rDo you want to replace it?",
                                   TQuestionKind::Question))
        return;

    // The key material is all that is needed once the pass phrase is typed;
    // neither it nor its confirmation is left in memory while a message waits.
    // Decrypting, the keys of its bytes in the other character sets it may
    // have been typed in are taken too, for a result that looks like noise.
    TKeyCandidates keys;
    bool match = true;
    {
        TSecret passphrase;
        if (!prompt.Prompt(passphrase, TPassphraseRequest::Enter))
            return;
        // Its key, MD5 of nothing, is public: refused at once when
        // encrypting, taken when decrypting files made elsewhere with it.
        if (passphrase.empty() && direction == TFileJobDirection::Encrypt) {
            messages.ShowMessage(TMessageKind::Warning, EmptyPassphraseRefused);
            return;
        }
        // Nothing in an encrypted file tells a mistyped pass phrase, so it is
        // typed twice before anything is written under it.
        if (direction == TFileJobDirection::Encrypt) {
            TSecret confirmation;
            if (!prompt.Prompt(confirmation, TPassphraseRequest::Confirm))
                return;
            match = confirmation == passphrase;
        }
        if (match)
            keys = KeyCandidates(passphrase, SystemPassphraseEncoding(), direction == TFileJobDirection::Decrypt);
    }
    if (!match) {
        messages.ShowMessage(TMessageKind::Warning, "The pass phrases do not match.");
        return;
    }

    TVLM_cipher* cipher = source.CipherAt(source.AlgorithmIndex());
    const TPassphraseKey* key = &keys.front().key;
    std::unique_ptr<TVLM_cipher> offered;
    bool keptNoise = false;
    if (cipher && direction == TFileJobDirection::Decrypt) {
        TNoiseCheck check;
        try {
            check = CheckNoise(run->Start(), *cipher, keys);
        } catch (...) {
            ioError(FailureDetail(direction));
            return;
        }
        if (check.chosen) {
            if (!messages.Ask(OfferQuestion(*check.chosen, keys), TQuestionKind::Question))
                return;
            offered = check.chosen->algorithm->Create();
            cipher = offered.get();
            key = &check.chosen->key->key;
        } else if (check.noise) {
            if (!messages.Ask(NoiseKeepQuestion, TQuestionKind::Warning))
                return;
            keptNoise = true;
        }
    }

    // Any failure, an entry without a cipher included (it would otherwise
    // leave an empty output behind a success message), ends in one error.
    struct TCancelled {};
    bool done = false, cancelled = false, durable = true;
    std::string detail; // stays empty where nothing was raised: an entry without a cipher
    try {
        if (cipher) {
            TFileJobProgress report;
            if (progress)
                report = [progress, size = run->Length().value_or(0)](std::uint64_t bytes) {
                    if (!progress->Progress(bytes, size))
                        throw TCancelled{};
                };
            run->Run(direction, *cipher, *key, report);
            done = true;
        }
    } catch (const TCancelled&) {
        cancelled = true; // the run has removed its temporary file
    } catch (const EFileNotDurable& e) {
        done = true; // in place, though maybe not on the disk yet
        durable = false;
        detail = e.what();
    } catch (...) {
        detail = FailureDetail(direction);
    }
    if (progress)
        progress->Ended();
    if (cancelled)
        return;
    const std::string what = direction == TFileJobDirection::Encrypt ? "File encrypted" : "File decrypted";
    if (!done)
        ioError(detail);
    else if (!durable)
        messages.ShowMessage(TMessageKind::Warning, what + ", but it may not be on the disk yet.", detail);
    else if (!keptNoise) // noise kept on the user's word is no success to report
        // "sucessfully": spelled as the program has always shown it.
        messages.ShowMessage(TMessageKind::Information, what + " sucessfully.");
}
