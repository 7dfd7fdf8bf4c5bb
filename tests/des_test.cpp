/*
 * Checks DES in three ways: against a vector file, against Botan on random input, and against
 * subkey words worked out from the standard's bit strings. The remaining tests cover what the
 * class reports about itself, which key sizes it refuses, what wiping leaves behind and how a pass
 * phrase becomes a key. Setup has to precede the block calls, since an object without a key throws
 * instead of producing output. Random keys and blocks come from generators with fixed seeds, so a
 * failing case comes back on the next run.
 */
#include <gtest/gtest.h>

#include <botan/block_cipher.h>
#include <botan/hash.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "des.h"
#include "ids.h"
#include "md5.h"
#include "vectors.h"

using vlmtest::Bytes;
using vlmtest::ToHex;

namespace {

using Block = std::array<std::uint8_t, 8>;

// Keeps the low 8 bits of each draw, so one block uses up eight draws; an extra call in a test
// shifts the keys and blocks that follow it.
Block RandomBlock(std::mt19937& rng)
{
    Block b;
    for (auto& x : b)
        x = std::uint8_t(rng());
    return b;
}

bool ScheduleIsZero(const TVLM_des& des)
{
    return std::all_of(des.KeySchedule.begin(), des.KeySchedule.end(), [](std::uint32_t w) { return w == 0; });
}

// Both words of one round's subkey in the documented layout, built straight
// from the standard's 48 subkey bits ("bit 1" first).
std::array<std::uint32_t, 2> SubkeyWords(const std::string& bits)
{
    // Packs six bits with the first as the least significant. K1 begins 000110, so positions 3 and
    // 4 are set and group 0 is 8 + 16 = 24.
    auto group = [&](int g) {
        std::uint32_t v = 0;
        for (int i = 0; i < 6; ++i)
            v |= std::uint32_t(bits[6 * g + i] - '0') << i;
        return v;
    };
    // Groups 0, 2, 4 and 6 get a byte each, and the shift by 2 leaves the two low bits of each
    // byte clear. Group 0 of K1, 24, becomes 0x60 in the lowest byte.
    const std::uint32_t even = (group(0) | group(2) << 8 | group(4) << 16 | group(6) << 24) << 2;
    const std::uint32_t odd = (group(1) | group(3) << 8 | group(5) << 16 | group(7) << 24) << 2;
    // The odd groups are also rotated left by 4, so the top four bits wrap round to the bottom. In
    // K1, groups 1 and 7 are 3 and 19, giving bytes 0x0C and 0x4C before the rotation and a lowest
    // byte of 0xC4 after it.
    return {even, (odd << 4) | (odd >> 28)};
}

} // namespace

TEST(Des, KnownAnswerVectorsBothDirections)
{
    const auto vectors = vlmtest::LoadVectors("des.vec");
    // An empty list would skip the loop and pass with nothing checked.
    ASSERT_FALSE(vectors.empty());
    TVLM_des des;
    for (const auto& v : vectors) {
        SCOPED_TRACE("des.vec line " + std::to_string(v.line));
        const Bytes& in = v["In"];
        const Bytes& out = v["Out"];
        ASSERT_EQ(v["Key"].size(), 8u);
        // The loop below hands over 8 bytes at a time, so a partial block at the end would be read
        // past its buffer.
        ASSERT_EQ(in.size() % 8, 0u);
        des.Setup(v["Key"].data(), 64);
        Bytes enc(in.size()), dec(in.size());
        for (std::size_t i = 0; i < in.size(); i += 8) {
            des.EncryptBlock(&in[i], &enc[i]);
            // Decryption starts from the recorded ciphertext, not from enc, so an error in one
            // direction cannot cancel out in the other.
            des.DecryptBlock(&out[i], &dec[i]);
        }
        EXPECT_EQ(ToHex(enc), ToHex(out));
        EXPECT_EQ(ToHex(dec), ToHex(in));
    }
}

// Against Botan on seeded random keys and blocks, in place and not.
TEST(Des, MatchesBotanOnRandomKeysAndBlocks)
{
    auto botan = Botan::BlockCipher::create_or_throw("DES");
    std::mt19937 rng(23);
    TVLM_des des;
    for (int n = 0; n < 500; ++n) {
        const Block key = RandomBlock(rng);
        const Block plain = RandomBlock(rng);
        des.Setup(key.data(), 64);
        botan->set_key(key.data(), key.size());

        Block expected, ours, back;
        botan->encrypt(plain.data(), expected.data());
        des.EncryptBlock(plain.data(), ours.data());
        ASSERT_EQ(ToHex(ours.data(), 8), ToHex(expected.data(), 8)) << "key " << ToHex(key.data(), 8);

        des.DecryptBlock(ours.data(), ours.data());
        ASSERT_EQ(ours, plain);
        // Decrypting the random block directly compares the two on input that our own encryption
        // did not produce.
        botan->decrypt(plain.data(), expected.data());
        des.DecryptBlock(plain.data(), back.data());
        ASSERT_EQ(back, expected);
    }
}

// A short key acts as its whole bytes followed by zero bytes; a trailing half
// byte is dropped. The key buffer always holds 8 random bytes, so bytes past
// the size must have no influence.
TEST(Des, ShortKeysMatchBotanWithZeroPaddedKey)
{
    auto botan = Botan::BlockCipher::create_or_throw("DES");
    std::mt19937 rng(4);
    TVLM_des des;
    for (std::uint32_t keyBits = 4; keyBits <= 64; keyBits += 4) {
        SCOPED_TRACE(keyBits);
        for (int n = 0; n < 20; ++n) {
            const Block key = RandomBlock(rng);
            Block padded{};
            // Integer division drops the half byte: 12 bits copy one byte, 4 bits copy none.
            std::copy_n(key.begin(), keyBits / 8, padded.begin());
            des.Setup(key.data(), keyBits);
            botan->set_key(padded.data(), padded.size());
            const Block plain = RandomBlock(rng);
            Block ours, expected;
            des.EncryptBlock(plain.data(), ours.data());
            botan->encrypt(plain.data(), expected.data());
            ASSERT_EQ(ours, expected);
        }
    }
}

TEST(Des, ParityBitsAreIgnored)
{
    std::mt19937 rng(46);
    const Block key = RandomBlock(rng);
    const Block plain = RandomBlock(rng);
    TVLM_des des;
    des.Setup(key.data(), 64);
    Block reference;
    des.EncryptBlock(plain.data(), reference.data());
    for (int i = 0; i < 8; ++i) {
        Block flipped = key, out;
        // The lowest bit of a key byte is its parity bit, which the DES key schedule leaves out.
        flipped[i] ^= 1;
        des.Setup(flipped.data(), 64);
        des.EncryptBlock(plain.data(), out.data());
        EXPECT_EQ(out, reference) << "byte " << i;
    }
}

// The classic worked example's K1 and K16 land in the documented word layout.
TEST(Des, KeyScheduleLayout)
{
    const Bytes key = vlmtest::FromHex("133457799bbcdff1");
    TVLM_des des;
    des.Setup(key.data(), 64);
    const auto k1 = SubkeyWords("000110110000001011101111111111000111000001110010");
    const auto k16 = SubkeyWords("110010110011110110001011000011100001011111110101");
    // A round takes two words, so round 1 sits at 0 and 1, and round 16 at 2 * 15 = 30 and 31.
    EXPECT_EQ(des.KeySchedule[0], k1[0]);
    EXPECT_EQ(des.KeySchedule[1], k1[1]);
    EXPECT_EQ(des.KeySchedule[30], k16[0]);
    EXPECT_EQ(des.KeySchedule[31], k16[1]);
}

TEST(Des, SelfTestAndIdentity)
{
    const TVLM_cipherclass& c = CipherClassOf<TVLM_des>();
    EXPECT_TRUE(c.RunSelfTest());
    EXPECT_EQ(c.QueryId(), VLM_ID_DES);
    // The literal pins the number itself; the line above would still hold if the constant and the
    // class changed together.
    EXPECT_EQ(c.QueryId(), 23u);
    EXPECT_EQ(c.QueryAlgorithm(), "DES");
    EXPECT_EQ(c.QueryMaxKeySize(), 64u);
    EXPECT_EQ(c.QueryBlockSize(), 64u);

    auto obj = c.Create();
    EXPECT_EQ(obj->Id(), 23);
    EXPECT_EQ(obj->Algorithm(), "DES");
    EXPECT_EQ(obj->MaxKeySize(), 64);
    EXPECT_EQ(static_cast<TVLM_des&>(*obj).BlockSize(), 64);
}

TEST(Des, KeySizesOutsideTheRuleAreRefused)
{
    const std::uint8_t key[16] = {};
    TVLM_des des;
    // 0 is no key at all, 6 and 63 are not multiples of 4, and 68 and 128 are multiples but exceed
    // the 64-bit maximum.
    for (std::uint32_t keyBits : {0u, 6u, 63u, 68u, 128u}) {
        SCOPED_TRACE(keyBits);
        try {
            des.Setup(key, keyBits);
            ADD_FAILURE() << "accepted";
        } catch (const EVLM_cipher& e) {
            EXPECT_STREQ(e.what(), "Invalid key size");
        }
        EXPECT_FALSE(des.IsKeyed);
    }
}

TEST(Des, UnkeyedAndWipedObjectsRefuseBlocks)
{
    const std::uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    TVLM_des fresh, wiped;
    EXPECT_TRUE(ScheduleIsZero(fresh));

    wiped.Setup(key, 64);
    // Without this, the zero check after Wipe would also pass if Setup had stored nothing.
    EXPECT_FALSE(ScheduleIsZero(wiped));
    wiped.Wipe();
    EXPECT_TRUE(ScheduleIsZero(wiped));

    for (TVLM_des* des : {&fresh, &wiped}) {
        std::uint8_t in[8] = {}, out[8];
        // The known fill lets the loop over out show that a refused call wrote nothing.
        std::memset(out, 0xA5, sizeof out);
        for (auto op : {&TVLM_des::EncryptBlock, &TVLM_des::DecryptBlock}) {
            try {
                (des->*op)(in, out);
                ADD_FAILURE() << "no exception";
            } catch (const EVLM_blockcipher& e) {
                EXPECT_STREQ(e.what(), "Cipher not initialized");
            }
            for (std::uint8_t b : out)
                EXPECT_EQ(b, 0xA5);
        }
    }
}

// Pass-phrase keying takes the first 8 bytes of the MD5 digest; the initial
// vector is then DES of a zero block under that key.
TEST(Des, PassphraseKeyIsFirstHalfOfMd5)
{
    const std::string passphrase = "correct horse";
    const auto digest = Botan::HashFunction::create_or_throw("MD5")->process(passphrase);
    auto botan = Botan::BlockCipher::create_or_throw("DES");
    botan->set_key(digest.data(), 8);
    // The zero block is encrypted in place, so expected ends up as the initial vector to compare
    // with.
    Block expected{}, iv;
    botan->encrypt(expected.data(), expected.data());

    TVLM_des des;
    des.SetupFromPassphrase(passphrase, HashClassOf<TVLM_md5>());
    des.ReadChain(iv.data());
    EXPECT_EQ(iv, expected);
}
