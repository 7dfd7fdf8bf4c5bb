// One file through the cipher, as `encrypt` and `decrypt` run it and as each
// file of `encrypt-files` and `decrypt-files` does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cipher/cipher.h"
#include "cli/platform.h"
#include "job/cipherpass.h"

class TFileRun final {
public:
    // Opens and locks INPUT ('-': standard input) and takes its size; an
    // existing OUTPUT is refused without `force`. Nothing is created yet.
    TFileRun(const std::string& input, const std::string& output, bool force);

    // Creates OUTPUT, runs the pass (which wipes `passphrase`) and commits.
    // Raises EFileError naming the file that failed; the temporary output is
    // gone by then. With `watchSignals`, an interrupt on the way removes the
    // temporary file and ends the process by that signal; without, the
    // caller stops a run through `progress` (by raising), and the run's own
    // clean-up removes it. True when OUTPUT is a regular file, so that the
    // commit put it on the disk.
    bool Run(TFileJobDirection direction, TVLM_cipher& cipher, std::string& passphrase,
             const TFileJobProgress& progress, bool watchSignals);

    std::optional<std::uint64_t> Size() const { return size_; }
    const TCliFile& Input() const { return *input_; }

private:
    std::string outputName_;
    bool force_;
    std::unique_ptr<TCliFile> input_;
    std::optional<std::uint64_t> size_;
};
