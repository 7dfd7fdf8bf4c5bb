#include <gtest/gtest.h>

#include <botan/hash.h>

#include <algorithm>
#include <array>
#include <random>

#include "cipher/algorithms/ice/ice.h"
#include "cipher/ids.h"
#include "cipher/md5.h"
#include "support/blockcipher_oracle.h"
#include "support/multiblock.h"

using namespace vlm::test;

namespace {

// ICE at another level, for the published thin-ICE and ICE-2 vectors.
template <std::uint32_t Level>
class IceAtLevel final : public TVLM_customice {
public:
    using TVLM_customice::TVLM_customice;
    static std::uint32_t QueryId() { return 0; }
    static std::string QueryAlgorithm() { return "IceLevel"; }
    static std::uint32_t QueryMaxKeySize() { return 64 * std::max<std::uint32_t>(Level, 1); }
    static bool RunSelfTest() { return false; }
    const TVLM_cipherclass& ClassType() const override { return CipherClassOf<IceAtLevel>(); }

protected:
    void ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits) override { SetIceKey(key, keyBits, Level); }
};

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

bool ScheduleIsZero(const TVLM_customice& ice)
{
    for (const auto& sk : ice.KeySchedule())
        for (std::uint32_t w : sk)
            if (w != 0)
                return false;
    return true;
}

} // namespace

TEST(Ice, PublishedVectorsForEachLevel)
{
    EXPECT_EQ(Encrypt<IceAtLevel<0>>("deadbeef01234567", "fedcba9876543210"), "de240d83a00a9cc0");
    EXPECT_EQ(Encrypt<TVLM_ice>("deadbeef01234567", "fedcba9876543210"), "7d6ef1ef30d47a96");
    EXPECT_EQ(Encrypt<IceAtLevel<2>>("00112233445566778899aabbccddeeff", "fedcba9876543210"), "f94840d86972f21c");
}

TEST(Ice, RoundsPerLevel)
{
    const std::uint8_t key[16] = {};
    IceAtLevel<0> thin;
    thin.Setup(key, 64);
    EXPECT_EQ(thin.Rounds(), 8u);
    TVLM_ice ice;
    ice.Setup(key, 64);
    EXPECT_EQ(ice.Rounds(), 16u);
    IceAtLevel<2> ice2;
    ice2.Setup(key, 128);
    EXPECT_EQ(ice2.Rounds(), 32u);
}

TEST(Ice, SelfTestAndIdentity)
{
    static_assert(VLM_ID_ICE == 20);
    EXPECT_TRUE(TVLM_ice::RunSelfTest());
    ExpectIdentity<TVLM_ice>(VLM_ID_ICE, "Ice", 64, 64);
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
        std::copy_n(key.begin(), keyBits / 8, padded.begin());

        TVLM_ice shortKey, fullKey;
        shortKey.Setup(key.data(), keyBits);
        fullKey.Setup(padded.data(), 64);
        EXPECT_TRUE(shortKey.KeySchedule() == fullKey.KeySchedule());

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

TEST(Ice, KeySizesOutsideTheRuleAreRefused) { ExpectKeySizesRefused<TVLM_ice>({0, 10, 63, 68, 128}); }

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
        auto second = CipherClassOf<TVLM_ice>().Create();
        auto& ice = static_cast<TVLM_ice&>(*second);
        ice.Setup(key.data(), 64);
        inplace = plain;
        ice.EncryptBlock(inplace.data(), inplace.data());
        ASSERT_EQ(inplace, sep);
        ASSERT_NE(sep, plain);
        ice.DecryptBlock(inplace.data(), inplace.data());
        ASSERT_EQ(inplace, plain);
        first.DecryptBlock(sep.data(), inplace.data());
        ASSERT_EQ(inplace, plain);
    }
}

TEST(Ice, UnkeyedAndWipedObjectsRefuseBlocks)
{
    ExpectUnkeyedAndWiped<TVLM_ice>(Bytes{1, 2, 3, 4, 5, 6, 7, 8}, ScheduleIsZero);
}

// Pass-phrase keying takes the first 8 bytes of the MD5 digest.
TEST(Ice, PassphraseKeyIsFirstHalfOfMd5)
{
    const std::string passphrase = "correct horse";
    const auto digest = Botan::HashFunction::create_or_throw("MD5")->process(passphrase);
    TVLM_ice fromPassphrase, fromDigest;
    fromPassphrase.SetupFromPassphrase(passphrase, HashClassOf<TVLM_md5>());
    fromDigest.Setup(digest.data(), 64);
    EXPECT_TRUE(fromPassphrase.KeySchedule() == fromDigest.KeySchedule());
    std::array<std::uint8_t, 8> a, b;
    fromPassphrase.ReadChain(a.data());
    fromDigest.ReadChain(b.data());
    EXPECT_EQ(a, b);
}

// Several blocks at once equal one block at a time, at every level; the
// published vectors hold for the one-block operations above.
TEST(Ice, MultiBlockOperationsMatchOneBlock)
{
    ExpectBlocksMatch<IceAtLevel<0>>(nullptr, 64, 8, 1, 30);
    ExpectBlocksMatch<TVLM_ice>(nullptr, 64, 8, 2, 31);
    ExpectBlocksMatch<TVLM_ice>(nullptr, 24, 8, 1, 32);
    ExpectBlocksMatch<IceAtLevel<2>>(nullptr, 128, 16, 1, 33);
}

// The published vectors through the multi-block operations, in a run of
// blocks long enough to fill every group of lanes.
TEST(Ice, PublishedVectorsThroughMultiBlockOperations)
{
    const Bytes key = FromHex("deadbeef01234567");
    const Bytes plain = FromHex("fedcba9876543210"), cipherText = FromHex("7d6ef1ef30d47a96");
    Bytes run;
    for (std::size_t i = 0; i < MultiBlockCounts; ++i)
        run.insert(run.end(), plain.begin(), plain.end());
    TVLM_ice ice;
    ice.Setup(key.data(), 64);
    ice.EncryptBlocks(run.data(), run.data(), MultiBlockCounts);
    for (std::size_t i = 0; i < MultiBlockCounts; ++i)
        ASSERT_EQ(ToHex(Bytes(run.begin() + 8 * i, run.begin() + 8 * i + 8)), ToHex(cipherText)) << "block " << i;
    ice.DecryptBlocks(run.data(), run.data(), MultiBlockCounts);
    for (std::size_t i = 0; i < MultiBlockCounts; ++i)
        ASSERT_EQ(ToHex(Bytes(run.begin() + 8 * i, run.begin() + 8 * i + 8)), ToHex(plain)) << "block " << i;
}
