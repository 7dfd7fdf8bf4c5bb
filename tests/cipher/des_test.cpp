#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>

#include "cipher/algorithms/des/des.h"
#include "cipher/algorithms/des/kernels.h"
#include "cipher/cpu.h"
#include "cipher/ids.h"
#include "support/blockcipher_oracle.h"
#include "support/multiblock.h"

using namespace vlm::test;

namespace {

bool ScheduleIsZero(const TVLM_des& des)
{
    return std::all_of(des.KeySchedule().begin(), des.KeySchedule().end(), [](std::uint32_t w) { return w == 0; });
}

// Both words of one round's subkey in the documented layout, built straight
// from the standard's 48 subkey bits ("bit 1" first).
std::array<std::uint32_t, 2> SubkeyWords(const std::string& bits)
{
    auto group = [&](int g) {
        std::uint32_t v = 0;
        for (int i = 0; i < 6; ++i)
            v |= std::uint32_t(bits[6 * g + i] - '0') << i;
        return v;
    };
    const std::uint32_t even = (group(0) | group(2) << 8 | group(4) << 16 | group(6) << 24) << 2;
    const std::uint32_t odd = (group(1) | group(3) << 8 | group(5) << 16 | group(7) << 24) << 2;
    return {even, (odd << 4) | (odd >> 28)};
}

} // namespace

TEST(Des, KnownAnswerVectorsBothDirections)
{
    for (const auto& v : LoadVectors("des.vec"))
        ASSERT_EQ(v["Key"].size(), 8u) << "des.vec line " << v.line;
    CheckVectorFile<TVLM_des>("des.vec");
}

TEST(Des, MatchesBotanOnRandomKeysAndBlocks) { CompareWithBotan<TVLM_des>("DES", 64, 8, 500, 23); }

// A short key acts as its whole bytes followed by zero bytes; a trailing half
// byte is dropped, and key bytes past the size have no influence.
TEST(Des, ShortKeysMatchBotanWithZeroPaddedKey)
{
    for (std::uint32_t keyBits = 4; keyBits <= 64; keyBits += 4)
        CompareWithBotan<TVLM_des>("DES", keyBits, 8, 20, keyBits);
}

TEST(Des, ParityBitsAreIgnored)
{
    std::mt19937 rng(46);
    const Bytes key = RandomBytes(rng, 8);
    const Bytes plain = RandomBytes(rng, 8);
    TVLM_des des;
    des.Setup(key.data(), 64);
    Bytes reference(8);
    des.EncryptBlock(plain.data(), reference.data());
    for (int i = 0; i < 8; ++i) {
        Bytes flipped = key, out(8);
        flipped[i] ^= 1;
        des.Setup(flipped.data(), 64);
        des.EncryptBlock(plain.data(), out.data());
        EXPECT_EQ(out, reference) << "byte " << i;
    }
}

// The classic worked example's K1 and K16 land in the documented word layout.
TEST(Des, KeyScheduleLayout)
{
    const Bytes key = FromHex("133457799bbcdff1");
    TVLM_des des;
    des.Setup(key.data(), 64);
    const auto k1 = SubkeyWords("000110110000001011101111111111000111000001110010");
    const auto k16 = SubkeyWords("110010110011110110001011000011100001011111110101");
    EXPECT_EQ(des.KeySchedule()[0], k1[0]);
    EXPECT_EQ(des.KeySchedule()[1], k1[1]);
    EXPECT_EQ(des.KeySchedule()[30], k16[0]);
    EXPECT_EQ(des.KeySchedule()[31], k16[1]);
}

TEST(Des, SelfTestAndIdentity)
{
    static_assert(VLM_ID_DES == 23);
    EXPECT_TRUE(TVLM_des::RunSelfTest());
    ExpectIdentity<TVLM_des>(VLM_ID_DES, "DES", 64, 64);
}

TEST(Des, KeySizesOutsideTheRuleAreRefused) { ExpectKeySizesRefused<TVLM_des>({0, 6, 63, 68, 128}); }

TEST(Des, UnkeyedAndWipedObjectsRefuseBlocks)
{
    ExpectUnkeyedAndWiped<TVLM_des>(Bytes{1, 2, 3, 4, 5, 6, 7, 8}, ScheduleIsZero);
}

// Pass-phrase keying takes the first 8 bytes of the MD5 digest; the initial
// vector is then DES of a zero block under that key.
TEST(Des, PassphraseKeyIsFirstHalfOfMd5)
{
    TVLM_des des;
    ExpectPassphraseKeying(des, "DES", 8);
}

// Several blocks at once, on whichever path this machine takes, equal one
// block at a time and Botan, for full and short keys.
TEST(Des, MultiBlockOperationsMatchOneBlockAndBotan)
{
    const auto botan = Botan::BlockCipher::create_or_throw("DES");
    ExpectBlocksMatch<TVLM_des>(botan.get(), 64, 8, 3, 71);
    ExpectBlocksMatch<TVLM_des>(botan.get(), 40, 8, 1, 72);
    CheckVectorFileBlocks<TVLM_des>("des.vec");
}

// Every kernel this machine can run (the portable one always, the AVX-512 one
// where the processor has it and the portable code is not forced) against
// Botan, both directions, for every block count up to past two of the widest
// kernel's groups, in place and into a separate buffer at odd addresses.
TEST(DesKernels, EveryKernelMatchesBotanAtEveryLength)
{
    const auto botan = Botan::BlockCipher::create_or_throw("DES");
    std::mt19937 rng(12);
    TVLM_des des;
    for (int trial = 0; trial < 3; ++trial) {
        const Bytes key = RandomBytes(rng, 8);
        des.Setup(key.data(), 64);
        botan->set_key(key);
        const std::uint32_t* schedule = des.KeySchedule().data();
        for (std::size_t blocks = 0; blocks <= MultiBlockCounts; ++blocks) {
            const Bytes input = RandomBytes(rng, 8 * blocks + 1);
            const std::uint8_t* in = input.data() + 1;
            Bytes encrypted(8 * blocks), decrypted(8 * blocks);
            botan->encrypt_n(in, encrypted.data(), blocks);
            botan->decrypt_n(in, decrypted.data(), blocks);
            for (const vlm::des::TKernel* kernel : vlm::des::AvailableKernels())
                for (const bool decrypt : {false, true}) {
                    SCOPED_TRACE(std::string(kernel->name) + (decrypt ? " decrypt, " : " encrypt, ") +
                                 std::to_string(blocks) + " blocks");
                    // Decryption starts from K16's words and walks back.
                    const std::uint32_t* k = decrypt ? schedule + 30 : schedule;
                    const std::ptrdiff_t step = decrypt ? -2 : 2;
                    const Bytes& expected = decrypt ? decrypted : encrypted;
                    Bytes separate(8 * blocks + 3);
                    kernel->crypt(in, separate.data() + 3, blocks, k, step);
                    ASSERT_EQ(ToHex(separate.data() + 3, 8 * blocks), ToHex(expected)) << "separate";
                    Bytes inPlace = input;
                    kernel->crypt(inPlace.data() + 1, inPlace.data() + 1, blocks, k, step);
                    ASSERT_EQ(ToHex(inPlace.data() + 1, 8 * blocks), ToHex(expected)) << "in place";
                }
        }
    }
}

// The portable kernel comes first and is all there is when the portable
// code is forced; otherwise the fastest kernel the processor offers runs.
TEST(DesKernels, ChoiceFollowsTheProcessorAndTheSwitch)
{
    const auto kernels = vlm::des::AvailableKernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(kernels.front(), &vlm::des::PortableKernel);
    EXPECT_EQ(&vlm::des::ActiveKernel(), kernels.back());
    if (vlm::cpu::PortableOnly()) {
        EXPECT_EQ(kernels.size(), 1u);
    }
#if defined(__x86_64__)
    EXPECT_EQ(kernels.size() > 1, vlm::cpu::HasAvx512());
#endif
}
