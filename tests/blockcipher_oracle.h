// Checks shared by the block cipher tests: known-answer files, Botan 2 as an
// oracle on seeded random keys and blocks, and the unkeyed-object error.
#pragma once

#include <gtest/gtest.h>

#include <botan/block_cipher.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "cipher.h"
#include "vectors.h"

namespace vlmtest {

inline Bytes RandomBytes(std::mt19937& rng, std::size_t n)
{
    Bytes b(n);
    for (auto& x : b)
        x = std::uint8_t(rng());
    return b;
}

// Every entry of a vector file, both directions; In and Out may hold several
// blocks, each processed on its own.
template <class Cipher>
void CheckVectorFile(const std::string& file)
{
    const auto vectors = LoadVectors(file);
    ASSERT_FALSE(vectors.empty());
    const std::size_t B = Cipher::QueryBlockSize() / 8;
    Cipher cipher;
    for (const auto& v : vectors) {
        SCOPED_TRACE(file + ":" + std::to_string(v.line));
        const Bytes &key = v["Key"], &in = v["In"], &out = v["Out"];
        ASSERT_EQ(in.size() % B, 0u);
        cipher.Setup(key.data(), std::uint32_t(key.size() * 8));
        Bytes enc(in.size()), dec(out.size());
        for (std::size_t i = 0; i < in.size(); i += B) {
            cipher.EncryptBlock(&in[i], &enc[i]);
            cipher.DecryptBlock(&out[i], &dec[i]);
        }
        EXPECT_EQ(ToHex(enc), ToHex(out));
        EXPECT_EQ(ToHex(dec), ToHex(in));
    }
}

// Keys of keyBits bits against Botan keyed with the key as the cipher is to
// pad it: its whole bytes, then zero bytes up to paddedBytes. The key buffer
// is random beyond keyBits / 8 bytes, so bits past the whole bytes must not
// matter. Each trial checks several blocks in both directions, in place and
// into a separate buffer.
template <class Cipher>
void CompareWithBotan(const std::string& botanName, std::uint32_t keyBits, std::size_t paddedBytes, int trials,
                      std::uint32_t seed)
{
    SCOPED_TRACE(botanName + ", keyBits " + std::to_string(keyBits));
    const std::size_t B = Cipher::QueryBlockSize() / 8, Blocks = 4;
    std::mt19937 rng(seed);
    auto oracle = Botan::BlockCipher::create_or_throw(botanName);
    Cipher cipher;
    for (int t = 0; t < trials; ++t) {
        const Bytes key = RandomBytes(rng, 32);
        Bytes padded(paddedBytes, 0);
        std::copy_n(key.begin(), keyBits / 8, padded.begin());
        cipher.Setup(key.data(), keyBits);
        oracle->set_key(padded);

        const Bytes plain = RandomBytes(rng, B * Blocks);
        Bytes expected(plain.size());
        oracle->encrypt_n(plain.data(), expected.data(), Blocks);

        Bytes separate(plain.size()), inPlace = plain;
        for (std::size_t i = 0; i < plain.size(); i += B) {
            cipher.EncryptBlock(&plain[i], &separate[i]);
            cipher.EncryptBlock(&inPlace[i], &inPlace[i]);
        }
        ASSERT_EQ(ToHex(separate), ToHex(expected)) << "key " << ToHex(key);
        ASSERT_EQ(ToHex(inPlace), ToHex(expected)) << "key " << ToHex(key);

        for (std::size_t i = 0; i < plain.size(); i += B) {
            cipher.DecryptBlock(&expected[i], &separate[i]);
            cipher.DecryptBlock(&inPlace[i], &inPlace[i]);
        }
        ASSERT_EQ(ToHex(separate), ToHex(plain)) << "key " << ToHex(key);
        ASSERT_EQ(ToHex(inPlace), ToHex(plain)) << "key " << ToHex(key);
    }
}

// EncryptBlock and DecryptBlock refuse with "Cipher not initialized" and
// leave the output alone.
inline void ExpectNotInitialized(TVLM_blockcipher& cipher)
{
    using Op = void (TVLM_blockcipher::*)(const std::uint8_t*, std::uint8_t*);
    for (Op op : {&TVLM_blockcipher::EncryptBlock, &TVLM_blockcipher::DecryptBlock}) {
        const Bytes in(16, 0x00);
        Bytes out(16, 0xA5);
        try {
            (cipher.*op)(in.data(), out.data());
            ADD_FAILURE() << "no exception";
        } catch (const EVLM_blockcipher& e) {
            EXPECT_STREQ(e.what(), "Cipher not initialized");
        }
        EXPECT_EQ(out, Bytes(16, 0xA5));
    }
}

} // namespace vlmtest
