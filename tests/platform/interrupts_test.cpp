// The interrupts' registry of temporary outputs.
#include <gtest/gtest.h>

#include <vector>

#include "platform/interrupts.h"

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
