// What is Rijndael's own: its round count for every key size, and a shorter
// key leaving nothing of a longer one. The rest is the block cipher contract
// (blockcipher_contract_test.cpp), and its kernels are tested in
// rijndael_kernels_test.cpp.
#include <gtest/gtest.h>

#include "cipher/algorithms/rijndael/rijndael.h"
#include "cipher/md5.h"
#include "support/vectors.h"

using namespace vlm::test;

// The round count follows the key padded by byte count to the next standard
// size; a pass phrase keys AES-128.
TEST(Rijndael, RoundsFollowThePaddedKeySize)
{
    const struct {
        std::uint32_t bits, rounds;
    } cases[] = {{4, 10},   {12, 10},  {64, 10},  {124, 10}, {128, 10}, {132, 10}, {136, 12},
                 {188, 12}, {192, 12}, {196, 12}, {200, 14}, {252, 14}, {256, 14}};
    TVLM_rijndael cipher;
    const Bytes key(32, 0x5C);
    for (const auto& c : cases) {
        cipher.Setup(key.data(), c.bits);
        EXPECT_EQ(cipher.Rounds(), c.rounds) << c.bits;
    }
    cipher.SetupFromPassphrase("correct horse", HashClassOf<TVLM_md5>());
    EXPECT_EQ(cipher.Rounds(), 10u);
}

// A shorter key after a longer one: the rows past the new round count must
// not keep the old key's words.
TEST(Rijndael, RekeyingLeavesNoOldRoundKeys)
{
    TVLM_rijndael cipher;
    const Bytes key(32, 0x77);
    cipher.Setup(key.data(), 256);
    cipher.Setup(key.data(), 128);
    for (std::size_t r = 11; r < 15; ++r)
        for (std::size_t c = 0; c < 8; ++c) {
            EXPECT_EQ(cipher.KeySchedule()[r][c], 0u);
            EXPECT_EQ(cipher.InverseKeySchedule()[r][c], 0u);
        }
}
