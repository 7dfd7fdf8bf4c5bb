/*
 * Tests the CAST-256 class against known-answer vectors and against Botan on random input, and
 * checks its identity and unkeyed state. Each random trial gives both ciphers the same key, ours
 * by its size in bits and Botan's already padded, then compares one block and decrypts it in
 * place. The random data follows from fixed seeds, so failures repeat. Setup must come before
 * block operations, which have to throw on a new or wiped object.
 */
#include <gtest/gtest.h>

#include <botan/block_cipher.h>

#include <algorithm>
#include <array>
#include <random>

#include "cast256.h"
#include "ids.h"
#include "vectors.h"

using vlmtest::Bytes;
using vlmtest::ToHex;

namespace {

Bytes RandomBytes(std::mt19937& rng, std::size_t n)
{
    Bytes b(n);
    for (auto& x : b)
        x = std::uint8_t(rng());
    return b;
}

// The keys are arrays of four-word groups, so the check goes through two levels and covers
// rotation and masking keys alike, along with the keyed flag.
bool IsWiped(const TVLM_cast256& c)
{
    auto allOnes = [](const auto& keys) {
        return std::all_of(keys.begin(), keys.end(), [](const TVLM_cast256::QuadKeys& q) {
            return std::all_of(q.begin(), q.end(), [](std::uint32_t w) { return w == 0xFFFFFFFF; });
        });
    };
    return !c.IsKeyed && allOnes(c.RotationKeys) && allOnes(c.MaskingKeys);
}

// Random keys and blocks against Botan, with our key as RFC 2612 reads it:
// whole bytes only, zero-padded. Botan takes 4 to 32 bytes in steps of 4 and
// pads to 32 bytes itself. Decryption in place must restore each block.
void ExpectSameAsBotan(std::uint32_t keyBits, int count, std::uint32_t seed)
{
    SCOPED_TRACE("keyBits " + std::to_string(keyBits));
    std::mt19937 rng(seed);
    auto botan = Botan::BlockCipher::create_or_throw("CAST-256");
    TVLM_cast256 ours;
    for (int n = 0; n < count; ++n) {
        const Bytes key = RandomBytes(rng, (keyBits + 7) / 8);
        Bytes botanKey(key.begin(), key.begin() + keyBits / 8);
        // Rounds up to a multiple of 4 bytes, with 4 as the least: 200 bits are 25 bytes and
        // become 28, while 4 bits leave no whole byte and become four zeros.
        botanKey.resize(std::max<std::size_t>(4, (botanKey.size() + 3) / 4 * 4), 0);
        ours.Setup(key.data(), keyBits);
        botan->set_key(botanKey);

        const Bytes plain = RandomBytes(rng, 16);
        Bytes expected(16), got(16);
        botan->encrypt(plain.data(), expected.data());
        ours.EncryptBlock(plain.data(), got.data());
        ASSERT_EQ(ToHex(got), ToHex(expected)) << "key " << ToHex(key) << " plain " << ToHex(plain);
        ours.DecryptBlock(got.data(), got.data());
        ASSERT_EQ(ToHex(got), ToHex(plain)) << "key " << ToHex(key);
    }
}

} // namespace

TEST(Cast256, IdentityOfTheClass)
{
    const TVLM_cipherclass& c = CipherClassOf<TVLM_cast256>();
    EXPECT_EQ(c.QueryId(), VLM_ID_CAST256);
    // The literal is checked besides the constant, so that renumbering the constant fails here.
    EXPECT_EQ(c.QueryId(), 15u);
    EXPECT_EQ(c.QueryAlgorithm(), "Cast256");
    EXPECT_EQ(c.QueryMaxKeySize(), 256u);
    EXPECT_EQ(c.QueryBlockSize(), 128u);
    EXPECT_TRUE(c.RunSelfTest());
}

TEST(Cast256, KnownAnswerVectorsBothDirections)
{
    const auto vectors = vlmtest::LoadVectors("cast256.vec");
    // With no vectors the loop below would pass without checking anything.
    ASSERT_FALSE(vectors.empty());
    TVLM_cast256 cast;
    for (const auto& v : vectors) {
        SCOPED_TRACE("cast256.vec line " + std::to_string(v.line));
        const Bytes& in = v["In"];
        const Bytes& out = v["Out"];
        ASSERT_EQ(in.size() % 16, 0u);
        cast.Setup(v["Key"].data(), std::uint32_t(v["Key"].size() * 8));
        Bytes enc(in.size()), dec(out);
        for (std::size_t i = 0; i < in.size(); i += 16) {
            cast.EncryptBlock(&in[i], &enc[i]);
            cast.DecryptBlock(&dec[i], &dec[i]);
        }
        EXPECT_EQ(ToHex(enc), ToHex(out));
        EXPECT_EQ(ToHex(dec), ToHex(in));
    }
}

// The standard sizes, other whole-byte sizes, sizes with a dropped half
// byte and tiny keys all act as their whole bytes padded to 256 bits.
TEST(Cast256, MatchesBotanAtStandardAndPaddedKeySizes)
{
    for (std::uint32_t bits : {128u, 192u, 256u})
        ExpectSameAsBotan(bits, 400, bits);
    // 100, 132 and 252 bits end in a half byte: 132 bits draw 17 bytes, but only 16 reach Botan.
    // Adding 1000 keeps these seeds apart from those above.
    for (std::uint32_t bits : {4u, 8u, 40u, 100u, 132u, 160u, 200u, 224u, 252u})
        ExpectSameAsBotan(bits, 50, 1000 + bits);
}

TEST(Cast256, NewAndWipedObjectsHoldTheWipeValueAndRefuseBlocks)
{
    TVLM_cast256 cast;
    EXPECT_TRUE(IsWiped(cast));
    const std::array<std::uint8_t, 32> key{};
    std::array<std::uint8_t, 16> in{}, out;
    for (int state = 0; state < 2; ++state) {
        SCOPED_TRACE(state == 0 ? "new" : "wiped");
        out.fill(0x5A);
        // Both directions must refuse and leave the 0x5A marker in place; ADD_FAILURE does not
        // stop the test, so the second is tried even if the first fails.
        for (auto op : {&TVLM_cast256::EncryptBlock, &TVLM_cast256::DecryptBlock}) {
            try {
                (cast.*op)(in.data(), out.data());
                ADD_FAILURE() << "no exception";
            } catch (const EVLM_blockcipher& e) {
                EXPECT_STREQ(e.what(), "Cipher not initialized");
            }
        }
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0x5A; }));
        // Keying in between shows that Wipe really resets the object, and prepares the wiped state
        // for the second pass.
        cast.Setup(key.data(), 256);
        EXPECT_FALSE(IsWiped(cast));
        cast.Wipe();
        EXPECT_TRUE(IsWiped(cast));
    }
}
