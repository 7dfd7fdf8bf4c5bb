/*
 * Encrypts and decrypts 64-bit blocks with ICE, using S-boxes that are computed at run time and
 * shared by all instances. The first construction fills that table, so setting a key only has to
 * derive subkeys. SetIceKey cuts the key into 16-bit words, fills the subkeys and sets the round
 * count; Crypt then walks the subkeys forwards to encrypt or backwards to decrypt. The block
 * methods end in Crypt, one block at a time or in groups through CryptBlocks, and need a key to be
 * set first.
 */
#include "cipher/algorithms/ice/ice.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "cipher/algorithms/common/barrier.h"
#include "cipher/algorithms/common/interleave.h"
#include "cipher/algorithms/common/knownanswer.h"
#include "cipher/endian.h"
#include "cipher/ids.h"

namespace {

// The published ICE constants.
constexpr std::uint32_t IceSMod[4][4] = {
    {333, 313, 505, 369}, {379, 375, 319, 391}, {361, 445, 451, 397}, {397, 425, 395, 505}};

constexpr std::uint32_t IceSXor[4][4] = {
    {0x83, 0x85, 0x9b, 0xcd}, {0xcc, 0xa7, 0xad, 0x41}, {0x4b, 0x2e, 0xd4, 0x33}, {0xea, 0xcb, 0x2e, 0x04}};

constexpr std::uint32_t IcePBox[32] = {
    0x00000001, 0x00000080, 0x00000400, 0x00002000, 0x00080000, 0x00200000, 0x01000000, 0x40000000,
    0x00000008, 0x00000020, 0x00000100, 0x00004000, 0x00010000, 0x00800000, 0x04000000, 0x20000000,
    0x00000004, 0x00000010, 0x00000200, 0x00008000, 0x00020000, 0x00400000, 0x08000000, 0x10000000,
    0x00000002, 0x00000040, 0x00000800, 0x00001000, 0x00040000, 0x00100000, 0x02000000, 0x80000000};

// Entries 0 to 7 serve the first half of the subkeys, 8 to 15 the second.
constexpr std::uint32_t IceKeyRot[16] = {0, 1, 2, 3, 2, 1, 3, 0, 1, 3, 2, 0, 3, 1, 0, 2};

// Shift-and-XOR product in GF(2^8). With a below 256 on entry and m from 256 to 511, one XOR with
// m clears bit 8 after a shift, so the result stays a byte: GfMul(0x80, 2, 333) shifts a to 0x100
// and returns 0x4D.
std::uint32_t GfMul(std::uint32_t a, std::uint32_t b, std::uint32_t m)
{
    std::uint32_t r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        a <<= 1;
        b >>= 1;
        if (a >= 256)
            a ^= m;
    }
    return r;
}

// Seventh power in four products: v^2, v^3, v^6, v^7.
std::uint32_t GfExp7(std::uint32_t v, std::uint32_t m)
{
    if (v == 0)
        return 0;
    std::uint32_t x = GfMul(v, v, m);
    x = GfMul(v, x, m);
    x = GfMul(x, x, m);
    return GfMul(v, x, m);
}

// Moves bit k of x to the bit set in IcePBox[k]: 0x01000000, bit 24, becomes 0x00000002. The 32
// entries are distinct single bits, so no two input bits collide.
std::uint32_t IcePerm32(std::uint32_t x)
{
    std::uint32_t r = 0;
    for (int k = 0; x; ++k, x >>= 1)
        if (x & 1)
            r |= IcePBox[k];
    return r;
}

// Eight subkeys from the four key words; each step rotates a word right and
// inverts the bit that wraps, and the words carry that state onwards.
void BuildIceSubkeys(std::uint32_t w[4], TVLM_customice::Subkey* subkeys, const std::uint32_t* rot)
{
    for (int s = 0; s < 8; ++s) {
        TVLM_customice::Subkey& sk = subkeys[s];
        // Bits are shifted in from the right, so the words must start at zero. Fifteen passes over
        // four key words yield 60 bits, 20 for each subkey word.
        sk = {0, 0, 0};
        for (int j = 0; j < 15; ++j) {
            std::uint32_t& word = sk[j % 3];
            for (std::uint32_t k = 0; k < 4; ++k) {
                std::uint32_t& kw = w[(rot[s] + k) & 3];
                const std::uint32_t bit = kw & 1;
                word = (word << 1) | bit;
                // Keeps the key word at 16 bits: 0x0001 becomes 0x0000, and 0x0002 becomes 0x8001.
                kw = (kw >> 1) | ((bit ^ 1) << 15);
            }
        }
    }
}

// Blocks in flight in the portable multi-block operations.
constexpr std::size_t IceLanes = 4;

} // namespace

TVLM_customice::SBoxTable TVLM_customice::IceSBoxes;

bool TVLM_customice::BuildIceSBoxes()
{
    for (std::uint32_t i = 0; i < 1024; ++i) {
        // The eight middle bits give the column and the two outer bits the row: i = 0x201 is
        // column 0, row 3.
        const std::uint32_t col = (i >> 1) & 0xFF;
        const std::uint32_t row = (i & 1) | ((i & 0x200) >> 8);
        for (int b = 0; b < 4; ++b) {
            const std::uint32_t x = GfExp7(col ^ IceSXor[b][row], IceSMod[b][row]) << (24 - 8 * b);
            IceSBoxes[b][i] = IcePerm32(x);
        }
    }
    return true;
}

TVLM_customice::TVLM_customice(TComponent* owner) : TVLM_blockcipher64(owner)
{
    // Built by the first construction only, safely even if two threads race.
    [[maybe_unused]] static const bool IceSBoxesBuilt = BuildIceSBoxes();
}

inline std::uint32_t TVLM_customice::IceF(std::uint32_t p, const Subkey& k)
{
    // Expands p into four 10-bit groups, neighbours sharing two bits: tl holds bits 24 to 31, 0
    // and 1 above bits 16 to 25, tr bits 8 to 17 above bits 0 to 9.
    const std::uint32_t tl = ((p >> 16) & 0x3FF) | (((p >> 14) | (p << 18)) & 0xFFC00);
    const std::uint32_t tr = (p & 0x3FF) | ((p << 2) & 0xFFC00);
    // A salt bit of 1 swaps that bit between tl and tr. Subkey words have 20 bits, so the table
    // indices below stay under 1024.
    const std::uint32_t t = k[2] & (tl ^ tr);
    const std::uint32_t al = tl ^ t ^ k[0];
    const std::uint32_t ar = tr ^ t ^ k[1];
    std::uint32_t left = IceSBoxes[0][al >> 10] | IceSBoxes[1][al & 0x3FF];
    std::uint32_t right = IceSBoxes[2][ar >> 10] | IceSBoxes[3][ar & 0x3FF];
    // Two ORs deep instead of three.
    ValueBarrier(left);
    ValueBarrier(right);
    return left | right;
}

void TVLM_customice::SetIceKey(const std::uint8_t* key, std::uint32_t keyBits, std::uint32_t level)
{
    SecureArray<std::uint8_t, 16> buffer{};
    std::memcpy(buffer.data(), key, std::min<std::size_t>(keyBits / 8, buffer.size()));
    rounds_ = level == 0 ? 8 : 16 * level;

    SecureArray<std::uint32_t, 4> w{};
    const std::uint32_t halves = level == 0 ? 1 : level;
    // Subkeys are filled from both ends inwards. At level 2 the first 8 key bytes give subkeys 0
    // to 7 and 24 to 31, the next 8 give 8 to 15 and 16 to 23.
    for (std::uint32_t i = 0; i < halves; ++i) {
        const std::uint8_t* b = buffer.data() + 8 * i;
        for (int j = 0; j < 4; ++j)
            w[3 - j] = std::uint32_t(b[2 * j]) << 8 | b[2 * j + 1];
        BuildIceSubkeys(w.data(), &keySchedule_[8 * i], IceKeyRot);
        // Has to come second, as it continues from the key words the call above left rotated.
        if (level != 0)
            BuildIceSubkeys(w.data(), &keySchedule_[rounds_ - 8 - 8 * i], IceKeyRot + 8);
    }
}

// N independent blocks, each round across all of them before the next.
// Decryption is the same walk over the subkeys in reverse order.
template <std::size_t N>
void TVLM_customice::Crypt(const std::uint8_t* in, std::uint8_t* out, bool decrypt) const
{
    std::uint32_t l[N], r[N];
    for (std::size_t j = 0; j < N; ++j) {
        l[j] = LoadBE32(in + 8 * j);
        r[j] = LoadBE32(in + 8 * j + 4);
    }
    // The halves take turns instead of being swapped, two rounds a pass, so rounds_ must be even.
    // Decrypting 16 rounds starts with subkeys 15 and 14.
    for (std::uint32_t i = 0; i < rounds_; i += 2) {
        const Subkey& k0 = keySchedule_[decrypt ? rounds_ - 1 - i : i];
        const Subkey& k1 = keySchedule_[decrypt ? rounds_ - 2 - i : i + 1];
        for (std::size_t j = 0; j < N; ++j)
            l[j] ^= IceF(r[j], k0);
        for (std::size_t j = 0; j < N; ++j)
            r[j] ^= IceF(l[j], k1);
    }
    // Storing r first puts the half changed last where decryption changes it first. The whole
    // group was loaded before this, so in and out may be the same buffer.
    for (std::size_t j = 0; j < N; ++j) {
        StoreBE32(out + 8 * j, r[j]);
        StoreBE32(out + 8 * j + 4, l[j]);
    }
}

void TVLM_customice::EncryptBlock(const std::uint8_t* in, std::uint8_t* out)
{
    CheckKeyed();
    Crypt<1>(in, out, false);
}

void TVLM_customice::DecryptBlock(const std::uint8_t* in, std::uint8_t* out)
{
    CheckKeyed();
    Crypt<1>(in, out, true);
}

void TVLM_customice::CryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, bool decrypt)
{
    // An empty call returns before the key check, so it needs no key.
    if (blocks == 0)
        return;
    CheckKeyed();
    vlm::interleave::InGroups<8, IceLanes>(
        in, out, blocks,
        [this, decrypt]<std::size_t N>(const std::uint8_t* i, std::uint8_t* o) { Crypt<N>(i, o, decrypt); });
}

void TVLM_customice::EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    CryptBlocks(in, out, blocks, false);
}

void TVLM_customice::DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    CryptBlocks(in, out, blocks, true);
}

void TVLM_customice::Wipe()
{
    SecureZero(keySchedule_.data(), sizeof keySchedule_);
    rounds_ = 0;
    TVLM_blockcipher64::Wipe();
}

// Level 1 reads only the first 8 bytes of the padded key, which matches the 64-bit maximum below.
void TVLM_ice::ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits) { SetIceKey(key, keyBits, 1); }

std::uint32_t TVLM_ice::QueryId() { return VLM_ID_ICE; }
std::string TVLM_ice::QueryAlgorithm() { return "Ice"; }
std::uint32_t TVLM_ice::QueryMaxKeySize() { return 64; }

bool TVLM_ice::RunSelfTest()
{
    // clang-format off
    static constexpr vlm::selftest::KnownAnswer<8> vectors[] = {
        {{0xde, 0xad, 0xbe, 0xef, 0x01, 0x23, 0x45, 0x67}, 64,
         {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10},
         {0x7d, 0x6e, 0xf1, 0xef, 0x30, 0xd4, 0x7a, 0x96}}};
    // clang-format on
    return vlm::selftest::RunKnownAnswers<TVLM_ice>(vectors);
}
