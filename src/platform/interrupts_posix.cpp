#include "platform/interrupts_slots.h"

#include <atomic>
#include <csignal>
#include <iterator>

#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vlm::platform::TTemporary;

// Every signal whose default action ends the process (SIGKILL and SIGSTOP
// aside, which cannot be caught): all clean up before they take their
// course. Only the first three, the user's ways to stop a run, may be noted
// instead; SIGXFSZ is ignored (see the header).
constexpr int Signals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU,
                           SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,  SIGTRAP, SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV};

bool MayBeNoted(int signal) { return signal == SIGINT || signal == SIGTERM || signal == SIGHUP; }

// A fault (a crash) comes from the faulting instruction itself: blocked,
// the kernel would end the process without a handler. The others can wait.
bool CanWait(int signal)
{
    return signal != SIGSEGV && signal != SIGBUS && signal != SIGFPE && signal != SIGILL && signal != SIGTRAP &&
           signal != SIGSYS;
}

// The signals that can wait, for a mask.
sigset_t Waiting()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : Signals)
        if (CanWait(s))
            sigaddset(&set, s);
    return set;
}

std::atomic<int> currentMode{-1}; // no scope
std::atomic<int> notedSignal{0};

// Threads that hold interrupts back while they create and watch a
// temporary. The kernel gives a signal to any thread that does not block
// it, so an ending interrupt taken by another thread waits for them (two
// seconds at most, should one be stuck in a system call): what they create
// is then registered, and removed with the rest.
std::atomic<int> holders{0};
thread_local int holdingHere = 0; // nested holds count

void WaitForHolders()
{
    if (holdingHere > 0)
        return;
    for (int i = 0; i < 2000 && holders.load() > 0; ++i) {
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr); // safe in a signal handler
    }
}
static_assert(std::atomic<int>::is_always_lock_free);

// Only async-signal-safe calls from here on: fstatat, unlinkat, what the
// restore steps do, sigaction, sigprocmask, raise, _exit.
void RemoveTemporary(const TTemporary& t)
{
    const auto directory = static_cast<int>(t.directory);
    const auto* name = static_cast<const char*>(t.name);
    // AT_SYMLINK_NOFOLLOW: only the file that was written, never what a
    // link put in its place leads to.
    struct stat st {};
    if (::fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && std::uint64_t(st.st_dev) == t.device &&
        std::uint64_t(st.st_ino) == t.file)
        ::unlinkat(directory, name, 0);
}

[[noreturn]] void EndBy(int signal)
{
    WaitForHolders();
    vlm::platform::CleanUpWatched(RemoveTemporary);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Raised from its own handler, the signal is blocked until that returns.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal); // not reached unless the signal is blocked
}

extern "C" void OnInterrupt(int signal)
{
    int none = 0;
    if (MayBeNoted(signal) && currentMode.load() == int(TInterruptMode::Stop) &&
        notedSignal.compare_exchange_strong(none, signal))
        return;
    EndBy(signal);
}

} // namespace

struct TInterruptScope::TSaved {
    int mode;
    struct sigaction previous[std::size(Signals)];
    bool installed[std::size(Signals)];
    struct sigaction previousFileSize;
};

TInterruptScope::TInterruptScope(TInterruptMode mode) : saved_(std::make_unique<TSaved>())
{
    saved_->mode = currentMode.exchange(int(mode));
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;
    // While one runs, the others wait.
    action.sa_mask = Waiting();
    for (std::size_t i = 0; i < std::size(Signals); ++i) {
        ::sigaction(Signals[i], nullptr, &saved_->previous[i]);
        if (saved_->previous[i].sa_handler != SIG_IGN) {
            ::sigaction(Signals[i], &action, nullptr);
            saved_->installed[i] = true;
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &saved_->previousFileSize);
}

TInterruptScope::~TInterruptScope()
{
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        if (saved_->installed[i])
            ::sigaction(Signals[i], &saved_->previous[i], nullptr);
    ::sigaction(SIGXFSZ, &saved_->previousFileSize, nullptr);
    currentMode.store(saved_->mode);
}

struct TInterruptsHeld::TSaved {
    sigset_t previous;
};

TInterruptsHeld::TInterruptsHeld() : saved_(std::make_unique<TSaved>())
{
    ++holdingHere;
    holders.fetch_add(1);
    const sigset_t set = Waiting();
    ::pthread_sigmask(SIG_BLOCK, &set, &saved_->previous);
}

TInterruptsHeld::~TInterruptsHeld()
{
    ::pthread_sigmask(SIG_SETMASK, &saved_->previous, nullptr);
    holders.fetch_sub(1);
    --holdingHere;
}

void FinishWithoutInterrupts()
{
    int end = int(TInterruptMode::End);
    currentMode.compare_exchange_strong(end, int(TInterruptMode::Stop));
}

bool InterruptRequested() { return notedSignal.load() != 0; }

int EndIfInterrupted()
{
    const int signal = notedSignal.load();
    if (signal == 0)
        return 0;
    // Ends by the signal through whatever handles it now; status 128 +
    // signal should it be caught and survived.
    ::raise(signal);
    return 128 + signal;
}
