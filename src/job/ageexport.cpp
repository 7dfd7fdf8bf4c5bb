#include "job/ageexport.h"

#include "job/batch.h"

std::string AgeOutputName(const std::string& name, const std::string& suffix)
{
    return (HasSuffix(name, suffix) ? OutputName(TFileJobDirection::Decrypt, name, suffix) : name) + ".age";
}

namespace {

// Raises unless `output` is an age file under the target's pass phrase whose plain text hashes to `hash`.
void CheckReadBack(IFileSystem& files, const std::string& input, const std::string& output, const TAgeTarget& target,
                   const TContentDigest& hash)
{
    const std::string kept = input + ": output written, input kept: ";
    try {
        const std::unique_ptr<IFileStream> file = files.OpenRead(output);
        if (ReadAge(*file, target.passphrase) != hash)
            throw EAgeError("its plain text differs from the decryption");
    } catch (const EAgeError& e) {
        throw EFileError(kept + output + " read back: " + e.what());
    } catch (const EFileError& e) {
        throw EFileError(kept + "reading it back: " + e.what());
    }
}

} // namespace

bool RunAgeExport(IFileSystem& files, TFileRun& run, const TRunCipher& chosen, const TAgeTarget& target,
                  const std::string& input, const std::string& output, bool removeInput,
                  const TFileJobProgress& progress, unsigned threads)
{
    // The format seals as the pass goes, and needs to know which chunk is the last.
    if (!run.Length())
        throw EFileError(input + ": an input of unknown length (a pipe) cannot be exported");
    TAgeWriter writer(target.passphrase, target.workFactor, removeInput);
    const bool synced = run.Run(TFileJobDirection::Decrypt, *chosen.cipher, *chosen.key, progress, threads, &writer);
    if (!removeInput)
        return synced;
    CheckInputRemovable(TFileJobDirection::Decrypt, chosen, run.Start(), input);
    CheckReadBack(files, input, output, target, writer.ContentHash());
    RemoveCommitted(input, run, synced);
    return synced;
}
