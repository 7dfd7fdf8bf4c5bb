// What every DES kernel shares: the combined S-box-and-P tables and the
// initial and final permutations, written once for a plain word and for a
// vector of words (GCC and Clang vector types take the same operators).
#pragma once

#include <cstdint>

namespace vlm::des {

// FIPS 46-3 S-boxes and P; bit positions count from 1, leftmost first.
// clang-format off
inline constexpr std::uint8_t DesSBoxes[8][64] = {
    {14, 4,  13, 1,  2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6,  12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0,  15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5,  0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9,  10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

inline constexpr std::uint8_t DesP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                   2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// clang-format on

// Working bit order of a half: standard position i (1..32) lives in bit (i + 2) mod 32,
// which lines each 6-bit field of R and of R rotated right by 4 up with one
// S-box's expanded input.
constexpr std::uint32_t WorkingBit(unsigned position) { return 1u << ((position + 2) % 32); }

struct SPTables {
    std::uint32_t sp[8][64];
};

// Entry v of table k: S-box k+1 on inputs b1..b6 = bits 0..5 of v, placed in
// its nibble of the half, permuted by P, stored in working bit order.
constexpr SPTables BuildDesSPTables()
{
    SPTables t{};
    for (unsigned k = 0; k < 8; ++k)
        for (unsigned v = 0; v < 64; ++v) {
            const unsigned row = (v & 1) << 1 | (v >> 5 & 1);
            const unsigned col = (v >> 1 & 1) << 3 | (v >> 2 & 1) << 2 | (v >> 3 & 1) << 1 | (v >> 4 & 1);
            const unsigned s = DesSBoxes[k][row * 16 + col];
            std::uint32_t out = 0;
            for (unsigned j = 1; j <= 32; ++j) {
                const unsigned src = DesP[j - 1];
                if (src > 4 * k && src <= 4 * k + 4 && (s >> (4 * k + 4 - src) & 1))
                    out |= WorkingBit(j);
            }
            t.sp[k][v] = out;
        }
    return t;
}

inline constexpr SPTables DesSPTables = BuildDesSPTables();

template <class W>
inline void SwapBits(W& a, W& b, unsigned n, std::uint32_t m)
{
    const W t = ((a >> n) ^ b) & m;
    b ^= t;
    a ^= t << n;
}

// The initial permutation by masked bit exchanges, leaving both halves in
// the working bit order (rotated left by 3).
template <class W>
inline void InitialPermutation(W& w0, W& w1)
{
    SwapBits(w1, w0, 4, 0x0F0F0F0F);
    SwapBits(w0, w1, 16, 0x0000FFFF);
    SwapBits(w1, w0, 2, 0x33333333);
    SwapBits(w0, w1, 8, 0x00FF00FF);
    SwapBits(w1, w0, 1, 0x55555555);
    w0 = w0 << 3 | w0 >> 29;
    w1 = w1 << 3 | w1 >> 29;
}

template <class W>
inline void FinalPermutation(W& w0, W& w1)
{
    w0 = w0 >> 3 | w0 << 29;
    w1 = w1 >> 3 | w1 << 29;
    SwapBits(w0, w1, 1, 0x55555555);
    SwapBits(w1, w0, 8, 0x00FF00FF);
    SwapBits(w0, w1, 2, 0x33333333);
    SwapBits(w1, w0, 16, 0x0000FFFF);
    SwapBits(w0, w1, 4, 0x0F0F0F0F);
}

} // namespace vlm::des
