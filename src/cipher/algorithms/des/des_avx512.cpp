// DES on 32 blocks at once, one block per 32-bit lane of two pairs of
// 512-bit registers. Each 64-entry S-box-and-P table is four registers'
// worth; a lookup is two two-register permutes, and bit 5 of the index
// picks between them. No gathers and no memory indexed by data. Built with
// -mavx512f; runs only where the processor has AVX-512.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "cipher/algorithms/des/kernels.h"
#include "cipher/algorithms/des/shared.h"
#include "cipher/wipe.h"

namespace vlm::des {

namespace {

// Sixteen 32-bit lanes with the plain operators, for the shared permutations
// and for shifts (GCC 12 warns falsely inside its own shift intrinsics).
using Lanes = std::uint32_t __attribute__((vector_size(64)));

// Blocks the unit takes at once, sixteen per set of registers.
constexpr std::size_t Group = 32;
constexpr std::size_t Sets = Group / 16;

inline __m512i M(Lanes x) { return reinterpret_cast<__m512i>(x); }
inline Lanes L(__m512i x) { return reinterpret_cast<Lanes>(x); }

inline __m512i TablePart(unsigned table, unsigned part)
{
    return _mm512_loadu_si512(&DesSPTables.sp[table][16 * part]);
}

// Table `table` at the 6-bit field in bits 8*byte+2 to 8*byte+7 of x.
inline __m512i SP(unsigned table, __m512i x, unsigned byte)
{
    const __m512i index = M(L(x) >> (8 * byte + 2));
    const __m512i low = _mm512_permutex2var_epi32(TablePart(table, 0), index, TablePart(table, 1));
    const __m512i high = _mm512_permutex2var_epi32(TablePart(table, 2), index, TablePart(table, 3));
    const __mmask16 upper = _mm512_test_epi32_mask(x, _mm512_set1_epi32(int(1u << (8 * byte + 7))));
    return _mm512_mask_blend_epi32(upper, low, high);
}

// k0 and k1 are the round's two subkey words, for each lane.
inline __m512i F(__m512i r, __m512i k0, __m512i k1)
{
    const __m512i u = _mm512_xor_si512(r, k0);
    const Lanes v = L(r) ^ L(k1);
    const __m512i t = M(v >> 4 | v << 28);
    const __m512i a = _mm512_xor_si512(SP(0, u, 0), SP(2, u, 1));
    const __m512i b = _mm512_xor_si512(SP(4, u, 2), SP(6, u, 3));
    const __m512i c = _mm512_xor_si512(SP(1, t, 0), SP(3, t, 1));
    const __m512i d = _mm512_xor_si512(SP(5, t, 2), SP(7, t, 3));
    return _mm512_xor_si512(_mm512_xor_si512(a, b), _mm512_xor_si512(c, d));
}

// The sixteen rounds on both sets, with round r's words from key(r, 0) and
// key(r, 1) of each set.
template <class Key>
inline void Rounds(__m512i (&w0)[Sets], __m512i (&w1)[Sets], const Key& key)
{
#pragma GCC unroll 8
    for (int round = 0; round < 16; round += 2) {
        for (std::size_t s = 0; s < Sets; ++s)
            w1[s] = _mm512_xor_si512(w1[s], F(w0[s], key(round, s, 0), key(round, s, 1)));
        for (std::size_t s = 0; s < Sets; ++s)
            w0[s] = _mm512_xor_si512(w0[s], F(w1[s], key(round + 1, s, 0), key(round + 1, s, 1)));
    }
}

// Each set's lanes as sixteen whole blocks, each leaving as w1, w0.
inline void StoreBlocks(std::uint8_t* out, Lanes x0, Lanes x1)
{
    const __m512i first = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i second = _mm512_add_epi32(first, _mm512_set1_epi32(8));
    FinalPermutation(x0, x1);
    _mm512_storeu_si512(out, _mm512_permutex2var_epi32(M(x1), first, M(x0)));
    _mm512_storeu_si512(out + 64, _mm512_permutex2var_epi32(M(x1), second, M(x0)));
}

void Crypt(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* k, std::ptrdiff_t step)
{
    // Words 0, 2, 4, ... of sixteen blocks, and words 1, 3, 5, ...
    const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odd = _mm512_add_epi32(even, _mm512_set1_epi32(1));
    __m512i w0[Sets], w1[Sets];
    for (std::size_t s = 0; s < Sets; ++s) {
        const __m512i a = _mm512_loadu_si512(in + 128 * s), b = _mm512_loadu_si512(in + 128 * s + 64);
        Lanes x0 = L(_mm512_permutex2var_epi32(a, even, b)), x1 = L(_mm512_permutex2var_epi32(a, odd, b));
        InitialPermutation(x0, x1);
        w0[s] = M(x0);
        w1[s] = M(x1);
    }
    Rounds(w0, w1,
           [k, step](int round, std::size_t, int word) { return _mm512_set1_epi32(int(k[round * step + word])); });
    for (std::size_t s = 0; s < Sets; ++s)
        StoreBlocks(out + 128 * s, L(w0[s]), L(w1[s]));
}

// What one group of keys needs beside the registers, wiped after the call:
// the round words of every lane's key, round by round, and the blocks
// before they go to their places.
struct TUnderEach {
    alignas(64) std::uint32_t keys[16][2][Group];
    alignas(64) std::uint8_t blocks[8 * Group];
    ~TUnderEach() { SecureZero(this, sizeof *this); }
};

// One block under each of up to Group keys, a key per lane: the round
// words are laid out lane by lane once and serve every block. Lanes past
// keyCount repeat the last key and are not stored.
void UnderEachGroup(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, const std::uint32_t* const* keys,
                    std::size_t keyCount, std::ptrdiff_t step, TUnderEach& t)
{
    for (std::size_t lane = 0; lane < Group; ++lane) {
        const std::uint32_t* k = keys[std::min(lane, keyCount - 1)];
        for (int round = 0; round < 16; ++round)
            for (int word = 0; word < 2; ++word)
                t.keys[round][word][lane] = k[round * step + word];
    }
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint32_t x[2];
        std::memcpy(x, in + 8 * b, 8);
        InitialPermutation(x[0], x[1]);
        __m512i w0[Sets], w1[Sets];
        for (std::size_t s = 0; s < Sets; ++s) {
            w0[s] = _mm512_set1_epi32(int(x[0]));
            w1[s] = _mm512_set1_epi32(int(x[1]));
        }
        Rounds(w0, w1,
               [&t](int round, std::size_t s, int word) { return _mm512_load_si512(&t.keys[round][word][16 * s]); });
        for (std::size_t s = 0; s < Sets; ++s)
            StoreBlocks(t.blocks + 128 * s, L(w0[s]), L(w1[s]));
        for (std::size_t j = 0; j < keyCount; ++j)
            std::memcpy(out + 8 * (blocks * j + b), t.blocks + 8 * j, 8);
    }
}

// Whole groups here, the rest through the portable kernel.
void CryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, const std::uint32_t* k,
                 std::ptrdiff_t step)
{
    for (; blocks >= Group; blocks -= Group, in += 8 * Group, out += 8 * Group)
        Crypt(in, out, k, step);
    PortableKernel.crypt(in, out, blocks, k, step);
}

// Groups of keys; a group of few keys still takes the time of a whole one.
void CryptUnderEach(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, const std::uint32_t* const* keys,
                    std::size_t keyCount, std::ptrdiff_t step)
{
    if (blocks == 0)
        return;
    TUnderEach t;
    for (std::size_t j = 0; j < keyCount; j += Group)
        UnderEachGroup(in, out + 8 * blocks * j, blocks, keys + j, std::min(Group, keyCount - j), step, t);
}

} // namespace

const TKernel Avx512Kernel{"AVX-512", &CryptBlocks, &CryptUnderEach};

} // namespace vlm::des
