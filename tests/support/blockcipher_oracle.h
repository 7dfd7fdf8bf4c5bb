// Checks shared by the block cipher tests: identity, known-answer files,
// reference ciphers (Botan 2 or another) on seeded random keys and blocks,
// key size refusal, and unkeyed or wiped objects.
#pragma once

#include <gtest/gtest.h>

#include <botan/block_cipher.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "cipher/cipher.h"
#include "support/random.h"
#include "support/vectors.h"

namespace vlm::test {

// The class queries, and the identity properties of an object made directly
// and of one made through the class value.
template <class Cipher>
void ExpectIdentity(std::uint32_t id, const std::string& name, std::uint32_t maxKeyBits, std::uint32_t blockBits)
{
    const TVLM_cipherclass& cls = CipherClassOf<Cipher>();
    EXPECT_EQ(cls.QueryId(), id);
    EXPECT_EQ(cls.QueryAlgorithm(), name);
    EXPECT_EQ(cls.QueryMaxKeySize(), maxKeyBits);
    EXPECT_EQ(cls.QueryBlockSize(), blockBits);

    const auto created = cls.Create();
    ASSERT_EQ(&created->ClassType(), &cls);
    const auto* made = dynamic_cast<const Cipher*>(created.get());
    ASSERT_NE(made, nullptr);
    const Cipher direct;
    for (const TVLM_blockcipher* obj :
         {static_cast<const TVLM_blockcipher*>(&direct), static_cast<const TVLM_blockcipher*>(made)}) {
        EXPECT_EQ(obj->Id(), std::int32_t(id));
        EXPECT_EQ(obj->Algorithm(), name);
        EXPECT_EQ(obj->MaxKeySize(), std::int32_t(maxKeyBits));
        EXPECT_EQ(obj->BlockSize(), std::int32_t(blockBits));
    }
}

// Calls check(cipher, in, out) for every entry of a vector file, or of one
// section of it, the cipher keyed with the entry's Key, under a trace that
// names the entry.
template <class Cipher, class Check>
void ForEachVector(const std::string& file, const std::string& section, Check check)
{
    const auto vectors = LoadVectors(file);
    Cipher cipher;
    int entries = 0;
    for (const auto& v : vectors) {
        if (!section.empty() && v.section != section)
            continue;
        SCOPED_TRACE(file + ":" + std::to_string(v.line));
        const Bytes& key = v["Key"];
        cipher.Setup(key.data(), std::uint32_t(key.size() * 8));
        check(cipher, v["In"], v["Out"]);
        ++entries;
    }
    ASSERT_GT(entries, 0) << file << " [" << section << "]";
}

// Every entry of a vector file (all sections, or the one named), both
// directions, into a separate buffer and in place; In and Out may hold
// several blocks, each processed on its own.
template <class Cipher>
void CheckVectorFile(const std::string& file, const std::string& section = "")
{
    const std::size_t B = Cipher::QueryBlockSize() / 8;
    ForEachVector<Cipher>(file, section, [B](Cipher& cipher, const Bytes& in, const Bytes& out) {
        ASSERT_EQ(in.size() % B, 0u);
        Bytes enc(in.size()), dec(out.size()), encInPlace = in, decInPlace = out;
        for (std::size_t i = 0; i < in.size(); i += B) {
            cipher.EncryptBlock(&in[i], &enc[i]);
            cipher.DecryptBlock(&out[i], &dec[i]);
            cipher.EncryptBlock(&encInPlace[i], &encInPlace[i]);
            cipher.DecryptBlock(&decInPlace[i], &decInPlace[i]);
        }
        EXPECT_EQ(ToHex(enc), ToHex(out));
        EXPECT_EQ(ToHex(dec), ToHex(in));
        EXPECT_EQ(ToHex(encInPlace), ToHex(out));
        EXPECT_EQ(ToHex(decInPlace), ToHex(in));
    });
}

// Independent implementations of a cipher (Botan's, OpenSSL's), each asked
// only for the key lengths it takes.
using References = std::vector<std::unique_ptr<Botan::BlockCipher>>;

// Those of references that take keys of keyBytes, keyed with key (which
// holds at least keyBytes bytes).
inline std::vector<Botan::BlockCipher*> KeyedReferences(const References& references, const std::uint8_t* key,
                                                        std::size_t keyBytes)
{
    std::vector<Botan::BlockCipher*> keyed;
    for (const auto& reference : references)
        if (reference->valid_keylength(keyBytes)) {
            reference->set_key(key, keyBytes);
            keyed.push_back(reference.get());
        }
    return keyed;
}

// Keys of keyBits bits against reference ciphers keyed with the key as the
// cipher is to pad it: its whole bytes, then zero bytes up to paddedBytes.
// The key buffer is random beyond keyBits / 8 bytes, so bits past the whole
// bytes must not matter. Each reference that takes keys of paddedBytes is
// asked, and at least one must. Each trial checks several blocks: encryption
// and decryption of random blocks against the references, and the round trip,
// in place and into a separate buffer.
template <class Cipher>
void CompareWithReferences(const References& references, std::uint32_t keyBits, std::size_t paddedBytes, int trials,
                           std::uint32_t seed)
{
    SCOPED_TRACE("keyBits " + std::to_string(keyBits));
    const std::size_t B = Cipher::QueryBlockSize() / 8, Blocks = 4;
    std::mt19937 rng(seed);
    Cipher cipher;
    for (int t = 0; t < trials; ++t) {
        const Bytes key = RandomBytes(rng, 32);
        Bytes padded(paddedBytes, 0);
        std::copy_n(key.begin(), keyBits / 8, padded.begin());
        cipher.Setup(key.data(), keyBits);

        const Bytes plain = RandomBytes(rng, B * Blocks);
        Bytes enc(plain.size()), dec(plain.size()), inPlace = plain;
        for (std::size_t i = 0; i < plain.size(); i += B) {
            cipher.EncryptBlock(&plain[i], &enc[i]);
            cipher.DecryptBlock(&plain[i], &dec[i]);
            cipher.EncryptBlock(&inPlace[i], &inPlace[i]);
        }

        const auto keyed = KeyedReferences(references, padded.data(), padded.size());
        ASSERT_FALSE(keyed.empty()) << "no reference takes " << paddedBytes << "-byte keys";
        for (Botan::BlockCipher* reference : keyed) {
            Bytes expected(plain.size());
            reference->encrypt_n(plain.data(), expected.data(), Blocks);
            ASSERT_EQ(ToHex(enc), ToHex(expected)) << reference->name() << ", key " << ToHex(key);
            reference->decrypt_n(plain.data(), expected.data(), Blocks);
            ASSERT_EQ(ToHex(dec), ToHex(expected)) << reference->name() << ", key " << ToHex(key);
        }

        ASSERT_EQ(ToHex(inPlace), ToHex(enc)) << "key " << ToHex(key);
        for (std::size_t i = 0; i < plain.size(); i += B) {
            cipher.DecryptBlock(&enc[i], &dec[i]);
            cipher.DecryptBlock(&inPlace[i], &inPlace[i]);
        }
        ASSERT_EQ(ToHex(dec), ToHex(plain)) << "key " << ToHex(key);
        ASSERT_EQ(ToHex(inPlace), ToHex(plain)) << "key " << ToHex(key);
    }
}

// Setup refuses each size with "Invalid key size" and leaves the object unkeyed.
template <class Cipher>
void ExpectKeySizesRefused(std::initializer_list<std::uint32_t> sizes)
{
    const Bytes key(64, 0);
    Cipher cipher;
    for (std::uint32_t keyBits : sizes) {
        SCOPED_TRACE(keyBits);
        try {
            cipher.Setup(key.data(), keyBits);
            ADD_FAILURE() << "accepted";
        } catch (const EVLM_cipher& e) {
            EXPECT_STREQ(e.what(), "Invalid key size");
        }
        EXPECT_FALSE(cipher.IsKeyed());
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

// Whether every word of a schedule (an array of words, or of arrays of
// them) equals value.
template <class Words>
bool AllWordsAre(const Words& words, std::uint32_t value)
{
    return std::all_of(words.begin(), words.end(), [value](const auto& w) {
        if constexpr (std::is_integral_v<std::remove_cvref_t<decltype(w)>>)
            return w == value;
        else
            return AllWordsAre(w, value);
    });
}

// A new object, and one wiped after keying (twice over), is unkeyed: its key
// material holds the wiped form, its round count is zero where it keeps one,
// and it refuses blocks. Keying under key changes the key material.
template <class Cipher, class KeyMaterialWiped>
void ExpectUnkeyedAndWiped(const Bytes& key, KeyMaterialWiped keyMaterialWiped)
{
    Cipher cipher;
    const auto expectUnkeyed = [&](const char* state) {
        SCOPED_TRACE(state);
        EXPECT_FALSE(cipher.IsKeyed());
        EXPECT_TRUE(keyMaterialWiped(cipher));
        if constexpr (requires(const Cipher& c) { c.Rounds(); }) {
            EXPECT_EQ(cipher.Rounds(), decltype(cipher.Rounds())(0));
        }
        ExpectNotInitialized(cipher);
    };
    expectUnkeyed("new");
    for (const char* state : {"wiped", "wiped again"}) {
        cipher.Setup(key.data(), std::uint32_t(key.size() * 8));
        EXPECT_TRUE(cipher.IsKeyed());
        EXPECT_FALSE(keyMaterialWiped(cipher));
        cipher.Wipe();
        expectUnkeyed(state);
    }
}

} // namespace vlm::test
