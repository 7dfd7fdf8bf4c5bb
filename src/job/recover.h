// The search for a forgotten pass phrase among the owner's candidates, on
// every processor the process may use. Each candidate is hashed once; each
// algorithm keyed from that decrypts the first 64 bytes of the first file,
// which a cheap gate (MayBePlausible) and then the judgement see; only what
// passes both is decrypted as identify decrypts, on each file's first 64 KiB,
// and counts where every file then gives strong evidence of data.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cipher/secret.h"
#include "job/candidates.h"
#include "job/identify.h"

struct TRecoverFile {
    std::string name;
    // Its first PlausibilitySampleSize bytes, or all of a shorter file.
    std::vector<std::uint8_t> start;
};

struct TRecoverRequest {
    // Files made under the same pass phrase and algorithm.
    std::vector<TRecoverFile> files;
    TAlgorithms algorithms = CipherClasses();
    // The character set the candidates are keyed in; empty: their bytes as
    // given and, for one beyond ASCII, the variants KeyCandidates tries.
    std::string encoding;
    unsigned threads = 0; // 0: one per processor
    std::uint64_t skip = 0;
};

struct TRecoverHit {
    std::uint64_t index; // the candidate's number
    TSecret passphrase;  // as the candidate gives it
    const TVLM_cipherclass* algorithm;
    std::string encoding;           // empty: its bytes as given
    std::vector<std::string> types; // what each file holds
};

struct TRecoverOutcome {
    bool stopped = false;
    // Every candidate below this one was tried: the --skip that resumes.
    std::uint64_t reached = 0;
};

// Tries the candidates from request.skip on. `hit` (each key and algorithm
// once) and `progress` (with the count tried, including those skipped,
// at the start, about ten times a second and at the end; false stops the
// search)
// run on the calling thread. Raises EBadRequest for a file under
// PlausibilityMinimumSize bytes, which nothing can tell from noise.
TRecoverOutcome Recover(const TCandidates& candidates, const TRecoverRequest& request,
                        const std::function<void(const TRecoverHit&)>& hit,
                        const std::function<bool(std::uint64_t done)>& progress);
