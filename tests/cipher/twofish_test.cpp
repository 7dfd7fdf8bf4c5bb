#include <gtest/gtest.h>

#include <algorithm>

#include "cipher/algorithms/twofish/twofish.h"
#include "cipher/ids.h"
#include "support/blockcipher_oracle.h"
#include "support/multiblock.h"

using namespace vlm::test;

namespace {

bool KeyMaterialIs(const TVLM_twofish& c, std::uint32_t value)
{
    auto is = [value](std::uint32_t w) { return w == value; };
    return std::all_of(c.KeySchedule().begin(), c.KeySchedule().end(), is) &&
           std::all_of(c.KeyedSBoxes().begin(), c.KeyedSBoxes().end(), is);
}

} // namespace

TEST(Twofish, Identity)
{
    static_assert(VLM_ID_TWOFISH == 6);
    ExpectIdentity<TVLM_twofish>(VLM_ID_TWOFISH, "Twofish", 256, 128);
}

TEST(Twofish, SelfTest) { EXPECT_TRUE(TVLM_twofish::RunSelfTest()); }

TEST(Twofish, KnownAnswers) { CheckVectorFile<TVLM_twofish>("twofish.vec"); }

TEST(Twofish, MatchesBotanForStandardKeys)
{
    CompareWithBotan<TVLM_twofish>("Twofish", 128, 16, 300, 1);
    CompareWithBotan<TVLM_twofish>("Twofish", 192, 24, 300, 2);
    CompareWithBotan<TVLM_twofish>("Twofish", 256, 32, 300, 3);
}

// Other sizes keep their whole bytes; the schedule length follows the size in
// bits, so 132 bits is a 192-bit schedule of 16 key bytes and 8 zero bytes.
TEST(Twofish, PadsOtherKeySizes)
{
    const struct {
        std::uint32_t bits;
        std::size_t padded;
    } cases[] = {
        {4, 16},   {12, 16},  {64, 16},  {124, 16}, {132, 24}, {136, 24},
        {184, 24}, {188, 24}, {196, 32}, {200, 32}, {248, 32}, {252, 32},
    };
    for (const auto& c : cases)
        CompareWithBotan<TVLM_twofish>("Twofish", c.bits, c.padded, 20, c.bits);
}

// MD5 of the pass phrase is the 128-bit key; the initial vector is E(0).
TEST(Twofish, PassphraseKeysWithTheWholeDigest)
{
    TVLM_twofish cipher;
    ExpectPassphraseKeying(cipher, "Twofish", 16);
}

TEST(Twofish, UnkeyedAndWipedObjects)
{
    ExpectUnkeyedAndWiped<TVLM_twofish>(Bytes(32, 0x3A),
                                        [](const TVLM_twofish& c) { return KeyMaterialIs(c, 0xFFFFFFFF); });
}

// Several blocks at once equal one block at a time and Botan, for each
// schedule length.
TEST(Twofish, MultiBlockOperationsMatchOneBlockAndBotan)
{
    const auto botan = Botan::BlockCipher::create_or_throw("Twofish");
    for (std::uint32_t bits : {128u, 192u, 256u})
        ExpectBlocksMatch<TVLM_twofish>(botan.get(), bits, bits / 8, 1, 60 + bits);
    CheckVectorFileBlocks<TVLM_twofish>("twofish.vec");
}
