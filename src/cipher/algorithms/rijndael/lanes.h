// What the AES instruction kernels share: groups of lanes, each a register
// of one or more blocks, run through the rounds together so that the
// instructions' latency is hidden; and serial CBC encryption. Included only
// by units built for the instructions. Everything here has internal
// linkage, so that no copy built for a wider instruction set can be picked
// by the linker for a narrower unit.
#pragma once

#include <immintrin.h>

#include "cipher/algorithms/rijndael/kernels.h"

namespace vlm::rijndael {
namespace {

// One block per register.
struct TXmm {
    using V = __m128i;
    static constexpr std::size_t Blocks = 1;
    static V Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(std::uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V Key(const TRoundKey& k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(k.data())); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    static V Enc(V a, V k) { return _mm_aesenc_si128(a, k); }
    static V EncLast(V a, V k) { return _mm_aesenclast_si128(a, k); }
    static V Dec(V a, V k) { return _mm_aesdec_si128(a, k); }
    static V DecLast(V a, V k) { return _mm_aesdeclast_si128(a, k); }
    // v's blocks one place on, with c first (the last block of v drops).
    static V ShiftIn(__m128i c, V) { return c; }
};

// Runs as many whole groups of L registers of R as `blocks` holds, advances
// in and out past them and returns the number of blocks done. Decryption
// walks the inverse schedule from its last row down. Chained, it is CBC
// decryption: each block is XORed with the cipher block before it, read again
// from in for all but a group's first, whose is *carry. The lanes are stored
// last to first, so that in place no cipher block is overwritten before the
// block after it has read it.
template <class R, std::size_t L, bool Decrypt, bool Chained = false>
std::size_t Groups(const TRoundKey* keys, unsigned rounds, const std::uint8_t*& in, std::uint8_t*& out,
                   std::size_t blocks, __m128i* carry = nullptr)
{
    constexpr std::size_t Step = L * R::Blocks;
    constexpr std::size_t RegisterBytes = 16 * R::Blocks;
    const auto key = [&](unsigned r) { return R::Key(keys[Decrypt ? rounds - r : r]); };
    std::size_t done = 0;
    for (; blocks - done >= Step; done += Step, in += 16 * Step, out += 16 * Step) {
        typename R::V s[L];
        typename R::V k = key(0);
        for (std::size_t l = 0; l < L; ++l)
            s[l] = R::Xor(R::Load(in + l * RegisterBytes), k);
        for (unsigned r = 1; r < rounds; ++r) {
            k = key(r);
            for (std::size_t l = 0; l < L; ++l)
                s[l] = Decrypt ? R::Dec(s[l], k) : R::Enc(s[l], k);
        }
        k = key(rounds);
        if constexpr (Chained) {
            const __m128i next = TXmm::Load(in + 16 * (Step - 1));
            for (std::size_t l = L; l-- > 1;)
                R::Store(out + l * RegisterBytes, R::Xor(R::DecLast(s[l], k), R::Load(in + l * RegisterBytes - 16)));
            R::Store(out, R::Xor(R::DecLast(s[0], k), R::ShiftIn(*carry, R::Load(in))));
            *carry = next;
        } else {
            for (std::size_t l = 0; l < L; ++l)
                R::Store(out + l * RegisterBytes, Decrypt ? R::DecLast(s[l], k) : R::EncLast(s[l], k));
        }
    }
    return done;
}

// Every block: whole groups of L registers, then single registers, then
// single blocks.
template <class R, std::size_t L, bool Decrypt>
void Crypt(const TRoundKey* keys, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    blocks -= Groups<R, L, Decrypt>(keys, rounds, in, out, blocks);
    blocks -= Groups<R, 1, Decrypt>(keys, rounds, in, out, blocks);
    Groups<TXmm, 1, Decrypt>(keys, rounds, in, out, blocks);
}

// CBC decryption in the same order; chain is the cipher block before in[0]
// on entry and in's last one on return.
template <class R, std::size_t L>
void DecryptCbc(const TRoundKey* inverseKeys, unsigned rounds, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks, std::uint8_t* chain)
{
    __m128i carry = TXmm::Load(chain);
    blocks -= Groups<R, L, true, true>(inverseKeys, rounds, in, out, blocks, &carry);
    blocks -= Groups<R, 1, true, true>(inverseKeys, rounds, in, out, blocks, &carry);
    Groups<TXmm, 1, true, true>(inverseKeys, rounds, in, out, blocks, &carry);
    TXmm::Store(chain, carry);
}

// Serial by nature, so bound by the latency of the rounds. The last round
// adds its key last: folding the next block's plain text and first round
// key into it takes their XOR off the serial path.
void EncryptCbc(const TRoundKey* keys, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t* chain)
{
    if (blocks == 0)
        return;
    const TXmm::V first = TXmm::Key(keys[0]), last = TXmm::Key(keys[rounds]);
    TXmm::V s = TXmm::Xor(TXmm::Load(chain), TXmm::Xor(TXmm::Load(in), first));
    for (std::size_t i = 0;; ++i, in += 16, out += 16) {
        for (unsigned r = 1; r < rounds; ++r)
            s = TXmm::Enc(s, TXmm::Key(keys[r]));
        if (i + 1 == blocks) {
            s = TXmm::EncLast(s, last);
            TXmm::Store(out, s);
            TXmm::Store(chain, s);
            return;
        }
        // Read before the store: in and out may be the same buffer.
        const TXmm::V next = TXmm::Xor(TXmm::Load(in + 16), first);
        s = TXmm::EncLast(s, TXmm::Xor(last, next));
        TXmm::Store(out, TXmm::Xor(s, next));
    }
}

} // namespace
} // namespace vlm::rijndael
