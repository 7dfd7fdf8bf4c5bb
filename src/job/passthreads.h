// How many threads a pass takes when the user sets none: enough cipher
// threads for the ciphering to keep up with the reading and the writing,
// and no more than the processors leave for them beside the reader and the
// writer. Threads past that only wait, and each costs a chunk of memory.
#pragma once

#include "cipher/cipher.h"
#include "job/direction.h"

// What a pass costs per byte, as the rates one processor reaches, in bytes
// per second.
struct TPassRates {
    double cipher = 0; // the pass's cipher operation on chunks of their own
    double copy = 0;   // a read or a write: a copy between the system and a chunk
};

// The copy rate the rule plans for: about what the reader or the writer
// reached on their own with a file in tmpfs (docs/BENCHMARKS.md). A slower
// disk only leaves some cipher threads waiting.
inline constexpr double PassCopyRate = 4.0e9;

// The `threads` CipherPass takes (1: all of it on the calling thread) for a
// pass on `processors` processors: whose chunks can be ciphered apart
// (`parallel`, CBC decryption) at `rates`, or one chain.
unsigned PassThreads(bool parallel, const TPassRates& rates, unsigned processors);

// The same for `cipher` (keyed or not) in `direction`, from its rate on
// this machine: that of the library's decryption of independent chunks,
// measured once for each algorithm in a few milliseconds. `copyRate` is
// what the reader and the writer each reach.
unsigned PassThreads(const TVLM_cipher& cipher, TFileJobDirection direction, unsigned processors,
                     double copyRate = PassCopyRate);

// Whether a pass of `cipher` in `direction` ciphers chunks apart, each from
// the cipher block before it.
bool CiphersChunksApart(const TVLM_cipher& cipher, TFileJobDirection direction);
