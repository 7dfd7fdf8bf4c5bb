// The registrations of interrupts.h, shared by both systems' handlers.
#pragma once

#include "platform/interrupts.h"

namespace vlm::platform {

// For an interrupt that ends the process: takes every watched temporary
// from its owner and passes it to `remove`, then runs every restore step.
// Async-signal-safe itself. From then on, a watch or an unwatch of a slot it
// took waits for the process to end, so that nothing it uses is closed or
// freed meanwhile, and nothing is changed that it would miss.
void CleanUpWatched(void (*remove)(const TTemporary&)) noexcept;

} // namespace vlm::platform
