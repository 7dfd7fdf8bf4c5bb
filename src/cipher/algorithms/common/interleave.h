// Several independent blocks in flight: the portable multi-block operations
// run a round template over N blocks at once, so one block's table lookups
// fill the time another block waits for its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlm::interleave {

// Feeds `blocks` blocks of B bytes to crypt.template operator()<N>(in, out)
// in groups of N, and what is left over one block at a time. Each group reads
// all its blocks before it writes any, so in and out may be the same buffer.
template <std::size_t B, std::size_t N, class Crypt>
inline void InGroups(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, Crypt crypt)
{
    for (; blocks >= N; blocks -= N, in += N * B, out += N * B)
        crypt.template operator()<N>(in, out);
    for (; blocks > 0; --blocks, in += B, out += B)
        crypt.template operator()<1>(in, out);
}

} // namespace vlm::interleave
