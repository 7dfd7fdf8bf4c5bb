// What is DES's own: the parity bits, the key schedule against the
// published subkeys, and its kernels. The rest is the block cipher contract
// (blockcipher_contract_test.cpp).
#include <gtest/gtest.h>

#include <botan/block_cipher.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>

#include "cipher/algorithms/des/des.h"
#include "cipher/algorithms/des/kernels.h"
#include "cipher/cpu.h"
#include "support/multiblock.h"
#include "support/random.h"
#include "support/vectors.h"

using namespace vlm::test;

namespace {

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
