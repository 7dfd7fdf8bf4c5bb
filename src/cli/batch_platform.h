// What encrypt-files and decrypt-files need of the platform beside the file
// streams: the walk's view of names, the processor count, the interrupts
// and the removal of an input. One batch_<platform>.cpp each.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/platform.h"
#ifndef _WIN32
#include "cli/interrupts_posix.h"
#endif

// A name that could not be looked at or removed. The message is the reason
// alone: the caller names the file.
class ENameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a file is, which tells a directory met twice: device and inode, or
// volume serial number and file index.
struct TFileId {
    std::uint64_t device = 0, file = 0;
    bool operator==(const TFileId&) const = default;
};

struct TNameInfo {
    // A symbolic link counts as Link, and so does any reparse point
    // (junctions included).
    enum class TKind { Directory, Regular, Link, Other };
    TKind kind = TKind::Other;
    TFileId id;
    std::uint64_t size = 0; // of a regular file
};

// The names in `dir`, without "." and "..", in no particular order.
std::vector<std::string> DirectoryNames(const std::string& dir);
// What `name` designates; with `follow`, what a link leads to (never Link).
TNameInfo LookAt(const std::string& name, bool follow);

// The processors this process may run on.
unsigned Processors();

// From construction to destruction the first interrupt (SIGINT, SIGTERM or
// SIGHUP; on Windows Ctrl+C, Ctrl+Break or closing the console) only sets
// the flag that BatchInterrupted reads, so that every run stops at its next
// slice and its own clean-up removes its temporary file; a second one ends
// the process at once. Signals the caller ignores (nohup) stay ignored, and
// SIGXFSZ is ignored, so that a write past the file size limit fails that
// file only.
class TBatchInterrupts final {
public:
    TBatchInterrupts();
    ~TBatchInterrupts();
    TBatchInterrupts(const TBatchInterrupts&) = delete;
    TBatchInterrupts& operator=(const TBatchInterrupts&) = delete;

private:
#ifndef _WIN32
    TInterruptHandlers handlers_;
#endif
};

bool BatchInterrupted();
// Once the batch is over: 0 when no interrupt came; else the process ends
// by that interrupt, or the exit status to end with is returned (128 + the
// signal; 130 on Windows, as for SIGINT).
int EndInterrupted();

// Removes the input `name`, read through `input` and released since, when
// the name still leads to that very file and is not a link; raises
// ENameError with the reason otherwise.
void RemoveInput(const std::string& name, const TCliFile& input);
