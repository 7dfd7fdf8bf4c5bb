// The interrupts' registry of temporary outputs and restore steps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/interrupts_slots.h"

using namespace vlm::platform;

// Every file a batch may run at once has its temporary output watched, so an
// ending signal removes them all; a watch past that is refused, not lost.
TEST(Interrupts, WatchesAsManyTemporariesAsABatchRunsAtOnce)
{
    static const char name[] = "unused";
    std::vector<int> slots;
    for (unsigned i = 0; i < MaxWatchedTemporaries; ++i)
        slots.push_back(WatchTemporary({-1, name, 0, i}));
    for (const int slot : slots)
        EXPECT_GE(slot, 0);
    EXPECT_EQ(WatchTemporary({-1, name, 0, 0}), -1);
    for (const int slot : slots)
        UnwatchTemporary(slot);
    const int again = WatchTemporary({-1, name, 0, 0});
    EXPECT_GE(again, 0);
    UnwatchTemporary(again);
}

// While an ending interrupt cleans up, its owners must not close or free
// what it uses, nor change what it would have missed: an unwatch of a slot
// it took, and any new watch, wait for the process to end. Each case ends
// the clean-up's process 0 unless the call came back.
TEST(InterruptsDeathTest, WatchesWaitWhileAnEndingInterruptCleansUp)
{
    using TCall = void (*)();
    static int taken = -1;
    static std::atomic<bool> returned{false};
    static TCall call = nullptr;
    const TCall cases[] = {
        [] { UnwatchTemporary(taken); },
        [] { WatchRestore([](std::intptr_t) {}, 0); },
    };
    for (const TCall c : cases) {
        call = c;
        EXPECT_EXIT(
            {
                static const char name[] = "unused";
                taken = WatchTemporary({-1, name, 0, 0});
                CleanUpWatched([](const TTemporary&) {
                    std::thread([] {
                        call();
                        returned = true;
                    }).detach();
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    std::_Exit(returned ? 1 : 0);
                });
                std::_Exit(2); // the temporary was not cleaned up
            },
            ::testing::ExitedWithCode(0), "");
    }
}
