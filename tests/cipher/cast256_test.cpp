#include <gtest/gtest.h>

#include <algorithm>

#include "cipher/algorithms/cast256/cast256.h"
#include "cipher/ids.h"
#include "support/blockcipher_oracle.h"
#include "support/multiblock.h"

using namespace vlm::test;

namespace {

bool KeysAreAllOnes(const TVLM_cast256& c)
{
    auto allOnes = [](const auto& keys) {
        return std::all_of(keys.begin(), keys.end(), [](const TVLM_cast256::QuadKeys& q) {
            return std::all_of(q.begin(), q.end(), [](std::uint32_t w) { return w == 0xFFFFFFFF; });
        });
    };
    return allOnes(c.RotationKeys()) && allOnes(c.MaskingKeys());
}

// Our key as RFC 2612 reads it is its whole bytes, zero-padded. Botan takes 4
// to 32 bytes in steps of 4 and pads to 32 bytes itself.
void ExpectSameAsBotan(std::uint32_t keyBits, int count, std::uint32_t seed)
{
    const std::size_t botanKeyBytes = std::max<std::size_t>(4, (keyBits / 8 + 3) / 4 * 4);
    CompareWithBotan<TVLM_cast256>("CAST-256", keyBits, botanKeyBytes, count, seed);
}

} // namespace

TEST(Cast256, IdentityOfTheClass)
{
    static_assert(VLM_ID_CAST256 == 15);
    ExpectIdentity<TVLM_cast256>(VLM_ID_CAST256, "Cast256", 256, 128);
    EXPECT_TRUE(TVLM_cast256::RunSelfTest());
}

TEST(Cast256, KnownAnswerVectorsBothDirections) { CheckVectorFile<TVLM_cast256>("cast256.vec"); }

// The standard sizes, other whole-byte sizes, sizes with a dropped half
// byte and tiny keys all act as their whole bytes padded to 256 bits.
TEST(Cast256, MatchesBotanAtStandardAndPaddedKeySizes)
{
    for (std::uint32_t bits : {128u, 192u, 256u})
        ExpectSameAsBotan(bits, 400, bits);
    for (std::uint32_t bits : {4u, 8u, 40u, 100u, 132u, 160u, 200u, 224u, 252u})
        ExpectSameAsBotan(bits, 50, 1000 + bits);
}

TEST(Cast256, NewAndWipedObjectsHoldTheWipeValueAndRefuseBlocks)
{
    ExpectUnkeyedAndWiped<TVLM_cast256>(Bytes(32, 0), KeysAreAllOnes);
}

// Several blocks at once equal one block at a time and Botan, for each
// standard key size and a padded one.
TEST(Cast256, MultiBlockOperationsMatchOneBlockAndBotan)
{
    const auto botan = Botan::BlockCipher::create_or_throw("CAST-256");
    for (std::uint32_t bits : {128u, 160u, 192u, 256u})
        ExpectBlocksMatch<TVLM_cast256>(botan.get(), bits, bits / 8, 1, 90 + bits);
    CheckVectorFileBlocks<TVLM_cast256>("cast256.vec");
}
