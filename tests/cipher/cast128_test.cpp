// What is CAST-128's own: its round count, and short keys against their
// zero-padded full-length form. The rest, the comparisons with Botan and
// OpenSSL included, is the block cipher contract
// (blockcipher_contract_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "cipher/algorithms/cast128/cast128.h"
#include "support/random.h"
#include "support/vectors.h"

using namespace vlm::test;

TEST(Cast128, RoundCountFollowsWholeKeyBytes)
{
    const struct {
        std::uint32_t bits;
        std::int32_t rounds;
    } cases[] = {{4, 12}, {40, 12}, {80, 12}, {84, 12}, {88, 16}, {92, 16}, {128, 16}};
    const std::array<std::uint8_t, 16> key{0x01, 0x23, 0x45, 0x67, 0x12, 0x34, 0x56, 0x78,
                                           0x23, 0x45, 0x67, 0x89, 0x34, 0x56, 0x78, 0x9A};
    TVLM_cast128 cast;
    for (const auto& c : cases) {
        cast.Setup(key.data(), c.bits);
        EXPECT_EQ(cast.Rounds(), c.rounds) << c.bits;
    }
}

// A short key has the subkeys of its zero-padded 128-bit form; the
// ciphertexts agree only where both run 16 rounds.
TEST(Cast128, ShortKeyEqualsPaddedKeyExceptForRounds)
{
    std::mt19937 rng(7);
    const Bytes plain = RandomBytes(rng, 8);
    for (std::uint32_t bits : {40u, 80u, 88u, 120u}) {
        SCOPED_TRACE(bits);
        Bytes key = RandomBytes(rng, 16);
        std::fill(key.begin() + bits / 8, key.end(), 0);
        TVLM_cast128 shortKey, fullKey;
        shortKey.Setup(key.data(), bits);
        fullKey.Setup(key.data(), 128);
        EXPECT_TRUE(
            std::equal(shortKey.KeySchedule().begin(), shortKey.KeySchedule().end(), fullKey.KeySchedule().begin()));
        Bytes a(8), b(8);
        shortKey.EncryptBlock(plain.data(), a.data());
        fullKey.EncryptBlock(plain.data(), b.data());
        EXPECT_EQ(a == b, bits >= 88);
    }
}
