#include "app/termination.h"

#include <optional>

#include "platform/interrupts.h"

namespace {

// For the program's whole life, and for the pass under way.
std::optional<TInterruptScope> always, duringPass;

} // namespace

void InstallTerminationHandlers()
{
    // Once: installed again, it would take its own handlers for the caller's.
    if (!always)
        always.emplace(TInterruptMode::End);
}

void BeginPass() { duringPass.emplace(TInterruptMode::Stop); }

bool TerminationRequested() { return InterruptRequested(); }

void EndPass()
{
    duringPass.reset();
    EndIfInterrupted();
}
