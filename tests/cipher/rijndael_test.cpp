#include <gtest/gtest.h>

#include <algorithm>

#include "cipher/algorithms/rijndael/rijndael.h"
#include "cipher/ids.h"
#include "support/blockcipher_oracle.h"

using namespace vlm::test;

namespace {

// Every round key word of both schedules.
bool SchedulesAre(const TVLM_rijndael& c, std::uint32_t value)
{
    auto all = [value](const TVLM_rijndael::Schedule& s) {
        return std::all_of(s.begin(), s.end(), [value](const auto& row) {
            return std::all_of(row.begin(), row.end(), [value](std::uint32_t w) { return w == value; });
        });
    };
    return all(c.KeySchedule()) && all(c.InverseKeySchedule());
}

} // namespace

TEST(Rijndael, Identity)
{
    static_assert(VLM_ID_RIJNDAEL == 9);
    ExpectIdentity<TVLM_rijndael>(VLM_ID_RIJNDAEL, "Rijndael", 256, 128);
}

TEST(Rijndael, SelfTest) { EXPECT_TRUE(TVLM_rijndael::RunSelfTest()); }

TEST(Rijndael, KnownAnswers) { CheckVectorFile<TVLM_rijndael>("aes.vec"); }

TEST(Rijndael, MatchesBotanForStandardKeys)
{
    CompareWithBotan<TVLM_rijndael>("AES-128", 128, 16, 300, 1);
    CompareWithBotan<TVLM_rijndael>("AES-192", 192, 24, 300, 2);
    CompareWithBotan<TVLM_rijndael>("AES-256", 256, 32, 300, 3);
}

// Other sizes keep their whole bytes and are zero-padded by byte count to the
// next standard size; the round count follows the padded size.
TEST(Rijndael, PadsOtherKeySizes)
{
    const struct {
        std::uint32_t bits;
        const char* botan;
        std::size_t padded;
        std::uint32_t rounds;
    } cases[] = {
        {4, "AES-128", 16, 10},   {12, "AES-128", 16, 10},  {64, "AES-128", 16, 10},  {124, "AES-128", 16, 10},
        {132, "AES-128", 16, 10}, {136, "AES-192", 24, 12}, {188, "AES-192", 24, 12}, {196, "AES-192", 24, 12},
        {200, "AES-256", 32, 14}, {252, "AES-256", 32, 14},
    };
    TVLM_rijndael probe;
    const Bytes key(32, 0x5C);
    for (const auto& c : cases) {
        CompareWithBotan<TVLM_rijndael>(c.botan, c.bits, c.padded, 20, c.bits);
        probe.Setup(key.data(), c.bits);
        EXPECT_EQ(probe.Rounds(), c.rounds) << c.bits;
    }
}

// MD5 of the pass phrase is the AES-128 key; the initial vector is E(0).
TEST(Rijndael, PassphraseKeysAes128WithTheDigest)
{
    TVLM_rijndael cipher;
    ExpectPassphraseKeying(cipher, "AES-128", 16);
    EXPECT_EQ(cipher.Rounds(), 10u);
}

TEST(Rijndael, UnkeyedAndWipedObjects)
{
    ExpectUnkeyedAndWiped<TVLM_rijndael>(Bytes(32, 0x3A), [](const TVLM_rijndael& c) { return SchedulesAre(c, 0); });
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
