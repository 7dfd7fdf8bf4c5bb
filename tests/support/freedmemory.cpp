/*
 * Replaces the global new and delete with malloc and free, so that each block can be searched for
 * a run of Marker bytes just before it is released. A hit adds to the count while counting is on,
 * and settles whether a watched block was freed wiped.
 */
#include "support/freedmemory.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>

namespace vlm::test {
namespace {

bool counting = false;
int copies = 0;

struct TWatched {
    const void* block = nullptr;
    bool freed = false, wiped = false;
};
TWatched watched[8];

void Inspect(void* p)
{
    if (!p)
        return;
    const auto* b = static_cast<const unsigned char*>(p);
#ifdef _WIN32
    const std::size_t n = ::_msize(p);
#else
    // The usable size can exceed the size asked for, so the search covers the block's slack as
    // well.
    const std::size_t n = ::malloc_usable_size(p);
#endif
    const unsigned char run[MarkerRun] = {Marker, Marker, Marker, Marker, Marker, Marker, Marker, Marker};
    const bool copy = std::search(b, b + n, run, run + MarkerRun) != b + n;
    if (counting && copy)
        ++copies;
    for (TWatched& w : watched)
        if (w.block == p && !w.freed) {
            // The first free decides: malloc may hand the same address out again, and a later free
            // of it must not change the verdict.
            w.freed = true;
            w.wiped = !copy;
        }
}

} // namespace

void StartCountingFreedCopies()
{
    copies = 0;
    counting = true;
}

int StopCountingFreedCopies()
{
    counting = false;
    return copies;
}

void WatchBlock(const void* p)
{
    for (TWatched& w : watched)
        if (!w.block) {
            w = {p, false, false};
            return;
        }
}

void UnwatchBlocks()
{
    for (TWatched& w : watched)
        w = {};
}

bool WatchedBlocksFreedWiped()
{
    // Unused slots pass, so with nothing watched the answer is true.
    return std::all_of(std::begin(watched), std::end(watched),
                       [](const TWatched& w) { return !w.block || (w.freed && w.wiped); });
}

} // namespace vlm::test

// The allocator replaced with malloc, so that each freed block can be read.
void* operator new(std::size_t n)
{
    // malloc(0) may return null, which would be taken for exhaustion here.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    vlm::test::Inspect(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
// The array forms too: a sanitizer's runtime may bring its own, which would
// free without the search.
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
