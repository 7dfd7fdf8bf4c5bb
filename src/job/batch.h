// Many files under one pass phrase, each a run of its own on a pool of
// threads: the plan of what each named file becomes, its checks before
// anything runs, and the runs with each file's outcome and reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "job/direction.h"
#include "job/identify.h"
#include "job/runcipher.h"
#include "platform/files.h"

struct TAgeTarget;

// What the user asked of the batch.
struct TBatchPlan {
    TFileJobDirection direction = TFileJobDirection::Encrypt;
    TCipherRequest cipher{};
    bool recursive = false;    // walk the directories named
    bool followLinks = false;  // follow symbolic links met on the walk
    bool removeInput = false;  // remove each input once its output is safe
    bool force = false;        // replace outputs already there
    bool skipExisting = false; // without force, pass over files whose output is there
    std::string suffix = ".vlm";
    // Files run at once; 0: one per processor, and encrypting, eight for
    // each thread (at most 256, and a quarter of the descriptors the process
    // may hold), whose chains the threads advance together.
    unsigned jobs = 0;
    unsigned threads = 0; // processors shared by those runs; 0: all there are
    // The pass phrase file, which no file of the batch may be.
    std::optional<TFileId> passphraseFile{};
    // Decrypting into age files under this target (see RunAgeExport):
    // FILE.vlm to FILE.age, and a file named without the suffix to FILE.age.
    const TAgeTarget* age = nullptr;
};

struct TBatchItem {
    // NotDurable: done, but the output may not be on the disk yet.
    enum class TOutcome { Pending, Done, Failed, Skipped, NotDurable };
    // What a front end may add its own words to: a directory named without
    // recursive, a link met without followLinks, an output already there
    // without force, no cipher to go ahead with (see `refused`).
    enum class TCause { Other, NotWalked, NotFollowed, OutputExists, Refused };
    std::string input, output;
    TOutcome outcome = TOutcome::Pending;
    std::string reason{};
    TCause cause = TCause::Other;
    std::uint64_t size = 0;
    std::optional<TFileId> id{}; // the input's, where it could be looked at
    bool walked = false;         // found below a directory, not named
    // Told once the runs are over: the candidate chosen without an
    // algorithm asked for (see Described), how the output was let through.
    std::string chosen{};
    TVerdict verdict = TVerdict::Data;
    // Why, for the cause Refused (see ECipherRefused).
    ECipherRefused::TWhy refused = ECipherRefused::TWhy::NoSingleCandidate;
};

// Whether the last part of `name` ends in `suffix` with something before it.
bool HasSuffix(const std::string& name, const std::string& suffix);
// What a file becomes: encrypting, FILE to FILE.vlm (`suffix`); decrypting,
// FILE.vlm to FILE, for a name that HasSuffix.
std::string OutputName(TFileJobDirection direction, const std::string& name, const std::string& suffix);

// The items the operands name, in their order: each file with its output,
// and with `recursive` the regular files below each directory in byte
// order of their names. Those that will not run are Failed or Skipped with
// their reason already: a directory not walked, a name without the suffix
// when decrypting, a link not followed, the same input twice, an output
// that is another input, the pass phrase file as input or output, and with
// skipExisting an output already there.
std::vector<TBatchItem> PlanBatch(const TBatchPlan& plan, const std::vector<std::string>& operands);

// How far the runs are: files finished of those run, bytes read of `totalBytes`.
struct TBatchProgress {
    std::size_t finished = 0, files = 0;
    std::uint64_t bytes = 0, totalBytes = 0;
};

// The Pending items in the order the runs take them: one from each
// directory of outputs in turn, each directory's in their order. Creating
// an output and renaming it take its directory's lock, so that runs at once
// in one directory of small files would mostly queue for it.
std::vector<TBatchItem*> RunOrder(std::vector<TBatchItem>& items);

// Runs every Pending item, in RunOrder, with `keys` (taken once; no run
// needs the pass phrase itself) and gives each its outcome (Skipped, with
// skipExisting, for an output made meanwhile). The files run at once share
// the processors (`threads`), each taking PassThreads of its share; but
// encrypting, where each file is one CBC chain, one thread per processor
// takes the open files' chains a few at a time and advances a chunk of
// each together. A failing file does not stop the others, and an
// interrupt (see InterruptRequested) stops every run at its next slice.
// `progress` is called on this thread meanwhile, every 200 ms, and at least
// once at the end.
void RunBatch(const TBatchPlan& plan, std::vector<TBatchItem>& items, const TKeyCandidates& keys,
              const std::function<void(const TBatchProgress&)>& progress);
