#include "cipher/algorithms/des.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "cipher/algorithms/barrier.h"
#include "cipher/algorithms/knownanswer.h"
#include "cipher/endian.h"
#include "cipher/ids.h"

namespace {

// FIPS 46-3 tables; bit positions count from 1, leftmost first.
// clang-format off
constexpr std::uint8_t DesSBoxes[8][64] = {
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

// clang-format off
constexpr std::uint8_t DesP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                   2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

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

// Working bit order of a half: standard position i (1..32) lives in bit (i + 2) mod 32,
// which lines each 6-bit field of R and of R rotated right by 4 up with one
// S-box's expanded input.
constexpr std::uint32_t WorkingBit(unsigned position) { return 1u << ((position + 2) % 32); }

struct SPTables {
    std::uint32_t sp[8][64];
};
// clang-format on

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

constexpr SPTables DesSPTables = BuildDesSPTables();

inline void DesSwapBits(std::uint32_t& a, std::uint32_t& b, unsigned n, std::uint32_t m)
{
    const std::uint32_t t = ((a >> n) ^ b) & m;
    b ^= t;
    a ^= t << n;
}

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

// The rounds between the initial and final permutation; step is +2 words per
// round for encryption and -2 for decryption.
inline void DesCrypt(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* k, std::ptrdiff_t step)
{
    std::uint32_t w0 = LoadLE32(in);
    std::uint32_t w1 = LoadLE32(in + 4);

    DesSwapBits(w1, w0, 4, 0x0F0F0F0F);
    DesSwapBits(w0, w1, 16, 0x0000FFFF);
    DesSwapBits(w1, w0, 2, 0x33333333);
    DesSwapBits(w0, w1, 8, 0x00FF00FF);
    DesSwapBits(w1, w0, 1, 0x55555555);
    w0 = std::rotl(w0, 3);
    w1 = std::rotl(w1, 3);

    for (int pass = 0; pass < 4; ++pass) {
        w1 ^= DesF(w0, k);
        w0 ^= DesF(w1, k + step);
        w1 ^= DesF(w0, k + 2 * step);
        w0 ^= DesF(w1, k + 3 * step);
        k += 4 * step;
    }

    w0 = std::rotr(w0, 3);
    w1 = std::rotr(w1, 3);
    DesSwapBits(w0, w1, 1, 0x55555555);
    DesSwapBits(w1, w0, 8, 0x00FF00FF);
    DesSwapBits(w0, w1, 2, 0x33333333);
    DesSwapBits(w1, w0, 16, 0x0000FFFF);
    DesSwapBits(w0, w1, 4, 0x0F0F0F0F);

    StoreLE32(out, w1);
    StoreLE32(out + 4, w0);
}

// Standard key bit p (1..64): byte 0 carries bits 1 to 8, most significant first.
std::uint32_t KeyBit(const std::uint8_t* key, unsigned p) { return key[(p - 1) / 8] >> (7 - (p - 1) % 8) & 1; }

std::uint32_t Rotate28(std::uint32_t x, unsigned n) { return ((x >> n) | (x << (28 - n))) & 0x0FFFFFFF; }

} // namespace

void TVLM_customdes::ComputeDesSubkeys(const std::uint8_t* key, std::uint32_t* schedule)
{
    // C and D hold PC-1 bits 1-28 and 29-56, first bit lowest, so the
    // standard's left rotations are right rotations here.
    std::uint32_t c = 0, d = 0;
    for (unsigned i = 0; i < 28; ++i) {
        c |= KeyBit(key, DesPC1[i]) << i;
        d |= KeyBit(key, DesPC1[28 + i]) << i;
    }
    for (unsigned r = 0; r < 16; ++r) {
        const unsigned shift = DesShiftFlags[r] ? 2 : 1;
        c = Rotate28(c, shift);
        d = Rotate28(d, shift);
        // Subkey bit j (1..48) at bit j-1, so group g is bits 6g..6g+5, first bit lowest.
        std::uint64_t k = 0;
        for (unsigned j = 0; j < 48; ++j) {
            const unsigned p = DesPC2[j] - 1u;
            k |= std::uint64_t(p < 28 ? c >> p & 1 : d >> (p - 28) & 1) << j;
        }
        auto group = [k](unsigned g) { return std::uint32_t(k >> (6 * g) & 63); };
        schedule[2 * r] = (group(0) | group(2) << 8 | group(4) << 16 | group(6) << 24) << 2;
        schedule[2 * r + 1] = std::rotl((group(1) | group(3) << 8 | group(5) << 16 | group(7) << 24) << 2, 4);
    }
}

void TVLM_customdes::DesEncryptWithSchedule(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* schedule)
{
    DesCrypt(in, out, schedule, 2);
}

void TVLM_customdes::DesDecryptWithSchedule(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* schedule)
{
    DesCrypt(in, out, schedule + 30, -2);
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

void TVLM_des::Wipe()
{
    SecureZero(keySchedule_.data(), sizeof keySchedule_);
    TVLM_blockcipher64::Wipe();
}

bool TVLM_des::RunSelfTest()
{
    // clang-format off
    static constexpr vlm_selftest::KnownAnswer<8> vectors[] = {
        {{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}, 64,
         {0x4e, 0x6f, 0x77, 0x20, 0x69, 0x73, 0x20, 0x74},
         {0x3f, 0xa4, 0x0e, 0x8a, 0x98, 0x4d, 0x48, 0x15}},
        {{0x01, 0x13, 0xb9, 0x70, 0xfd, 0x34, 0xf2, 0xce}, 64,
         {0x05, 0x9b, 0x5e, 0x08, 0x51, 0xcf, 0x14, 0x3a},
         {0x86, 0xa5, 0x60, 0xf1, 0x0e, 0xc6, 0xd8, 0x5b}}};
    // clang-format on
    return vlm_selftest::RunKnownAnswers<TVLM_des>(vectors);
}
