// What is DES's own: the parity bits, the key schedule against the
// published subkeys, and its kernels. The rest is the block cipher contract
// (blockcipher_contract_test.cpp).
#include <gtest/gtest.h>

#include <botan/block_cipher.h>

#include <algorithm>
#include <array>
#include <bit>
#include <random>
#include <string>

#include "cipher/algorithms/des/des.h"
#include "cipher/algorithms/des/kernels.h"
#include "cipher/cpu.h"
#include "support/kernelchoice.h"
#include "support/multiblock.h"
#include "support/random.h"
#include "support/vectors.h"

using namespace vlm::test;

namespace {

// K1 to K16 of the worked example widely reproduced with the standard, for
// the key 133457799BBCDFF1: 48 bits each, bit 1 leftmost, in the example's
// groups of six (G1 to G8, the inputs of S1 to S8).
constexpr std::uint64_t PublishedSubkeys[16] = {
    0b000110'110000'001011'101111'111111'000111'000001'110010, // K1
    0b011110'011010'111011'011001'110110'111100'100111'100101, // K2
    0b010101'011111'110010'001010'010000'101100'111110'011001, // K3
    0b011100'101010'110111'010110'110110'110011'010100'011101, // K4
    0b011111'001110'110000'000111'111010'110101'001110'101000, // K5
    0b011000'111010'010100'111110'010100'000111'101100'101111, // K6
    0b111011'001000'010010'110111'111101'100001'100010'111100, // K7
    0b111101'111000'101000'111010'110000'010011'101111'111011, // K8
    0b111000'001101'101111'101011'111011'011110'011110'000001, // K9
    0b101100'011111'001101'000111'101110'100100'011001'001111, // K10
    0b001000'010101'111111'010011'110111'101101'001110'000110, // K11
    0b011101'010111'000111'110101'100101'000110'011111'101001, // K12
    0b100101'111100'010111'010001'111110'101011'101001'000001, // K13
    0b010111'110100'001110'110111'111100'101110'011100'111010, // K14
    0b101111'111001'000110'001101'001111'010011'111100'001010, // K15
    0b110010'110011'110110'001011'000011'100001'011111'110101, // K16
};

// The two words of round r's subkey as the schedule stores them, the odd
// groups G1, G3, G5, G7 in the first and the even ones in the second, which
// is rotated left by 4 bits: unrotated, each word holds its groups in bits
// 2-7, 10-15, 18-23 and 26-31, first bit lowest, and zero bits between.
std::array<std::uint32_t, 2> StoredWords(const TVLM_des& des, int r)
{
    return {des.KeySchedule()[2 * r], std::rotr(des.KeySchedule()[2 * r + 1], 4)};
}

// Those words read back into the standard's 48 bits, bit 1 leftmost.
std::uint64_t StoredSubkey(const std::array<std::uint32_t, 2>& words)
{
    std::uint64_t k = 0;
    for (int g = 0; g < 8; ++g) {
        const std::uint32_t group = words[g % 2] >> (8 * (g / 2) + 2) & 63;
        for (int b = 0; b < 6; ++b)
            k |= std::uint64_t(group >> b & 1) << (47 - (6 * g + b));
    }
    return k;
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

// The worked example's sixteen subkeys, and its message encrypted.
TEST(Des, KeyScheduleHoldsThePublishedSubkeys)
{
    const Bytes key = FromHex("133457799bbcdff1");
    TVLM_des des;
    des.Setup(key.data(), 64);
    for (int r = 0; r < 16; ++r) {
        SCOPED_TRACE(::testing::Message() << "K" << r + 1);
        const auto words = StoredWords(des, r);
        EXPECT_EQ(words[0] & 0x03030303, 0u);
        EXPECT_EQ(words[1] & 0x03030303, 0u);
        EXPECT_EQ(StoredSubkey(words), PublishedSubkeys[r]);
    }
    Bytes block = FromHex("0123456789abcdef");
    des.EncryptBlock(block.data(), block.data());
    EXPECT_EQ(ToHex(block), "85e813540f0ab405");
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

// Under each of many keys, every kernel gives what its one-key operation
// gives under each: key counts about the widest kernel's group, block
// counts about a search's 8, both directions.
TEST(DesKernels, UnderEachKeyMatchesOneKeyAtATime)
{
    std::mt19937 rng(13);
    std::vector<TVLM_des> ciphers(70);
    for (TVLM_des& des : ciphers)
        des.Setup(RandomBytes(rng, 8).data(), 64);
    for (const std::size_t keyCount : {1u, 31u, 32u, 33u, 70u})
        for (const std::size_t blocks : {0u, 1u, 8u, 9u}) {
            const Bytes in = RandomBytes(rng, 8 * blocks);
            for (const vlm::des::TKernel* kernel : vlm::des::AvailableKernels())
                for (const bool decrypt : {false, true}) {
                    SCOPED_TRACE(std::string(kernel->name) + (decrypt ? " decrypt, " : " encrypt, ") +
                                 std::to_string(keyCount) + " keys, " + std::to_string(blocks) + " blocks");
                    std::vector<const std::uint32_t*> keys;
                    Bytes expected;
                    for (std::size_t j = 0; j < keyCount; ++j) {
                        const std::uint32_t* schedule = ciphers[j].KeySchedule().data();
                        keys.push_back(decrypt ? schedule + 30 : schedule);
                        Bytes one(8 * blocks);
                        kernel->crypt(in.data(), one.data(), blocks, keys.back(), decrypt ? -2 : 2);
                        expected.insert(expected.end(), one.begin(), one.end());
                    }
                    Bytes out(8 * blocks * keyCount);
                    kernel->cryptUnderEach(in.data(), out.data(), blocks, keys.data(), keyCount, decrypt ? -2 : 2);
                    ASSERT_EQ(ToHex(out), ToHex(expected));
                }
        }
}

// The portable kernel comes first and is all there is when the portable
// code is forced; otherwise the fastest kernel the processor offers runs.
TEST(DesKernels, ChoiceFollowsTheProcessorAndTheSwitch)
{
    ExpectKernelChoice(vlm::des::AvailableKernels(), vlm::des::PortableKernel, vlm::des::ActiveKernel(),
                       vlm::cpu::HasAvx512());
}
