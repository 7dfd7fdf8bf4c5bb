// One file through the cipher, from two names to a committed output: what
// the window's Encrypt and Decrypt run, and the command-line tool for each
// file it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "job/cipherpass.h"
#include "job/direction.h"
#include "job/key.h"
#include "platform/files.h"

// The output's name was taken where replacing was not wanted.
class EOutputExists : public EFileError {
public:
    using EFileError::EFileError;
};

// A run that failed; the message names the file that failed and why.
class EFileRunError : public EFileError {
public:
    EFileRunError(const std::string& message, bool partialRemoved) : EFileError(message), PartialRemoved(partialRemoved)
    {
    }
    // A temporary output had been written, and the run removed it.
    bool PartialRemoved;
};

// A format the output is written in, where it is more than the cipher's
// bytes as they come (see TAgeWriter): a header, then each chunk sealed.
class TOutputFormat : public IChunkSealer {
public:
    // Before the first chunk, into the output file.
    virtual void Begin(TVLM_stream& file) = 0;
};

class TFileRun final {
public:
    // Opens and locks the input and takes its length, before anything is
    // done to any output: whatever creating the output does to a file that
    // only looks different from the input, the input ending short of that
    // length is an error, not a success. Without replaceExisting, an output
    // name already taken (a symbolic link included) raises EOutputExists
    // here; an output Create would refuse for what is known already (see
    // IFileSystem::CheckOutput) raises EFileError, as does an input that
    // cannot be read, so that both come before any question.
    TFileRun(IFileSystem& files, const std::string& input, const std::string& output, bool replaceExisting);

    // Creates the output (see IFileSystem::Create), keys the cipher, runs
    // the pass with `progress` after each slice, and commits. Raises
    // EFileRunError naming the failing file; the temporary output is gone by
    // then and the old one untouched. What `progress` raises that is not a
    // std::exception passes through as it is (a cancel), after the same
    // clean-up; EFileNotDurable (the output in place) passes as it is. True
    // when the output is a regular file, so that the commit put it on the
    // disk. `threads` as CipherPass takes it (0: as many as suit the
    // cipher and the processors); `progress` runs on the calling thread.
    // With `format`, the output is written in it; the input's length must
    // then be known.
    bool Run(TFileJobDirection direction, TVLM_cipher& cipher, const TPassphraseKey& key,
             const TFileJobProgress& progress = {}, unsigned threads = 0, TOutputFormat* format = nullptr);

    // Run's steps, for a caller that ciphers the data itself (the batch's
    // chains), once each: Open creates the output and returns the input from
    // its start; Commit closes the input and commits the output, returning
    // what Run does; and Fail, called in a handler of what a step raised
    // after Open, discards the output and raises what Run would have.
    TVLM_stream& Open();
    TVLM_stream& Output() { return *output_; }
    bool Commit();
    [[noreturn]] void Fail(TFileJobDirection direction);

    // The input's first bytes, up to PlausibilitySampleSize (all of a
    // shorter input): read once, from a pipe too, and given again to Run.
    // Once Run has started, only what was read before it.
    std::span<const std::uint8_t> Start();

    // The input's length, where it is known (see IFileStream::Length).
    std::optional<std::uint64_t> Length() const { return length_; }
    // The input's identity, for its removal once the output is in place.
    std::optional<TFileId> InputId() const { return input_->Id(); }
    std::optional<TFileState> InputState() const { return input_->State(); }

private:
    IFileSystem& files_;
    std::string outputName_;
    std::unique_ptr<IFileStream> input_;
    std::optional<std::uint64_t> length_;
    std::vector<std::uint8_t> start_;
    bool startRead_ = false;
    std::unique_ptr<IOutputFile> output_;
    std::unique_ptr<TVLM_stream> replayed_;
};

// Removes the input once its output is on the disk (`synced`, as Run
// returned), and only where its name still leads to the very file that was
// read, as it was read; raises EFileError "NAME: output written, input
// kept: why" otherwise.
void RemoveCommitted(const std::string& name, const TFileRun& run, bool synced);
