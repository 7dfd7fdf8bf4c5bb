// What the program does when it is interrupted: SIGINT, SIGTERM and SIGHUP
// on POSIX systems, Ctrl+C, Ctrl+Break and closing the console on Windows.
//
// One policy for the whole program. While a scope is installed, an interrupt
// either ends the process at once or is noted for the work in progress to
// stop at its next step; a second one always ends the process. Ending, it
// first puts back what the program has registered for the purpose: the
// temporary outputs not yet committed are removed, and a terminal with echo
// off gets its echo back. A POSIX process ends by the signal itself (status
// 128 + signal), a Windows one with 130, the status SIGINT gives elsewhere.
//
// Every other signal whose default ends the process (SIGQUIT, SIGABRT,
// SIGUSR1, SIGALRM, SIGPIPE, SIGXCPU, a crash, ...) cleans up the same way
// and then takes its own course; it is never merely noted. Signals the caller set to be ignored (nohup, a shell's
// background job) stay ignored; SIGXFSZ is ignored within a scope, so that a write past the file size limit fails like
// any other write instead of ending the process with its temporary file left behind.
#pragma once

#include <cstdint>
#include <memory>

enum class TInterruptMode {
    End,  // clean up and end the process
    Stop, // note it (InterruptRequested); the work stops and cleans up itself
};

class TInterruptScope final {
public:
    explicit TInterruptScope(TInterruptMode mode);
    // Puts back the previous handling; a noted interrupt stays noted.
    ~TInterruptScope();
    TInterruptScope(const TInterruptScope&) = delete;
    TInterruptScope& operator=(const TInterruptScope&) = delete;

private:
    struct TSaved;
    std::unique_ptr<TSaved> saved_;
};

// Once the work is done but for steps that must finish (an output just put
// in place, its folder not yet flushed): until the scope ends, an interrupt
// is noted instead of ending the process, as in a Stop scope, so that the
// steps complete and the work counts as done.
void FinishWithoutInterrupts();

// From construction to destruction an interrupt that would end the process
// waits (on POSIX systems, is held back on this thread), so that none comes
// between the creation of a temporary file and its watch.
class TInterruptsHeld final {
public:
    TInterruptsHeld();
    ~TInterruptsHeld();
    TInterruptsHeld(const TInterruptsHeld&) = delete;
    TInterruptsHeld& operator=(const TInterruptsHeld&) = delete;

private:
    struct TSaved;
    std::unique_ptr<TSaved> saved_;
};

// Whether an interrupt came in a Stop scope. Safe from any thread.
bool InterruptRequested();
// Once the stopped work has cleaned up: 0 when no interrupt came; else the
// process ends by it where the platform can (POSIX), or the exit status to
// end with is returned (128 + signal; 130 on Windows).
int EndIfInterrupted();

// What an ending interrupt cleans up, registered by the file and terminal
// code of this layer. A registration lasts until its token is dropped.
namespace vlm::platform {

// A temporary output: removed when an interrupt ends the process, if its
// name still designates the file `id` identifies. On POSIX the name is
// relative to the open directory `directory`; on Windows `directory` is the
// open handle of the file itself (or null) and the name its full path.
struct TTemporary {
    std::intptr_t directory;
    const void* name; // char (POSIX) or wchar_t (Windows), zero-terminated, kept alive by the caller
    std::uint64_t device, file;
};

// How many temporary outputs can be watched at once: one per file a batch
// runs at once, so the batch takes no more files at once than this.
inline constexpr unsigned MaxWatchedTemporaries = 256;

// Returns a slot to pass to UnwatchTemporary, or -1 where every slot is
// taken (the file is then only removed by its owner).
int WatchTemporary(const TTemporary& temporary) noexcept;
void UnwatchTemporary(int slot) noexcept;

// A state the process changed and must put back before it ends (a
// terminal's echo): `restore(argument)` runs from the interrupt handler, so
// it does only what a signal handler may. Slots as above.
int WatchRestore(void (*restore)(std::intptr_t), std::intptr_t argument) noexcept;
void UnwatchRestore(int slot) noexcept;

} // namespace vlm::platform
