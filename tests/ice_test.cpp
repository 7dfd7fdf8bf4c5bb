/*
 * Checks ICE against published vectors at three levels, then tests the 64-bit cipher TVLM_ice for
 * its key rules, round trips, wiping and pass-phrase keying. The other levels come from a small
 * template that passes its level to the shared key setup, so the block code under test is the
 * same. Objects are keyed with Setup before they process blocks; those without a key must throw
 * and leave the output alone. Several tests compare key schedules directly, which catches a keying
 * difference before any block is encrypted.
 */
#include <gtest/gtest.h>

#include <botan/hash.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "ice.h"
#include "ids.h"
#include "md5.h"
#include "vectors.h"

using vlmtest::Bytes;
using vlmtest::FromHex;
using vlmtest::ToHex;

namespace {

// ICE at another level, for the published thin-ICE and ICE-2 vectors.
template <std::uint32_t Level>
class IceAtLevel final : public TVLM_customice {
public:
    using TVLM_customice::TVLM_customice;
    // The static functions describe the class, and ClassType below ties objects to that
    // description.
    static std::uint32_t QueryId() { return 0; }
    static std::string QueryAlgorithm() { return "IceLevel"; }
    // Levels 0 and 1 both take 64-bit keys, hence the lower bound of 1; level 2 gives 64 * 2 = 128
    // bits.
    static std::uint32_t QueryMaxKeySize() { return 64 * std::max<std::uint32_t>(Level, 1); }
    static bool RunSelfTest() { return false; }
    const TVLM_cipherclass& ClassType() const override { return CipherClassOf<IceAtLevel>(); }

protected:
    // The level is fixed at compile time and reaches the key setup only here, which makes this
    // override the one difference in keying between the instances.
    void ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits) override { SetIceKey(key, keyBits, Level); }
};

// Encrypts one 8-byte block in place and returns it as hex, checking on the way that decryption
// restores the input. The key size follows from the text: 16 hex digits are 64 bits, 32 are 128.
// The plaintext has to be written in the lower-case form ToHex gives, or the comparison fails.
// That check is an EXPECT because the fatal ASSERT macros need a function returning void.
template <class Ice>
std::string Encrypt(const std::string& keyHex, const std::string& plainHex)
{
    const Bytes key = FromHex(keyHex);
    Bytes block = FromHex(plainHex);
    Ice ice;
    ice.Setup(key.data(), std::uint32_t(key.size() * 8));
    ice.EncryptBlock(block.data(), block.data());
    const std::string out = ToHex(block);
    ice.DecryptBlock(block.data(), block.data());
    EXPECT_EQ(ToHex(block), plainHex);
    return out;
}

// Looks through the whole schedule whatever Rounds says, so words left over beyond the rounds in
// use would be noticed too.
bool ScheduleIsZero(const TVLM_customice& ice)
{
    for (const auto& sk : ice.KeySchedule)
        for (std::uint32_t w : sk)
            if (w != 0)
                return false;
    return true;
}

} // namespace

TEST(Ice, PublishedVectorsForEachLevel)
{
    // The first two cases share key and plaintext, so only the level accounts for their different
    // results.
    EXPECT_EQ(Encrypt<IceAtLevel<0>>("deadbeef01234567", "fedcba9876543210"), "de240d83a00a9cc0");
    EXPECT_EQ(Encrypt<TVLM_ice>("deadbeef01234567", "fedcba9876543210"), "7d6ef1ef30d47a96");
    EXPECT_EQ(Encrypt<IceAtLevel<2>>("00112233445566778899aabbccddeeff", "fedcba9876543210"), "f94840d86972f21c");
}

TEST(Ice, RoundsPerLevel)
{
    // The round count depends on the level and not on the key bytes, so zeros will do; 16 bytes
    // are enough for the 128-bit key of level 2.
    const std::uint8_t key[16] = {};
    IceAtLevel<0> thin;
    thin.Setup(key, 64);
    EXPECT_EQ(thin.Rounds, 8u);
    TVLM_ice ice;
    ice.Setup(key, 64);
    EXPECT_EQ(ice.Rounds, 16u);
    IceAtLevel<2> ice2;
    ice2.Setup(key, 128);
    EXPECT_EQ(ice2.Rounds, 32u);
}

TEST(Ice, SelfTestAndIdentity)
{
    const TVLM_cipherclass& c = CipherClassOf<TVLM_ice>();
    EXPECT_TRUE(c.RunSelfTest());
    EXPECT_EQ(c.QueryId(), VLM_ID_ICE);
    EXPECT_EQ(c.QueryId(), 20u);
    EXPECT_EQ(c.QueryAlgorithm(), "Ice");
    EXPECT_EQ(c.QueryMaxKeySize(), 64u);
    EXPECT_EQ(c.QueryBlockSize(), 64u);

    TVLM_ice ice;
    EXPECT_EQ(ice.Id(), 20);
    EXPECT_EQ(ice.Algorithm(), "Ice");
    EXPECT_EQ(ice.MaxKeySize(), 64);
    EXPECT_EQ(ice.BlockSize(), 64);
}

// A short key acts as its whole bytes followed by zero bytes; a trailing half
// byte is dropped. The key buffer always holds 8 random bytes, so bytes past
// the size must have no influence.
TEST(Ice, ShortKeysArePaddedWithZeroBytes)
{
    std::mt19937 rng(20);
    for (std::uint32_t keyBits : {4u, 8u, 12u, 32u, 40u, 56u, 60u, 64u}) {
        SCOPED_TRACE(keyBits);
        std::array<std::uint8_t, 8> key, padded{};
        for (auto& b : key)
            b = std::uint8_t(rng());
        // Integer division drops the half byte: 60 bits copy 7 bytes, 12 bits copy one, 4 bits
        // copy none.
        std::copy_n(key.begin(), keyBits / 8, padded.begin());

        TVLM_ice shortKey, fullKey;
        shortKey.Setup(key.data(), keyBits);
        fullKey.Setup(padded.data(), 64);
        // Equal schedules already imply equal results; the blocks below confirm it through the
        // public calls.
        EXPECT_TRUE(shortKey.KeySchedule == fullKey.KeySchedule);

        std::array<std::uint8_t, 8> a{}, b{};
        for (int i = 0; i < 20; ++i) {
            for (auto& x : a)
                x = std::uint8_t(rng());
            b = a;
            shortKey.EncryptBlock(a.data(), a.data());
            fullKey.EncryptBlock(b.data(), b.data());
            EXPECT_EQ(a, b);
        }
    }
}

TEST(Ice, KeySizesOutsideTheRuleAreRefused)
{
    const std::uint8_t key[16] = {};
    TVLM_ice ice;
    // 0 is no key, 10 and 63 are not multiples of 4, and 68 and 128 exceed the 64 bits of this
    // level, though level 2 accepts 128.
    for (std::uint32_t keyBits : {0u, 10u, 63u, 68u, 128u}) {
        SCOPED_TRACE(keyBits);
        try {
            ice.Setup(key, keyBits);
            ADD_FAILURE() << "accepted";
        } catch (const EVLM_cipher& e) {
            EXPECT_STREQ(e.what(), "Invalid key size");
        }
        EXPECT_FALSE(ice.IsKeyed);
    }
}

// In place and separate buffers agree, decryption restores, and separate
// objects (sharing the one-time S-boxes) agree with each other.
TEST(Ice, RoundTripInPlaceAcrossObjects)
{
    std::mt19937 rng(1);
    for (int n = 0; n < 200; ++n) {
        std::array<std::uint8_t, 8> key, plain, sep, inplace;
        for (auto& b : key)
            b = std::uint8_t(rng());
        for (auto& b : plain)
            b = std::uint8_t(rng());
        TVLM_ice first;
        first.Setup(key.data(), 64);
        first.EncryptBlock(plain.data(), sep.data());
        // The second object is made through the class description, so creation by that route is
        // covered along with direct construction.
        auto second = CipherClassOf<TVLM_ice>().Create();
        auto& ice = static_cast<TVLM_ice&>(*second);
        ice.Setup(key.data(), 64);
        inplace = plain;
        ice.EncryptBlock(inplace.data(), inplace.data());
        ASSERT_EQ(inplace, sep);
        // A cipher that merely copied its input would pass the other comparisons; this one rules
        // it out.
        ASSERT_NE(sep, plain);
        ice.DecryptBlock(inplace.data(), inplace.data());
        ASSERT_EQ(inplace, plain);
        first.DecryptBlock(sep.data(), inplace.data());
        ASSERT_EQ(inplace, plain);
    }
}

TEST(Ice, UnkeyedAndWipedObjectsRefuseBlocks)
{
    const std::uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    TVLM_ice fresh, wiped;
    EXPECT_EQ(fresh.Rounds, 0u);
    EXPECT_TRUE(ScheduleIsZero(fresh));

    wiped.Setup(key, 64);
    // Shows that there is something to clear, so the zero check after Wipe has a meaning.
    EXPECT_FALSE(ScheduleIsZero(wiped));
    wiped.Wipe();
    EXPECT_EQ(wiped.Rounds, 0u);
    EXPECT_TRUE(ScheduleIsZero(wiped));

    for (TVLM_ice* ice : {&fresh, &wiped}) {
        std::uint8_t in[8] = {}, out[8];
        // The fill value would be disturbed by any output, so finding it intact below shows that
        // the exception came before a write.
        std::memset(out, 0xA5, sizeof out);
        for (auto op : {&TVLM_ice::EncryptBlock, &TVLM_ice::DecryptBlock}) {
            try {
                (ice->*op)(in, out);
                ADD_FAILURE() << "no exception";
            } catch (const EVLM_blockcipher& e) {
                EXPECT_STREQ(e.what(), "Cipher not initialized");
            }
            for (std::uint8_t b : out)
                EXPECT_EQ(b, 0xA5);
        }
    }
}

// Pass-phrase keying takes the first 8 bytes of the MD5 digest.
TEST(Ice, PassphraseKeyIsFirstHalfOfMd5)
{
    const std::string passphrase = "correct horse";
    const auto digest = Botan::HashFunction::create_or_throw("MD5")->process(passphrase);
    TVLM_ice fromPassphrase, fromDigest;
    fromPassphrase.SetupFromPassphrase(passphrase, HashClassOf<TVLM_md5>());
    // The digest has 16 bytes, and a size of 64 bits makes Setup use the first 8.
    fromDigest.Setup(digest.data(), 64);
    EXPECT_TRUE(fromPassphrase.KeySchedule == fromDigest.KeySchedule);
    std::array<std::uint8_t, 8> a, b;
    // Neither object was given an initial vector, so the chaining values come from keying alone
    // and must match as well.
    fromPassphrase.ReadChain(a.data());
    fromDigest.ReadChain(b.data());
    EXPECT_EQ(a, b);
}
