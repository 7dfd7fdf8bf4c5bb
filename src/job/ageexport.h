// Decrypting a file of ours straight into an age file: the pass on all
// processors into the age writer, and the old file removed only once the
// new one has been read back whole and gave the same plain text.
#pragma once

#include <string>

#include "cipher/secret.h"
#include "job/age.h"
#include "job/runcipher.h"

// The age file's pass phrase and scrypt's work factor.
struct TAgeTarget {
    const TSecret& passphrase;
    unsigned workFactor = AgeWorkFactor;
};

// FILE.vlm (`suffix`) to FILE.age, any other name to NAME.age.
std::string AgeOutputName(const std::string& name, const std::string& suffix);

// Decrypts the run's input with `chosen` into an age file at the run's
// output, as TFileRun::Run does (the same errors, the output committed
// whole or not at all). With `removeInput`, then reads the output back with
// ReadAge and removes the input only where it authenticates in full, its
// plain text has the hash of the decryption just done, and the input is
// removable (see CheckInputRemovable, RemoveCommitted); raises EFileError
// "INPUT: output written, input kept: why" otherwise. True when the output
// is a regular file on the disk.
bool RunAgeExport(IFileSystem& files, TFileRun& run, const TRunCipher& chosen, const TAgeTarget& target,
                  const std::string& input, const std::string& output, bool removeInput,
                  const TFileJobProgress& progress = {}, unsigned threads = 0);
