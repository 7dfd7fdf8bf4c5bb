#include "cipher/algorithms/twofish/twofish.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <mutex>

#include "cipher/algorithms/common/interleave.h"
#include "cipher/algorithms/twofish/kernels.h"
#include "cipher/cpu.h"
#include "cipher/endian.h"
#include "cipher/ids.h"

namespace {

using vlm::twofish::TKeyTables;

using ByteTable = std::array<std::uint8_t, 256>;
using MdsTables = std::array<std::array<std::uint32_t, 256>, 4>;

// The 4-bit permutations t0..t3 from which q0 and q1 are built.
constexpr std::uint8_t QNibbles[2][4][16] = {
    {{0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
     {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
     {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
     {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}},
    {{0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
     {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
     {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
     {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}}};

// q0 or q1: two rounds of nibble mixing and substitution.
constexpr ByteTable MakeQ(int which)
{
    const auto& t = QNibbles[which];
    auto ror4 = [](unsigned v) { return (v >> 1 | v << 3) & 0xF; };
    ByteTable q{};
    for (unsigned x = 0; x < 256; ++x) {
        const unsigned a0 = x >> 4, b0 = x & 0xF;
        const unsigned a1 = a0 ^ b0, b1 = (a0 ^ ror4(b0) ^ a0 << 3) & 0xF;
        const unsigned a2 = t[0][a1], b2 = t[1][b1];
        const unsigned a3 = a2 ^ b2, b3 = (a2 ^ ror4(b2) ^ a2 << 3) & 0xF;
        q[x] = std::uint8_t(t[3][b3] << 4 | t[2][a3]);
    }
    return q;
}

constexpr std::array<ByteTable, 2> TwofishPermutations = {MakeQ(0), MakeQ(1)};
static_assert(TwofishPermutations[0][0] == 0xA9 && TwofishPermutations[1][0] == 0x75);

// Which of q0/q1 each byte of h passes through, outermost stage last; the
// final q before the MDS matrix is folded into TwofishMDSTables.
constexpr int QOrder[4][4] = {{1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 0, 1}, {1, 0, 1, 1}};

MdsTables TwofishMDSTables;
std::once_flag TwofishMDSTablesBuilt;

// Products by 5B and EF modulo x^8 + x^6 + x^5 + x^3 + 1, by shift and XOR.
std::uint8_t L1(std::uint8_t v) { return std::uint8_t(v >> 1 ^ (v & 1 ? 0xB4 : 0)); }
std::uint8_t L2(std::uint8_t v) { return std::uint8_t(v >> 2 ^ (v & 2 ? 0xB4 : 0) ^ (v & 1 ? 0x5A : 0)); }
std::uint8_t Mul5B(std::uint8_t v) { return v ^ L2(v); }
std::uint8_t MulEF(std::uint8_t v) { return v ^ L1(v) ^ L2(v); }

std::uint32_t Pack(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    return std::uint32_t(b0) | std::uint32_t(b1) << 8 | std::uint32_t(b2) << 16 | std::uint32_t(b3) << 24;
}

void BuildTwofishMDSTables()
{
    const auto& [q0, q1] = TwofishPermutations;
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t a = q0[x], b = q1[x];
        TwofishMDSTables[0][x] = Pack(b, Mul5B(b), MulEF(b), MulEF(b));
        TwofishMDSTables[1][x] = Pack(MulEF(a), MulEF(a), Mul5B(a), a);
        TwofishMDSTables[2][x] = Pack(Mul5B(b), MulEF(b), b, MulEF(b));
        TwofishMDSTables[3][x] = Pack(Mul5B(a), a, MulEF(a), Mul5B(a));
    }
}

// One S-box key word: the eight bytes of k0 then k1 times the RS matrix,
// modulo x^8 + x^6 + x^3 + x^2 + 1.
std::uint32_t RSEncode(std::uint32_t k0, std::uint32_t k1)
{
    auto step = [](std::uint32_t r) {
        const std::uint32_t b = r >> 24;
        const std::uint32_t g2 = (b << 1 ^ (b & 0x80 ? 0x14D : 0)) & 0xFF;
        const std::uint32_t g3 = b >> 1 ^ (b & 1 ? 0xA6 : 0) ^ g2;
        return r << 8 ^ g3 << 24 ^ g2 << 16 ^ g3 << 8 ^ b;
    };
    std::uint32_t r = k1;
    for (int i = 0; i < 4; ++i)
        r = step(r);
    r ^= k0;
    for (int i = 0; i < 4; ++i)
        r = step(r);
    return r;
}

// Byte j of h's input through its chain of q permutations and key bytes,
// with k key words L[0..k), up to (not including) the MDS table.
std::uint8_t HChain(int j, std::uint8_t y, const std::uint32_t* L, int k)
{
    for (int stage = 4 - k; stage < 4; ++stage)
        y = TwofishPermutations[QOrder[j][stage]][y] ^ ByteOf(L[3 - stage], j);
    return y;
}

// The h function for a key of `length` bits (k = length / 64 key words).
std::uint32_t TwofishH(std::uint32_t x, const std::uint32_t* L, std::uint32_t length)
{
    const int k = int(length / 64);
    std::uint32_t r = 0;
    for (int j = 0; j < 4; ++j)
        r ^= TwofishMDSTables[j][HChain(j, ByteOf(x, j), L, k)];
    return r;
}

// Byte i of x as a table index.
inline std::size_t Idx(std::uint32_t x, int i) { return x >> (8 * i) & 0xFF; }

// g(x) and g(ROL(x, 8)) over the keyed S-boxes; the rotation is a choice of bytes.
inline std::uint32_t G0(const std::uint32_t* sb, std::uint32_t x)
{
    return sb[2 * Idx(x, 0)] ^ sb[2 * Idx(x, 1) + 1] ^ sb[512 + 2 * Idx(x, 2)] ^ sb[513 + 2 * Idx(x, 3)];
}

inline std::uint32_t G1(const std::uint32_t* sb, std::uint32_t x)
{
    return sb[2 * Idx(x, 3)] ^ sb[2 * Idx(x, 0) + 1] ^ sb[512 + 2 * Idx(x, 1)] ^ sb[513 + 2 * Idx(x, 2)];
}

// N independent blocks; words r0..r3 of block j are r[0..3][j]. Every step
// runs across all blocks before the next, so one block's lookups fill the
// time another waits for its own. Round i changes words (a, a + 1) by
// (c, c + 1): (2, 3) by (0, 1) when i is even, the reverse when odd. The
// rounds are unrolled, so the round keys become fixed offsets.
template <std::size_t N>
inline void Encrypt(const std::uint8_t* in, std::uint8_t* out, const TKeyTables& key)
{
    const std::uint32_t *sb = key.sboxes.data(), *K = key.schedule.data();
    std::uint32_t r[4][N];
    for (std::size_t j = 0; j < N; ++j)
        for (int w = 0; w < 4; ++w)
            r[w][j] = LoadLE32(in + 16 * j + 4 * w) ^ K[w];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
        const int a = i % 2 ? 0 : 2, c = 2 - a;
        for (std::size_t j = 0; j < N; ++j) {
            const std::uint32_t t0 = G0(sb, r[c][j]), t1 = G1(sb, r[c + 1][j]);
            r[a + 1][j] = std::rotl(r[a + 1][j], 1);
            r[a][j] = std::rotr(r[a][j] ^ (t0 + t1 + K[2 * i + 8]), 1);
            r[a + 1][j] ^= t0 + 2 * t1 + K[2 * i + 9];
        }
    }
    for (std::size_t j = 0; j < N; ++j)
        for (int w = 0; w < 4; ++w)
            StoreLE32(out + 16 * j + 4 * w, r[(w + 2) % 4][j] ^ K[4 + w]);
}

template <std::size_t N>
inline void Decrypt(const std::uint8_t* in, std::uint8_t* out, const TKeyTables& key)
{
    const std::uint32_t *sb = key.sboxes.data(), *K = key.schedule.data();
    std::uint32_t r[4][N];
    for (std::size_t j = 0; j < N; ++j)
        for (int w = 0; w < 4; ++w)
            r[(w + 2) % 4][j] = LoadLE32(in + 16 * j + 4 * w) ^ K[4 + w];
#pragma GCC unroll 16
    for (int i = 15; i >= 0; --i) {
        const int a = i % 2 ? 0 : 2, c = 2 - a;
        for (std::size_t j = 0; j < N; ++j) {
            const std::uint32_t t0 = G0(sb, r[c][j]), t1 = G1(sb, r[c + 1][j]);
            r[a][j] = std::rotl(r[a][j], 1) ^ (t0 + t1 + K[2 * i + 8]);
            r[a + 1][j] = std::rotr(r[a + 1][j] ^ (t0 + 2 * t1 + K[2 * i + 9]), 1);
        }
    }
    for (std::size_t j = 0; j < N; ++j)
        for (int w = 0; w < 4; ++w)
            StoreLE32(out + 16 * j + 4 * w, r[w][j] ^ K[w]);
}

// Blocks in flight in the portable kernel.
constexpr std::size_t TwofishLanes = 3;

template <bool Decrypting>
void PortableBlocks(const TKeyTables& key, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    vlm::interleave::InGroups<16, TwofishLanes>(in, out, blocks,
                                                [&key]<std::size_t N>(const std::uint8_t* i, std::uint8_t* o) {
                                                    if constexpr (Decrypting)
                                                        Decrypt<N>(i, o, key);
                                                    else
                                                        Encrypt<N>(i, o, key);
                                                });
}

} // namespace

namespace vlm::twofish {

const TKernel PortableKernel{"portable", &PortableBlocks<false>, &PortableBlocks<true>, nullptr};

std::vector<const TKernel*> AvailableKernels()
{
    std::vector<const TKernel*> kernels{&PortableKernel};
#ifdef VLM_TWOFISH_X86
    if (cpu::HasBmi2())
        kernels.push_back(&Bmi2Kernel);
#endif
    return kernels;
}

const TKernel& ActiveKernel()
{
    static const TKernel& active = *AvailableKernels().back();
    return active;
}

} // namespace vlm::twofish

TVLM_twofish::TVLM_twofish(TComponent* owner) : TVLM_blockcipher128(owner)
{
    EraseKey();
    std::call_once(TwofishMDSTablesBuilt, BuildTwofishMDSTables);
}

std::uint32_t TVLM_twofish::QueryId() { return VLM_ID_TWOFISH; }
std::string TVLM_twofish::QueryAlgorithm() { return "Twofish"; }
std::uint32_t TVLM_twofish::QueryMaxKeySize() { return 256; }

void TVLM_twofish::EraseKey() { SecureFill(&key_, sizeof key_, 0xFF); }

void TVLM_twofish::Wipe()
{
    EraseKey();
    TVLM_blockcipher128::Wipe();
}

void TVLM_twofish::ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits)
{
    // Whole bytes only, zero-padded; the schedule length follows the size in bits.
    SecureArray<std::uint8_t, 32> padded{};
    std::copy_n(key, keyBits / 8, padded.begin());
    const std::uint32_t length = keyBits <= 128 ? 128 : keyBits <= 192 ? 192 : 256;
    const int k = int(length / 64);

    SecureArray<std::uint32_t, 4> even{}, odd{}, sboxKey{};
    for (int i = 0; i < k; ++i) {
        even[i] = LoadLE32(&padded[8 * i]);
        odd[i] = LoadLE32(&padded[8 * i + 4]);
        sboxKey[k - 1 - i] = RSEncode(even[i], odd[i]);
    }

    constexpr std::uint32_t rho = 0x01010101;
    for (std::uint32_t i = 0; i < 20; ++i) {
        const std::uint32_t a = TwofishH(2 * i * rho, even.data(), length);
        const std::uint32_t b = std::rotl(TwofishH((2 * i + 1) * rho, odd.data(), length), 8);
        key_.schedule[2 * i] = a + b;
        key_.schedule[2 * i + 1] = std::rotl(a + 2 * b, 9);
    }

    for (int x = 0; x < 256; ++x)
        for (int j = 0; j < 4; ++j)
            key_.sboxes[(j >> 1) * 512 + 2 * x + (j & 1)] =
                TwofishMDSTables[j][HChain(j, std::uint8_t(x), sboxKey.data(), k)];
}

void TVLM_twofish::EncryptBlock(const std::uint8_t* in, std::uint8_t* out)
{
    CheckKeyed();
    Encrypt<1>(in, out, key_);
}

void TVLM_twofish::DecryptBlock(const std::uint8_t* in, std::uint8_t* out)
{
    CheckKeyed();
    Decrypt<1>(in, out, key_);
}

void TVLM_twofish::EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    if (blocks == 0)
        return;
    CheckKeyed();
    vlm::twofish::ActiveKernel().encrypt(key_, in, out, blocks);
}

void TVLM_twofish::DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    if (blocks == 0)
        return;
    CheckKeyed();
    vlm::twofish::ActiveKernel().decrypt(key_, in, out, blocks);
}

void TVLM_twofish::DecryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain)
{
    CheckKeyed();
    std::size_t done = 0;
    if (const auto cbc = vlm::twofish::ActiveKernel().decryptCbc)
        done = cbc(key_, in, out, blocks, chain);
    TVLM_blockcipher128::DecryptBlocksCBC(in + 16 * done, out + 16 * done, blocks - done, chain);
}

bool TVLM_twofish::RunSelfTest()
{
    // The iterated table test of the Twofish paper: each step's plaintext
    // becomes the front of the next step's key, its ciphertext the next plaintext.
    static constexpr struct {
        std::uint32_t bits;
        std::uint8_t result[16];
    } cases[] = {
        {128, {0x5D, 0x9D, 0x4E, 0xEF, 0xFA, 0x91, 0x51, 0x57, 0x55, 0x24, 0xF1, 0x15, 0x81, 0x5A, 0x12, 0xE0}},
        {192, {0xE7, 0x54, 0x49, 0x21, 0x2B, 0xEE, 0xF9, 0xF4, 0xA3, 0x90, 0xBD, 0x86, 0x0A, 0x64, 0x09, 0x41}},
        {256, {0x37, 0xFE, 0x26, 0xFF, 0x1C, 0xF6, 0x61, 0x75, 0xF5, 0xDD, 0xF4, 0xC3, 0x3B, 0x97, 0xA2, 0x05}},
    };
    TVLM_twofish cipher;
    bool ok = true;
    for (const auto& c : cases) {
        std::uint8_t key[32] = {};
        std::uint8_t block[16] = {};
        for (int step = 0; step < 49; ++step) {
            cipher.Setup(key, c.bits);
            std::copy_n(key, c.bits / 8 - 16, key + 16);
            std::copy_n(block, 16, key);
            cipher.EncryptBlock(block, block);
            cipher.Wipe();
        }
        ok = ok && std::equal(block, block + 16, c.result);
    }
    return ok;
}
