/*
 * Encrypts and decrypts 128-bit blocks with the CAST-256 cipher, one block per call. ScheduleKey
 * expands a key into twelve sets of four masking and four rotation subkeys, and the block
 * functions then only read those two tables. Both directions run six Forward steps followed by six
 * Reverse steps and differ only in the order in which they take the subkey sets. A key therefore
 * has to be scheduled before a block is processed, and EraseKey puts the tables back to their
 * unkeyed filler.
 */
#include "cipher/algorithms/cast256.h"

#include <cstring>

#include "cipher/algorithms/cast_common.h"
#include "cipher/algorithms/knownanswer.h"
#include "cipher/endian.h"
#include "cipher/ids.h"

using vlm_cast::F1;
using vlm_cast::F2;
using vlm_cast::F3;

namespace {

using Quad = TVLM_cast256::QuadKeys;

// Q and its inverse QBAR of RFC 2612, on the block words a, b, c, d. The
// round functions use S1 to S4, which RFC 2612 shares with CAST-128.
inline void Forward(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, const Quad& km,
                    const Quad& kr)
{
    // Each line feeds the word just changed into the next one, so the order c, b, a, d is part of
    // the cipher. The d used here is still the old value; it changes only in the last line.
    c ^= F1(d, km[0], kr[0]);
    b ^= F2(c, km[1], kr[1]);
    a ^= F3(b, km[2], kr[2]);
    d ^= F1(a, km[3], kr[3]);
}

// Undoes Forward when given the same subkeys: the XORs run last to first, so each round function
// sees the same input word as before and its output cancels.
inline void Reverse(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, const Quad& km,
                    const Quad& kr)
{
    d ^= F1(a, km[3], kr[3]);
    a ^= F3(b, km[2], kr[2]);
    b ^= F2(c, km[1], kr[1]);
    c ^= F1(d, km[0], kr[0]);
}

} // namespace

// Starts with the same 0xFF filler that Wipe leaves behind, so a new object and a wiped one hold
// the same subkey tables.
TVLM_cast256::TVLM_cast256(TComponent* owner) : TVLM_blockcipher128(owner) { EraseKey(); }

std::uint32_t TVLM_cast256::QueryId() { return VLM_ID_CAST256; }
std::string TVLM_cast256::QueryAlgorithm() { return "Cast256"; }
std::uint32_t TVLM_cast256::QueryMaxKeySize() { return 256; }

void TVLM_cast256::EraseKey()
{
    // Filler of 0xFF bytes cannot pass for a real schedule, whose rotation subkeys all lie in
    // 0-31.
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
    padded.fill(0);
    // keyBits must not exceed 256, because padded holds 32 bytes and the length is not checked
    // here. A 128-bit key fills k[0] to k[3] and leaves k[4] to k[7] zero.
    std::memcpy(padded.data(), key, keyBits / 8);
    SecureArray<std::uint32_t, 8> k; // A to H
    for (unsigned i = 0; i < 8; ++i)
        k[i] = LoadBE32(padded.data() + 4 * i);

    // Tm and Tr run on across all 24 octaves.
    std::uint32_t cm = 0x5A827999;
    std::uint32_t cr = 19;
    auto octave = [&] {
        std::uint32_t tm[8], tr[8];
        for (unsigned j = 0; j < 8; ++j) {
            // The mask constant wraps modulo 2^32: 0x5A827999, 0xC95C653A, 0x383650DB and so on.
            // The rotation constant runs 19, 4, 21, 6, and moves on by 8 per octave, so its
            // sequence repeats after four octaves.
            tm[j] = cm;
            cm += 0x6ED9EBA1;
            tr[j] = cr;
            cr = (cr + 17) % 32;
        }
        // Every line depends on the word updated just above it, and the last one closes the ring
        // by feeding the new k[0] into k[7].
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
        octave();
        octave();
        // Two octaves pass before each set is taken. Rotations use the low five bits of the even
        // words, and masks use the odd words from k[7] down to k[1]; swapping either order would
        // give a different cipher.
        rotationKeys_[i] = {k[0] % 32, k[2] % 32, k[4] % 32, k[6] % 32};
        maskingKeys_[i] = {k[7], k[5], k[3], k[1]};
    }
}

void TVLM_cast256::EncryptBlock(const std::uint8_t* in, std::uint8_t* out)
{
    CheckKeyed();
    const auto& km = maskingKeys_;
    const auto& kr = rotationKeys_;
    // The whole block is read before any of it is stored, so in and out may be the same buffer.
    std::uint32_t a = LoadBE32(in), b = LoadBE32(in + 4), c = LoadBE32(in + 8), d = LoadBE32(in + 12);
    Forward(a, b, c, d, km[0], kr[0]);
    Forward(a, b, c, d, km[1], kr[1]);
    Forward(a, b, c, d, km[2], kr[2]);
    Forward(a, b, c, d, km[3], kr[3]);
    Forward(a, b, c, d, km[4], kr[4]);
    Forward(a, b, c, d, km[5], kr[5]);
    Reverse(a, b, c, d, km[6], kr[6]);
    Reverse(a, b, c, d, km[7], kr[7]);
    Reverse(a, b, c, d, km[8], kr[8]);
    Reverse(a, b, c, d, km[9], kr[9]);
    Reverse(a, b, c, d, km[10], kr[10]);
    Reverse(a, b, c, d, km[11], kr[11]);
    StoreBE32(out, a);
    StoreBE32(out + 4, b);
    StoreBE32(out + 8, c);
    StoreBE32(out + 12, d);
}

void TVLM_cast256::DecryptBlock(const std::uint8_t* in, std::uint8_t* out)
{
    CheckKeyed();
    const auto& km = maskingKeys_;
    const auto& kr = rotationKeys_;
    std::uint32_t a = LoadBE32(in), b = LoadBE32(in + 4), c = LoadBE32(in + 8), d = LoadBE32(in + 12);
    // Encryption ended with Reverse on set 11, so Forward on set 11 is what undoes it first. The
    // same pairing holds down to Reverse on set 0, which cancels the first encryption step.
    Forward(a, b, c, d, km[11], kr[11]);
    Forward(a, b, c, d, km[10], kr[10]);
    Forward(a, b, c, d, km[9], kr[9]);
    Forward(a, b, c, d, km[8], kr[8]);
    Forward(a, b, c, d, km[7], kr[7]);
    Forward(a, b, c, d, km[6], kr[6]);
    Reverse(a, b, c, d, km[5], kr[5]);
    Reverse(a, b, c, d, km[4], kr[4]);
    Reverse(a, b, c, d, km[3], kr[3]);
    Reverse(a, b, c, d, km[2], kr[2]);
    Reverse(a, b, c, d, km[1], kr[1]);
    Reverse(a, b, c, d, km[0], kr[0]);
    StoreBE32(out, a);
    StoreBE32(out + 4, b);
    StoreBE32(out + 8, c);
    StoreBE32(out + 12, d);
}

// The shorter keys also exercise the zero padding: 128 bits leave four key words zero and 192 bits
// leave two, while 256 bits fill all eight.
bool TVLM_cast256::RunSelfTest()
{
    // RFC 2612's test keys of 128, 192 and 256 bits.
    // clang-format off
    static constexpr vlm_selftest::KnownAnswer<16> vectors[] = {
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
    return vlm_selftest::RunKnownAnswers<TVLM_cast256>(vectors);
}
