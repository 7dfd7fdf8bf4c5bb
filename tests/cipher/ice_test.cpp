// What is ICE's own: its other levels (Thin-ICE and ICE-2), their round
// counts, the padding of short keys (no independent implementation to compare
// with), and the S-boxes shared by every object. The rest is the block
// cipher contract (blockcipher_contract_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "cipher/algorithms/ice/ice.h"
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

} // namespace

// Level 1, TVLM_ice, runs its vector in the contract.
TEST(Ice, PublishedVectorsOfTheOtherLevels)
{
    CheckVectorFile<IceAtLevel<0>>("ice.vec", "Thin-ICE");
    CheckVectorFile<IceAtLevel<2>>("ice.vec", "ICE-2");
    CheckVectorFileBlocks<IceAtLevel<0>>("ice.vec", "Thin-ICE");
    CheckVectorFileBlocks<IceAtLevel<2>>("ice.vec", "ICE-2");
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

// Several blocks at once equal one block at a time at the other levels.
TEST(Ice, MultiBlockOperationsOfTheOtherLevelsMatchOneBlock)
{
    ExpectBlocksMatch<IceAtLevel<0>>({}, 64, 8, 1, 30);
    ExpectBlocksMatch<IceAtLevel<2>>({}, 128, 16, 1, 33);
}
