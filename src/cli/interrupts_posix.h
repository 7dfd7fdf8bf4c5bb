// The interrupts a run takes over while it has something to clean up.
#pragma once

#include <csignal>
#include <iterator>

// From construction to destruction SIGINT, SIGTERM and SIGHUP go to
// `handler`, except those the caller ignores (nohup, a shell's background
// job): the run is meant to survive them. SIGXFSZ is ignored meanwhile, so
// that a write past the file size limit fails (EFBIG) like any other rather
// than ending the process. Destruction puts back what was there before.
class TInterruptHandlers final {
public:
    static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

    // `flags` are sigaction's (SA_RESTART, ...); `mask`, when given, holds
    // the signals blocked while the handler runs.
    TInterruptHandlers(void (*handler)(int), int flags, const sigset_t* mask = nullptr);
    ~TInterruptHandlers();
    TInterruptHandlers(const TInterruptHandlers&) = delete;
    TInterruptHandlers& operator=(const TInterruptHandlers&) = delete;

private:
    struct sigaction previous_[std::size(Signals)]{};
    bool installed_[std::size(Signals)]{};
    struct sigaction previousFileSize_ {};
};
