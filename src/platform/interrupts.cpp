#include "platform/interrupts_slots.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vlm::platform {
namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// A slot is free, being filled or emptied, or watched. The clean-up reads
// only watched ones, so it never sees half a description, and takes each
// for good, so that two interrupts never act on one twice.
enum : int { Free, Busy, Watched };

struct TTemporarySlot {
    std::atomic<int> state{Free};
    TTemporary temporary{};
};
struct TRestoreSlot {
    std::atomic<int> state{Free};
    void (*restore)(std::intptr_t) = nullptr;
    std::intptr_t argument = 0;
};

TTemporarySlot temporaries[MaxWatchedTemporaries];
TRestoreSlot restores[4];
std::atomic<bool> ending{false};

[[noreturn]] void AwaitTheEnd() noexcept
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

template <class Slot, std::size_t N, class Fill>
int Claim(Slot (&slots)[N], Fill fill) noexcept
{
    for (std::size_t i = 0; i < N; ++i) {
        int expected = Free;
        if (!slots[i].state.compare_exchange_strong(expected, Busy))
            continue;
        fill(slots[i]);
        slots[i].state.store(Watched);
        // Watched once the clean-up began, it may be missed: what the caller
        // would make or change next must not come to be.
        if (ending.load())
            AwaitTheEnd();
        return static_cast<int>(i);
    }
    return -1;
}

template <class Slot, std::size_t N>
void Release(Slot (&slots)[N], int slot) noexcept
{
    if (slot < 0 || std::size_t(slot) >= N)
        return;
    int expected = Watched;
    if (!slots[slot].state.compare_exchange_strong(expected, Free) && expected == Busy)
        AwaitTheEnd(); // taken by the clean-up, which may be using it still
}

template <class Slot>
bool Take(Slot& slot) noexcept
{
    int expected = Watched;
    return slot.state.compare_exchange_strong(expected, Busy);
}

} // namespace

void CleanUpWatched(void (*remove)(const TTemporary&)) noexcept
{
    ending.store(true);
    for (TTemporarySlot& slot : temporaries)
        if (Take(slot))
            remove(slot.temporary);
    for (TRestoreSlot& slot : restores)
        if (Take(slot))
            slot.restore(slot.argument);
}

int WatchTemporary(const TTemporary& temporary) noexcept
{
    return Claim(temporaries, [&](TTemporarySlot& slot) { slot.temporary = temporary; });
}

void UnwatchTemporary(int slot) noexcept { Release(temporaries, slot); }

int WatchRestore(void (*restore)(std::intptr_t), std::intptr_t argument) noexcept
{
    return Claim(restores, [&](TRestoreSlot& slot) {
        slot.restore = restore;
        slot.argument = argument;
    });
}

void UnwatchRestore(int slot) noexcept { Release(restores, slot); }

} // namespace vlm::platform
