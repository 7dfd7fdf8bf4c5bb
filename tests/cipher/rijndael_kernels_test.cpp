// Every Rijndael kernel this machine can run (the tables always, the AES
// instruction kernels where the processor has them and the portable code is
// not forced) against Botan: each length up to past the widest lane group,
// in place and into separate buffers, at odd addresses, and CBC both ways.
#include <gtest/gtest.h>

#include <botan/block_cipher.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "cipher/algorithms/rijndael/kernels.h"
#include "cipher/algorithms/rijndael/rijndael.h"
#include "cipher/cpu.h"
#include "support/kernelchoice.h"
#include "support/random.h"
#include "support/vectors.h"

using namespace vlm::test;
using vlm::rijndael::TKernel;

namespace {

// The widest kernel takes 32 blocks at a time; a few past two groups.
constexpr std::size_t MaxBlocks = 2 * 32 + 3;

struct Expected {
    Bytes ecbEncrypt, ecbDecrypt, cbc, chain;
};

Expected FromBotan(Botan::BlockCipher& aes, const Bytes& plain, const Bytes& iv)
{
    Expected e{Bytes(plain.size()), Bytes(plain.size()), Bytes(plain.size()), iv};
    aes.encrypt_n(plain.data(), e.ecbEncrypt.data(), plain.size() / 16);
    aes.decrypt_n(plain.data(), e.ecbDecrypt.data(), plain.size() / 16);
    for (std::size_t i = 0; i < plain.size(); i += 16) {
        for (std::size_t j = 0; j < 16; ++j)
            e.chain[j] ^= plain[i + j];
        aes.encrypt(e.chain.data());
        std::copy(e.chain.begin(), e.chain.end(), e.cbc.begin() + i);
    }
    return e;
}

// Runs op over n bytes of `in`, in place (both at inOffset in one buffer) or
// from inOffset into a separate buffer at outOffset, and returns the output.
template <class Op>
Bytes RunAt(const Bytes& in, std::size_t inOffset, std::size_t outOffset, bool inPlace, Op op)
{
    Bytes source(in.size() + inOffset), target(in.size() + outOffset, 0xEE);
    std::copy(in.begin(), in.end(), source.begin() + inOffset);
    std::uint8_t* out = inPlace ? source.data() + inOffset : target.data() + outOffset;
    op(source.data() + inOffset, out);
    return Bytes(out, out + in.size());
}

} // namespace

TEST(RijndaelKernels, EveryKernelMatchesBotanAtEveryLength)
{
    const struct {
        std::uint32_t bits;
        const char* botan;
        std::size_t padded;
    } keys[] = {{128, "AES-128", 16}, {192, "AES-192", 24}, {256, "AES-256", 32}, {64, "AES-128", 16},
                {132, "AES-128", 16}, {136, "AES-192", 24}, {200, "AES-256", 32}};
    const struct {
        std::size_t in, out;
        bool inPlace;
    } layouts[] = {{0, 0, false}, {1, 3, false}, {0, 0, true}, {5, 5, true}};

    std::mt19937 rng(11);
    for (const auto& k : keys) {
        const Bytes key = RandomBytes(rng, 32);
        Bytes padded(k.padded, 0);
        std::copy_n(key.begin(), k.bits / 8, padded.begin());
        const auto aes = Botan::BlockCipher::create_or_throw(k.botan);
        aes->set_key(padded);
        TVLM_rijndael cipher;
        cipher.Setup(key.data(), k.bits);
        const auto* enc = cipher.KeySchedule().data();
        const auto* dec = cipher.InverseKeySchedule().data();
        const unsigned rounds = cipher.Rounds();

        for (std::size_t blocks = 0; blocks <= MaxBlocks; ++blocks) {
            const Bytes plain = RandomBytes(rng, 16 * blocks), iv = RandomBytes(rng, 16);
            const Expected e = FromBotan(*aes, plain, iv);
            for (const TKernel* kernel : vlm::rijndael::AvailableKernels())
                for (const auto& l : layouts) {
                    SCOPED_TRACE(std::string(kernel->name) + ", key bits " + std::to_string(k.bits) + ", " +
                                 std::to_string(blocks) + " blocks, offsets " + std::to_string(l.in) + "/" +
                                 std::to_string(l.out) + (l.inPlace ? " in place" : ""));
                    EXPECT_EQ(ToHex(RunAt(plain, l.in, l.out, l.inPlace,
                                          [&](auto in, auto out) { kernel->encrypt(enc, rounds, in, out, blocks); })),
                              ToHex(e.ecbEncrypt));
                    EXPECT_EQ(ToHex(RunAt(plain, l.in, l.out, l.inPlace,
                                          [&](auto in, auto out) { kernel->decrypt(dec, rounds, in, out, blocks); })),
                              ToHex(e.ecbDecrypt));
                    Bytes chain = iv;
                    EXPECT_EQ(ToHex(RunAt(plain, l.in, l.out, l.inPlace,
                                          [&](auto in, auto out) {
                                              kernel->encryptCbc(enc, rounds, in, out, blocks, chain.data());
                                          })),
                              ToHex(e.cbc));
                    EXPECT_EQ(ToHex(chain), ToHex(e.chain));
                    if (kernel->decryptCbc) {
                        chain = iv;
                        EXPECT_EQ(ToHex(RunAt(e.cbc, l.in, l.out, l.inPlace,
                                              [&](auto in, auto out) {
                                                  kernel->decryptCbc(dec, rounds, in, out, blocks, chain.data());
                                              })),
                                  ToHex(plain))
                            << "CBC decryption";
                        EXPECT_EQ(ToHex(chain), ToHex(e.chain)) << "CBC decryption";
                    }
                }
        }
    }
}

// Every kernel expands a 16-byte key into the round keys and inverse round
// keys the standard's expansion gives (the table kernel's), on random keys
// and the FIPS-197 one, whose last round key the standard lists.
TEST(RijndaelKernels, EveryKernelExpandsAKeyAsTheStandardDoes)
{
    using vlm::rijndael::TRoundKey;
    std::mt19937 rng(12);
    std::vector<Bytes> keys{FromHex("2b7e151628aed2a6abf7158809cf4f3c")};
    for (int i = 0; i < 200; ++i)
        keys.push_back(RandomBytes(rng, 16));
    for (const Bytes& key : keys) {
        TRoundKey keysWanted[11]{}, inverseWanted[11]{};
        vlm::rijndael::TableKernel.expandKey128(key.data(), keysWanted, inverseWanted);
        for (const TKernel* kernel : vlm::rijndael::AvailableKernels()) {
            SCOPED_TRACE(std::string(kernel->name) + ", key " + ToHex(key));
            TRoundKey got[11]{}, inverse[11]{};
            kernel->expandKey128(key.data(), got, inverse);
            EXPECT_EQ(std::memcmp(got, keysWanted, sizeof got), 0);
            EXPECT_EQ(std::memcmp(inverse, inverseWanted, sizeof inverse), 0);
        }
    }
    TRoundKey fips[11]{}, inverse[11]{};
    vlm::rijndael::TableKernel.expandKey128(keys.front().data(), fips, inverse);
    EXPECT_EQ(ToHex(reinterpret_cast<const std::uint8_t*>(fips[10].data()), 16), "d014f9a8c9ee2589e13f0cc8b6630ca6");
}

// The tables come first and are all there is when the portable code is
// forced; otherwise the fastest kernel the processor offers runs.
TEST(RijndaelKernels, ChoiceFollowsTheProcessorAndTheSwitch)
{
    ExpectKernelChoice(vlm::rijndael::AvailableKernels(), vlm::rijndael::TableKernel, vlm::rijndael::ActiveKernel(),
                       vlm::cpu::HasAesNi());
}
