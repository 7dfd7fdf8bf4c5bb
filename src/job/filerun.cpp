#include "job/filerun.h"

#include <exception>

TFileRun::TFileRun(IFileSystem& files, const std::string& input, const std::string& output, bool replaceExisting)
    : files_(files), outputName_(output), input_(files.OpenRead(input)), length_(input_->Length())
{
    if (!replaceExisting && files.Exists(output, false))
        throw EOutputExists(output + ": already exists");
}

bool TFileRun::Run(TFileJobDirection direction, TVLM_cipher& cipher, const TPassphraseKey& key,
                   const TFileJobProgress& progress)
{
    // Until Commit the output is a temporary file, which Discard (or the
    // destructor, for anything else raised) removes; the file of that name
    // stays as it was.
    std::unique_ptr<IOutputFile> output = files_.Create(outputName_, *input_);
    std::string failure;
    try {
        if (progress)
            progress(0);
        CipherPass(direction, cipher, key, *input_, *output, length_, progress);
        input_->Close();
        const bool regular = output->Id().has_value();
        output->Commit();
        return regular;
    } catch (const EFileJobShort& e) {
        // Its message says what fell short but not of which file.
        failure = (e.Side == EFileJobShort::TSide::Input ? input_->Name() : output->Name()) + ": " + e.what();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    throw EFileRunError(failure, output->Discard());
}
