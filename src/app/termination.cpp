#include "app/termination.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t passRunning = 0;
volatile std::sig_atomic_t heldSignal = 0;

[[noreturn]] void EndBy(int signal)
{
    std::signal(signal, SIG_DFL);
#ifndef _WIN32
    // Raised from its own handler, the signal is blocked until that returns.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
#endif
    std::raise(signal);
    std::_Exit(128 + signal); // not reached unless the signal is blocked
}

void OnTermination(int signal)
{
    if (passRunning)
        heldSignal = signal;
    else
        EndBy(signal);
}

} // namespace

void InstallTerminationHandlers()
{
#ifndef _WIN32
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnTermination;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
#endif
}

void BeginPass() { passRunning = 1; }

bool TerminationRequested() { return heldSignal != 0; }

void EndPass()
{
    passRunning = 0;
    if (heldSignal != 0)
        EndBy(heldSignal);
}
