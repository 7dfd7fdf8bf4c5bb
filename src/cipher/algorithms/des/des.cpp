#include "cipher/algorithms/des/des.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#include "cipher/algorithms/common/barrier.h"
#include "cipher/algorithms/common/interleave.h"
#include "cipher/algorithms/common/knownanswer.h"
#include "cipher/algorithms/des/kernels.h"
#include "cipher/algorithms/des/shared.h"
#include "cipher/cpu.h"
#include "cipher/endian.h"
#include "cipher/ids.h"

namespace {

using vlm::des::DesSPTables;

// FIPS 46-3 key schedule tables; bit positions count from 1, leftmost first.
// clang-format off
constexpr std::uint8_t DesPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                     10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                     63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                     14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::uint8_t DesPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                     26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                     51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// clang-format on

// 1 where the key registers move by two positions in that round, else by one.
constexpr std::uint8_t DesShiftFlags[16] = {0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0};

// Each 6-bit field sits in bits 2-7 of a byte, so that byte masked with 0xFC
// is already the byte offset of a 32-bit table entry.
inline std::uint32_t SPAt(unsigned table, std::uint32_t byte)
{
    std::uint32_t v;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(DesSPTables.sp) + 256 * table + (byte & 0xFC), 4);
    return v;
}

inline std::uint32_t DesF(std::uint32_t r, const std::uint32_t* k)
{
    const std::uint32_t u = r ^ k[0];
    const std::uint32_t t = std::rotr(r ^ k[1], 4);
    std::uint32_t a = SPAt(0, u) ^ SPAt(2, u >> 8);
    std::uint32_t b = SPAt(4, u >> 16) ^ SPAt(6, u >> 24);
    std::uint32_t c = SPAt(1, t) ^ SPAt(3, t >> 8);
    std::uint32_t d = SPAt(5, t >> 16) ^ SPAt(7, t >> 24);
    // Three XORs deep instead of eight.
    ValueBarrier(a);
    ValueBarrier(b);
    ValueBarrier(c);
    ValueBarrier(d);
    return (a ^ b) ^ (c ^ d);
}

// The sixteen rounds on N independent blocks in the permuted domain, their
// rounds interleaved so that one block's lookups fill the other blocks'
// waits; step is +2 words per round for encryption and -2 for decryption.
template <std::size_t N>
inline void DesRounds(std::uint32_t (&w0)[N], std::uint32_t (&w1)[N], const std::uint32_t* k, std::ptrdiff_t step)
{
#pragma GCC unroll 8
    for (int round = 0; round < 16; round += 2) {
        for (std::size_t j = 0; j < N; ++j)
            w1[j] ^= DesF(w0[j], k + round * step);
        for (std::size_t j = 0; j < N; ++j)
            w0[j] ^= DesF(w1[j], k + (round + 1) * step);
    }
}

// N = 1 is the one-block operation.
template <std::size_t N>
inline void DesCrypt(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* k, std::ptrdiff_t step)
{
    std::uint32_t w0[N], w1[N];
    for (std::size_t j = 0; j < N; ++j) {
        w0[j] = LoadLE32(in + 8 * j);
        w1[j] = LoadLE32(in + 8 * j + 4);
        vlm::des::InitialPermutation(w0[j], w1[j]);
    }
    DesRounds<N>(w0, w1, k, step);
    for (std::size_t j = 0; j < N; ++j) {
        vlm::des::FinalPermutation(w0[j], w1[j]);
        StoreLE32(out + 8 * j, w1[j]);
        StoreLE32(out + 8 * j + 4, w0[j]);
    }
}

// Blocks in flight in the portable kernel.
constexpr std::size_t DesLanes = 4;

void PortableBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, const std::uint32_t* k,
                    std::ptrdiff_t step)
{
    vlm::interleave::InGroups<8, DesLanes>(
        in, out, blocks, [=]<std::size_t N>(const std::uint8_t* i, std::uint8_t* o) { DesCrypt<N>(i, o, k, step); });
}

void PortableUnderEach(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, const std::uint32_t* const* keys,
                       std::size_t keyCount, std::ptrdiff_t step)
{
    for (std::size_t j = 0; j < keyCount; ++j)
        PortableBlocks(in, out + 8 * blocks * j, blocks, keys[j], step);
}

// Standard key bit p (1..64): byte 0 carries bits 1 to 8, most significant first.
std::uint32_t KeyBit(const std::uint8_t* key, unsigned p) { return key[(p - 1) / 8] >> (7 - (p - 1) % 8) & 1; }

std::uint32_t Rotate28(std::uint32_t x, unsigned n) { return ((x >> n) | (x << (28 - n))) & 0x0FFFFFFF; }

} // namespace

namespace vlm::des {

const TKernel PortableKernel{"portable", &PortableBlocks, &PortableUnderEach};

std::vector<const TKernel*> AvailableKernels()
{
    std::vector<const TKernel*> kernels{&PortableKernel};
#ifdef VLM_DES_AVX512
    if (cpu::HasAvx512())
        kernels.push_back(&Avx512Kernel);
#endif
    return kernels;
}

const TKernel& ActiveKernel()
{
    static const TKernel& active = *AvailableKernels().back();
    return active;
}

} // namespace vlm::des

namespace {

// The two schedule words of a round from its C and D, bit by bit as the
// standard gives them: PC-2, then subkey bit j (1..48) at bit j-1, so that
// group g is bits 6g..6g+5, first bit lowest.
std::uint64_t RoundWords(std::uint32_t c, std::uint32_t d)
{
    std::uint64_t k = 0;
    for (unsigned j = 0; j < 48; ++j) {
        const unsigned p = DesPC2[j] - 1u;
        k |= std::uint64_t(p < 28 ? c >> p & 1 : d >> (p - 28) & 1) << j;
    }
    auto group = [k](unsigned g) { return std::uint32_t(k >> (6 * g) & 63); };
    const std::uint32_t even = (group(0) | group(2) << 8 | group(4) << 16 | group(6) << 24) << 2;
    const std::uint32_t odd = std::rotl((group(1) | group(3) << 8 | group(5) << 16 | group(7) << 24) << 2, 4);
    return even | std::uint64_t(odd) << 32;
}

// PC-1 of a key: C (PC-1 bits 1-28, first bit lowest) in the low word, D
// (bits 29-56) in the high one.
std::uint64_t PermutedChoice1(const std::uint8_t* key)
{
    std::uint32_t c = 0, d = 0;
    for (unsigned i = 0; i < 28; ++i) {
        c |= KeyBit(key, DesPC1[i]) << i;
        d |= KeyBit(key, DesPC1[28 + i]) << i;
    }
    return c | std::uint64_t(d) << 32;
}

// Both permutations only move bits, so each is the OR of what the parts of
// its input give alone: PC-1 by key byte, the round words by 7 bits of C
// or D. Looking the parts up is about eight times faster than moving the
// bits one by one, and gives the same words.
struct TKeyTables {
    std::uint64_t pc1[8][256];
    std::uint64_t round[8][128]; // parts 0-3 of C, then 4-7 of D
};

const TKeyTables& KeyTables()
{
    static const TKeyTables tables = [] {
        TKeyTables t{};
        for (unsigned b = 0; b < 8; ++b)
            for (unsigned v = 0; v < 256; ++v) {
                std::uint8_t key[8]{};
                key[b] = static_cast<std::uint8_t>(v);
                t.pc1[b][v] = PermutedChoice1(key);
            }
        for (unsigned q = 0; q < 4; ++q)
            for (std::uint32_t v = 0; v < 128; ++v) {
                t.round[q][v] = RoundWords(v << (7 * q), 0);
                t.round[4 + q][v] = RoundWords(0, v << (7 * q));
            }
        return t;
    }();
    return tables;
}

} // namespace

void TVLM_customdes::ComputeDesSubkeys(const std::uint8_t* key, std::uint32_t* schedule)
{
    const TKeyTables& t = KeyTables();
    std::uint64_t cd = 0;
    for (unsigned b = 0; b < 8; ++b)
        cd |= t.pc1[b][key[b]];
    // The standard's left rotations are right rotations here, first bit lowest.
    std::uint32_t c = static_cast<std::uint32_t>(cd), d = static_cast<std::uint32_t>(cd >> 32);
    for (unsigned r = 0; r < 16; ++r) {
        const unsigned shift = DesShiftFlags[r] ? 2 : 1;
        c = Rotate28(c, shift);
        d = Rotate28(d, shift);
        std::uint64_t words = 0;
        for (unsigned q = 0; q < 4; ++q)
            words |= t.round[q][c >> (7 * q) & 127] | t.round[4 + q][d >> (7 * q) & 127];
        schedule[2 * r] = static_cast<std::uint32_t>(words);
        schedule[2 * r + 1] = static_cast<std::uint32_t>(words >> 32);
    }
}

void TVLM_customdes::DesEncryptWithSchedule(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* schedule)
{
    DesCrypt<1>(in, out, schedule, 2);
}

void TVLM_customdes::DesDecryptWithSchedule(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* schedule)
{
    DesCrypt<1>(in, out, schedule + 30, -2);
}

void TVLM_customdes::DesCryptBlocksWithSchedule(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                                                const std::uint32_t* schedule, bool decrypt)
{
    vlm::des::ActiveKernel().crypt(in, out, blocks, decrypt ? schedule + 30 : schedule, decrypt ? -2 : 2);
}

std::uint32_t TVLM_des::QueryId() { return VLM_ID_DES; }
std::string TVLM_des::QueryAlgorithm() { return "DES"; }
std::uint32_t TVLM_des::QueryMaxKeySize() { return 64; }

void TVLM_des::ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits)
{
    SecureArray<std::uint8_t, 8> buffer{};
    std::memcpy(buffer.data(), key, std::min<std::size_t>(keyBits / 8, buffer.size()));
    ComputeDesSubkeys(buffer.data(), keySchedule_.data());
}

void TVLM_des::EncryptBlock(const std::uint8_t* in, std::uint8_t* out)
{
    CheckKeyed();
    DesEncryptWithSchedule(in, out, keySchedule_.data());
}

void TVLM_des::DecryptBlock(const std::uint8_t* in, std::uint8_t* out)
{
    CheckKeyed();
    DesDecryptWithSchedule(in, out, keySchedule_.data());
}

void TVLM_des::EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    if (blocks == 0)
        return;
    CheckKeyed();
    DesCryptBlocksWithSchedule(in, out, blocks, keySchedule_.data(), false);
}

void TVLM_des::DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    if (blocks == 0)
        return;
    CheckKeyed();
    DesCryptBlocksWithSchedule(in, out, blocks, keySchedule_.data(), true);
}

void TVLM_des::DecryptUnderEach(std::span<TVLM_cipher* const> ciphers, const std::uint8_t* in, std::uint8_t* out,
                                std::uint32_t byteCount)
{
    const auto wholeCbc = [this](const TVLM_cipher* c) {
        return &c->ClassType() == &ClassType() && static_cast<const TVLM_des*>(c)->CipherMode == cmCBC;
    };
    if (byteCount % 8 != 0 || !std::all_of(ciphers.begin(), ciphers.end(), wholeCbc))
        return TVLM_blockcipher64::DecryptUnderEach(ciphers, in, out, byteCount);
    const std::size_t blocks = byteCount / 8;
    // Decryption takes the subkeys from K16 back.
    std::array<const std::uint32_t*, 32> keys;
    for (std::size_t first = 0; first < ciphers.size(); first += keys.size()) {
        const std::size_t n = std::min(keys.size(), ciphers.size() - first);
        for (std::size_t j = 0; j < n; ++j) {
            const auto& des = static_cast<const TVLM_des&>(*ciphers[first + j]);
            des.CheckKeyed();
            keys[j] = des.keySchedule_.data() + 30;
        }
        std::uint8_t* const decrypted = out + byteCount * first;
        vlm::des::ActiveKernel().cryptUnderEach(in, decrypted, blocks, keys.data(), n, -2);
        for (std::size_t j = 0; j < n && blocks > 0; ++j) {
            auto& des = static_cast<TVLM_des&>(*ciphers[first + j]);
            std::uint8_t* const plain = decrypted + byteCount * j;
            XorBuffer(plain, des.ChainVector.data(), 8);
            XorBuffer(plain + 8, in, byteCount - 8);
            std::memcpy(des.ChainVector.data(), in + byteCount - 8, 8);
        }
    }
}

void TVLM_des::Wipe()
{
    SecureZero(keySchedule_.data(), sizeof keySchedule_);
    TVLM_blockcipher64::Wipe();
}

bool TVLM_des::RunSelfTest()
{
    // clang-format off
    static constexpr vlm::selftest::KnownAnswer<8> vectors[] = {
        {{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}, 64,
         {0x4e, 0x6f, 0x77, 0x20, 0x69, 0x73, 0x20, 0x74},
         {0x3f, 0xa4, 0x0e, 0x8a, 0x98, 0x4d, 0x48, 0x15}},
        {{0x01, 0x13, 0xb9, 0x70, 0xfd, 0x34, 0xf2, 0xce}, 64,
         {0x05, 0x9b, 0x5e, 0x08, 0x51, 0xcf, 0x14, 0x3a},
         {0x86, 0xa5, 0x60, 0xf1, 0x0e, 0xc6, 0xd8, 0x5b}}};
    // clang-format on
    return vlm::selftest::RunKnownAnswers<TVLM_des>(vectors);
}
