// What the allocator is handed back: a test program that links
// freedmemory.cpp has every freed block searched for a copy of a secret
// (a run of Marker bytes), and can ask whether chosen blocks were freed,
// and freed wiped.
#pragma once

#include <cstddef>

namespace vlm::test {

inline constexpr unsigned char Marker = 0xA7; // a secret is made of this byte only
inline constexpr std::size_t MarkerRun = 8;   // this many in a row is a copy of it

// Counting starts (at 0) and stops; the count is of freed blocks that held
// a copy meanwhile.
void StartCountingFreedCopies();
int StopCountingFreedCopies();

template <class F>
int CopiesFreedDuring(F body)
{
    StartCountingFreedCopies();
    body();
    return StopCountingFreedCopies();
}

// Watches the block that starts at `p` (up to 8 at a time) until Unwatch.
void WatchBlock(const void* p);
void UnwatchBlocks();
// Every watched block has been freed, holding no copy by then.
bool WatchedBlocksFreedWiped();

} // namespace vlm::test
