/*
 * Swaps in the run's signal actions on construction and restores the old ones on destruction,
 * keeping a flag for each interrupt it replaced.
 */
#include "cli/interrupts_posix.h"

TInterruptHandlers::TInterruptHandlers(void (*handler)(int), int flags, const sigset_t* mask)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    if (mask)
        action.sa_mask = *mask;
    else
        sigemptyset(&action.sa_mask);
    // The old action is read before any change, so an ignored signal is not handled even briefly.
    for (std::size_t i = 0; i < std::size(Signals); ++i) {
        ::sigaction(Signals[i], nullptr, &previous_[i]);
        if (previous_[i].sa_handler != SIG_IGN) {
            ::sigaction(Signals[i], &action, nullptr);
            installed_[i] = true;
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previousFileSize_);
}

TInterruptHandlers::~TInterruptHandlers()
{
    // A signal without its flag was never changed and is skipped.
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        if (installed_[i])
            ::sigaction(Signals[i], &previous_[i], nullptr);
    ::sigaction(SIGXFSZ, &previousFileSize_, nullptr);
}
