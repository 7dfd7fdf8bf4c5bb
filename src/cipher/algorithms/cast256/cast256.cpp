/*
 * Encrypts and decrypts 16-byte blocks with twelve sets of subkeys, four rotations and four masks
 * each, which ScheduleKey derives from the key. Single-block calls go straight to Crypt with one
 * lane; multi-block calls pass through CryptBlocks, which runs several lanes together. Both
 * directions share the same code and differ only in the order in which the subkey sets are taken.
 * The public operations check for a key before they touch the subkeys, and Wipe overwrites those
 * with 0xFF bytes.
 */
#include "cipher/algorithms/cast256/cast256.h"

#include <cstddef>
#include <cstring>

#include "cipher/algorithms/common/cast.h"
#include "cipher/algorithms/common/interleave.h"
#include "cipher/algorithms/common/knownanswer.h"
#include "cipher/endian.h"
#include "cipher/ids.h"

using vlm::cast::F1;
using vlm::cast::F2;
using vlm::cast::F3;

namespace {

using Quad = TVLM_cast256::QuadKeys;

// Q and its inverse QBAR of RFC 2612 on N independent blocks, whose words
// a, b, c, d are w[0..3][j]. The round functions use S1 to S4, which RFC 2612
// shares with CAST-128.
template <std::size_t N>
using Lanes = std::uint32_t[4][N];

// Each step feeds on the word the step before has just changed, so the four loops cannot be merged
// across words or reordered. Within one loop the lanes do not depend on each other.
template <std::size_t N>
inline void Forward(Lanes<N>& w, const Quad& km, const Quad& kr)
{
    for (std::size_t j = 0; j < N; ++j)
        w[2][j] ^= F1(w[3][j], km[0], kr[0]);
    for (std::size_t j = 0; j < N; ++j)
        w[1][j] ^= F2(w[2][j], km[1], kr[1]);
    for (std::size_t j = 0; j < N; ++j)
        w[0][j] ^= F3(w[1][j], km[2], kr[2]);
    for (std::size_t j = 0; j < N; ++j)
        w[3][j] ^= F1(w[0][j], km[3], kr[3]);
}

// The steps of Forward in opposite order with the same keys. Each step XORs in a value computed
// from a word it leaves alone, so repeating it cancels it: Reverse undoes Forward, and Forward
// undoes Reverse.
template <std::size_t N>
inline void Reverse(Lanes<N>& w, const Quad& km, const Quad& kr)
{
    for (std::size_t j = 0; j < N; ++j)
        w[3][j] ^= F1(w[0][j], km[3], kr[3]);
    for (std::size_t j = 0; j < N; ++j)
        w[0][j] ^= F3(w[1][j], km[2], kr[2]);
    for (std::size_t j = 0; j < N; ++j)
        w[1][j] ^= F2(w[2][j], km[1], kr[1]);
    for (std::size_t j = 0; j < N; ++j)
        w[2][j] ^= F1(w[3][j], km[0], kr[0]);
}

// Six forward quad-rounds, then six reverse ones; decryption takes the
// quad-round keys in the opposite order.
template <std::size_t N>
inline void Crypt(const std::uint8_t* in, std::uint8_t* out, const Quad* km, const Quad* kr, bool decrypt)
{
    // All N blocks are loaded before the first store, which is what lets in and out be the same
    // buffer. Word i of block j starts at byte 16 * j + 4 * i, so word 3 of block 2 is at byte 44.
    Lanes<N> w;
    for (std::size_t j = 0; j < N; ++j)
#pragma GCC unroll 4
        for (std::size_t i = 0; i < 4; ++i)
            w[i][j] = LoadBE32(in + 16 * j + 4 * i);
#pragma GCC unroll 12
    for (unsigned q = 0; q < 12; ++q) {
        // Encryption ends with Reverse on set 11; decryption starts with Forward on set 11, which
        // cancels it, and so on down to set 0. That is why the test on q below needs no case for
        // the direction.
        const unsigned k = decrypt ? 11 - q : q;
        if (q < 6)
            Forward<N>(w, km[k], kr[k]);
        else
            Reverse<N>(w, km[k], kr[k]);
    }
    for (std::size_t j = 0; j < N; ++j)
#pragma GCC unroll 4
        for (std::size_t i = 0; i < 4; ++i)
            StoreBE32(out + 16 * j + 4 * i, w[i][j]);
}

// Blocks in flight in the portable multi-block operations. In WebAssembly,
// with the loop over the lanes kept (sources.cmake), three overlap best.
#ifdef __EMSCRIPTEN__
constexpr std::size_t Cast256Lanes = 3;
#else
constexpr std::size_t Cast256Lanes = 4;
#endif

void CryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, const Quad* km, const Quad* kr,
                 bool decrypt)
{
    // With four lanes, ten blocks run as two groups of four and then two single blocks.
    vlm::interleave::InGroups<16, Cast256Lanes>(
        in, out, blocks,
        [=]<std::size_t N>(const std::uint8_t* i, std::uint8_t* o) { Crypt<N>(i, o, km, kr, decrypt); });
}

} // namespace

// Puts the subkeys into their unkeyed pattern from the start, as the accessors promise.
TVLM_cast256::TVLM_cast256(TComponent* owner) : TVLM_blockcipher128(owner) { EraseKey(); }

std::uint32_t TVLM_cast256::QueryId() { return VLM_ID_CAST256; }
std::string TVLM_cast256::QueryAlgorithm() { return "Cast256"; }
std::uint32_t TVLM_cast256::QueryMaxKeySize() { return 256; }

void TVLM_cast256::EraseKey()
{
    // A real rotation subkey is at most 31, so this pattern cannot be mistaken for a scheduled
    // key.
    SecureFill(rotationKeys_.data(), sizeof rotationKeys_, 0xFF);
    SecureFill(maskingKeys_.data(), sizeof maskingKeys_, 0xFF);
}

void TVLM_cast256::Wipe()
{
    EraseKey();
    TVLM_blockcipher128::Wipe();
}

void TVLM_cast256::ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits)
{
    // Only whole bytes count; the key is padded with zero bytes to 256 bits.
    SecureArray<std::uint8_t, 32> padded;
    // Must come before the copy, which fills only the front: a 128-bit key leaves bytes 16 to 31
    // zero. keyBits may not exceed 256, or the copy would run past the buffer.
    padded.fill(0);
    std::memcpy(padded.data(), key, keyBits / 8);
    SecureArray<std::uint32_t, 8> k; // A to H
    for (unsigned i = 0; i < 8; ++i)
        k[i] = LoadBE32(padded.data() + 4 * i);

    // Tm and Tr run on across all 24 octaves.
    std::uint32_t cm = 0x5A827999;
    // Steps by 17 modulo 32, giving 19, 4, 21, 6 and so on. Both counters live outside the lambda
    // and are captured by reference, so each octave continues where the last one stopped; cm
    // simply wraps at 32 bits.
    std::uint32_t cr = 19;
    auto octave = [&] {
        // These constants are the same for every key.
        std::uint32_t tm[8], tr[8];
        for (unsigned j = 0; j < 8; ++j) {
            tm[j] = cm;
            cm += 0x6ED9EBA1;
            tr[j] = cr;
            cr = (cr + 17) % 32;
        }
        // Runs from G down to A and then H, each word altered by its neighbour's newest value, so
        // the order is part of the result.
        k[6] ^= F1(k[7], tm[0], tr[0]);
        k[5] ^= F2(k[6], tm[1], tr[1]);
        k[4] ^= F3(k[5], tm[2], tr[2]);
        k[3] ^= F1(k[4], tm[3], tr[3]);
        k[2] ^= F2(k[3], tm[4], tr[4]);
        k[1] ^= F3(k[2], tm[5], tr[5]);
        k[0] ^= F1(k[1], tm[6], tr[6]);
        k[7] ^= F2(k[0], tm[7], tr[7]);
    };
    for (unsigned i = 0; i < 12; ++i) {
        // Two octaves per set, 24 for the twelve sets; the state between the two is never used as
        // a subkey.
        octave();
        octave();
        // Rotations come from A, C, E and G, cut to their low five bits; masks come whole from H,
        // F, D and B, in that descending order.
        rotationKeys_[i] = {k[0] % 32, k[2] % 32, k[4] % 32, k[6] % 32};
        maskingKeys_[i] = {k[7], k[5], k[3], k[1]};
    }
}

void TVLM_cast256::EncryptBlock(const std::uint8_t* in, std::uint8_t* out)
{
    CheckKeyed();
    Crypt<1>(in, out, maskingKeys_.data(), rotationKeys_.data(), false);
}

void TVLM_cast256::DecryptBlock(const std::uint8_t* in, std::uint8_t* out)
{
    CheckKeyed();
    Crypt<1>(in, out, maskingKeys_.data(), rotationKeys_.data(), true);
}

void TVLM_cast256::EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    // Returns before the key check, so an empty request is accepted even without a key.
    if (blocks == 0)
        return;
    CheckKeyed();
    CryptBlocks(in, out, blocks, maskingKeys_.data(), rotationKeys_.data(), false);
}

void TVLM_cast256::DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    if (blocks == 0)
        return;
    CheckKeyed();
    CryptBlocks(in, out, blocks, maskingKeys_.data(), rotationKeys_.data(), true);
}

// Checks the single-block operations in both directions, decrypting in place. Shorter keys leave
// the rest of the 32-byte key field zero.
bool TVLM_cast256::RunSelfTest()
{
    // RFC 2612's test keys of 128, 192 and 256 bits.
    // clang-format off
    static constexpr vlm::selftest::KnownAnswer<16> vectors[] = {
        {{0x23, 0x42, 0xBB, 0x9E, 0xFA, 0x38, 0x54, 0x2C, 0x0A, 0xF7, 0x56, 0x47, 0xF2, 0x9F, 0x61, 0x5D},
         128,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0x9B, 0x28, 0x07},
         {0x96, 0x3A, 0x8A, 0x50, 0xCE, 0xB5, 0x4D, 0x08, 0xE0, 0xDE, 0xE0, 0xF1, 0xD0, 0x41, 0x3D, 0xCF}},
        {{0x23, 0x42, 0xBB, 0x9E, 0xFA, 0x38, 0x54, 0x2C, 0xBE, 0xD0, 0xAC, 0x83,
          0x94, 0x0A, 0xC2, 0x98, 0xBA, 0xC7, 0x7A, 0x77, 0x17, 0x94, 0x28, 0x63},
         192,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0x35, 0x6B, 0x0F},
         {0xB2, 0x56, 0x83, 0xCD, 0x91, 0x88, 0xDB, 0x93, 0x07, 0xF8, 0xA1, 0x23, 0x6B, 0x53, 0xDE, 0x86}},
        {{0x23, 0x42, 0xBB, 0x9E, 0xFA, 0x38, 0x54, 0x2C, 0xBE, 0xD0, 0xAC, 0x83, 0x94, 0x0A, 0xC2, 0x98,
          0x8D, 0x7C, 0x47, 0xCE, 0x26, 0x49, 0x08, 0x46, 0x1C, 0xC1, 0xB5, 0x13, 0x7A, 0xE6, 0xB6, 0x04},
         256,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xB2, 0xE9, 0xD8, 0x05},
         {0xAA, 0xB3, 0x48, 0x85, 0x5C, 0xAC, 0x0D, 0xC7, 0xBD, 0xF2, 0xFA, 0x02, 0x75, 0x7A, 0x21, 0x54}},
    };
    // clang-format on
    return vlm::selftest::RunKnownAnswers<TVLM_cast256>(vectors);
}
