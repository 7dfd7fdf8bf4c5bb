// Checks of the multi-block operations: EncryptBlocks, DecryptBlocks and
// EncryptBlocksCBC must equal the one-block operations (and a reference
// cipher where there is one) for every block count up to past twice the
// widest group of blocks an implementation runs at once, in place and into a
// separate buffer, at unaligned addresses, without touching bytes past the
// last block.
#pragma once

#include <gtest/gtest.h>

#include <botan/block_cipher.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/blockcipher_oracle.h"
#include "support/random.h"
#include "support/vectors.h"

namespace vlm::test {

// Past twice the widest group any path runs at once (DES's AVX-512 unit
// takes 32 blocks), so that whole groups, two of them and a tail all run.
inline constexpr std::size_t MultiBlockCounts = 2 * 32 + 1;

// One keyed cipher against its own one-block operations and the references
// given, keyed with the same key.
template <class Cipher>
void ExpectBlocksMatchOneBlock(Cipher& cipher, const std::vector<Botan::BlockCipher*>& references, std::mt19937& rng)
{
    const std::size_t B = Cipher::QueryBlockSize() / 8;
    constexpr std::uint8_t Guard = 0xA5;
    for (std::size_t n = 0; n <= MultiBlockCounts; ++n) {
        SCOPED_TRACE("blocks " + std::to_string(n));
        const std::size_t size = n * B;
        // Odd offsets keep every block off its natural alignment.
        const Bytes input = RandomBytes(rng, size + 1);
        const std::uint8_t* in = input.data() + 1;

        Bytes enc(size), dec(size);
        for (std::size_t i = 0; i < size; i += B) {
            cipher.EncryptBlock(in + i, &enc[i]);
            cipher.DecryptBlock(in + i, &dec[i]);
        }
        for (Botan::BlockCipher* reference : references) {
            Bytes expected(size);
            reference->encrypt_n(in, expected.data(), n);
            ASSERT_EQ(ToHex(enc), ToHex(expected)) << reference->name() << " encryption";
            reference->decrypt_n(in, expected.data(), n);
            ASSERT_EQ(ToHex(dec), ToHex(expected)) << reference->name() << " decryption";
        }

        using Op = void (Cipher::*)(const std::uint8_t*, std::uint8_t*, std::size_t);
        for (auto [op, expected, name] :
             {std::tuple<Op, const Bytes*, const char*>{&Cipher::EncryptBlocks, &enc, "encrypt"},
              {&Cipher::DecryptBlocks, &dec, "decrypt"}}) {
            SCOPED_TRACE(name);
            Bytes separate(size + 4, Guard);
            (cipher.*op)(in, separate.data() + 3, n);
            ASSERT_EQ(ToHex(Bytes(separate.begin() + 3, separate.end() - 1)), ToHex(*expected)) << "separate";
            ASSERT_EQ(separate[0], Guard);
            ASSERT_EQ(separate.back(), Guard);

            Bytes inPlace(size + 2, Guard);
            std::copy_n(in, size, inPlace.data() + 1);
            (cipher.*op)(inPlace.data() + 1, inPlace.data() + 1, n);
            ASSERT_EQ(ToHex(Bytes(inPlace.begin() + 1, inPlace.end() - 1)), ToHex(*expected)) << "in place";
            ASSERT_EQ(inPlace.back(), Guard);
        }
    }
}

// EncryptBlocksCBC and DecryptBlocksCBC against CBC built from EncryptBlock,
// for every block count up to MultiBlockCounts, in place and into a separate
// buffer: the same cipher blocks and plain text back, and the chain left
// holding the last cipher block.
template <class Cipher>
void ExpectCBCMatchesOneBlock(Cipher& cipher, std::mt19937& rng)
{
    const std::size_t B = Cipher::QueryBlockSize() / 8;
    for (std::size_t n = 0; n <= MultiBlockCounts; ++n) {
        SCOPED_TRACE("blocks " + std::to_string(n));
        const Bytes input = RandomBytes(rng, n * B + 1), iv = RandomBytes(rng, B);
        const std::uint8_t* in = input.data() + 1;
        Bytes expected(n * B), chain = iv;
        for (std::size_t i = 0; i < n * B; i += B) {
            for (std::size_t j = 0; j < B; ++j)
                expected[i + j] = in[i + j] ^ chain[j];
            cipher.EncryptBlock(&expected[i], &expected[i]);
            std::copy_n(&expected[i], B, chain.begin());
        }

        Bytes separate(n * B + 1), separateChain = iv;
        cipher.EncryptBlocksCBC(in, separate.data() + 1, n, separateChain.data());
        ASSERT_EQ(ToHex(Bytes(separate.begin() + 1, separate.end())), ToHex(expected));
        ASSERT_EQ(ToHex(separateChain), ToHex(chain));

        Bytes inPlace(input), inPlaceChain = iv;
        cipher.EncryptBlocksCBC(inPlace.data() + 1, inPlace.data() + 1, n, inPlaceChain.data());
        ASSERT_EQ(ToHex(Bytes(inPlace.begin() + 1, inPlace.end())), ToHex(expected));
        ASSERT_EQ(ToHex(inPlaceChain), ToHex(chain));

        const Bytes plain(in, in + n * B);
        Bytes decrypted(n * B + 1), decryptedChain = iv;
        cipher.DecryptBlocksCBC(separate.data() + 1, decrypted.data() + 1, n, decryptedChain.data());
        ASSERT_EQ(ToHex(Bytes(decrypted.begin() + 1, decrypted.end())), ToHex(plain)) << "decrypted";
        ASSERT_EQ(ToHex(decryptedChain), ToHex(chain)) << "decrypted";

        decryptedChain = iv;
        cipher.DecryptBlocksCBC(inPlace.data() + 1, inPlace.data() + 1, n, decryptedChain.data());
        ASSERT_EQ(ToHex(Bytes(inPlace.begin() + 1, inPlace.end())), ToHex(plain)) << "decrypted in place";
        ASSERT_EQ(ToHex(decryptedChain), ToHex(chain)) << "decrypted in place";
    }
}

// Seeded random keys of keyBits bits; each of references that takes keys of
// paddedBytes is keyed with the whole key bytes zero-padded to paddedBytes.
template <class Cipher>
void ExpectBlocksMatch(const References& references, std::uint32_t keyBits, std::size_t paddedBytes, int keys,
                       std::uint32_t seed)
{
    SCOPED_TRACE("keyBits " + std::to_string(keyBits));
    std::mt19937 rng(seed);
    Cipher cipher;
    for (int k = 0; k < keys; ++k) {
        const Bytes key = RandomBytes(rng, 32);
        cipher.Setup(key.data(), keyBits);
        Bytes padded(paddedBytes, 0);
        std::copy_n(key.begin(), keyBits / 8, padded.begin());
        ExpectBlocksMatchOneBlock(cipher, KeyedReferences(references, padded.data(), padded.size()), rng);
        ExpectCBCMatchesOneBlock(cipher, rng);
    }
}

// Every entry of a vector file (all sections, or the one named) through the
// multi-block operations, its blocks repeated to a run of more than
// MultiBlockCounts blocks, so that every group of lanes fills and a tail is
// left over.
template <class Cipher>
void CheckVectorFileBlocks(const std::string& file, const std::string& section = "")
{
    const std::size_t B = Cipher::QueryBlockSize() / 8;
    ForEachVector<Cipher>(file, section, [B](Cipher& cipher, const Bytes& in, const Bytes& out) {
        Bytes runIn, runOut;
        while (runIn.size() <= MultiBlockCounts * B) {
            runIn.insert(runIn.end(), in.begin(), in.end());
            runOut.insert(runOut.end(), out.begin(), out.end());
        }
        Bytes enc(runIn.size()), dec = runOut;
        cipher.EncryptBlocks(runIn.data(), enc.data(), runIn.size() / B);
        cipher.DecryptBlocks(dec.data(), dec.data(), runOut.size() / B);
        EXPECT_EQ(ToHex(enc), ToHex(runOut));
        EXPECT_EQ(ToHex(dec), ToHex(runIn));
    });
}

} // namespace vlm::test
