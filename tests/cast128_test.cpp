/*
 * Tests the CAST-128 class against known-answer vectors, against independent implementations on
 * random input, and on its identity, key rules and unkeyed state. Each random trial sets one key
 * in our cipher and the references, compares the ciphertexts and then decrypts in place. Fixed
 * seeds make a failing trial repeat on the next run. The OpenSSL wrapper is built on first use and
 * shared by the tests that need it. Block operations need Setup first, and the last test checks
 * that they are refused before it and after Wipe.
 */
#include <gtest/gtest.h>

#include <botan/block_cipher.h>
#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <stdexcept>

#include "cast128.h"
#include "ids.h"
#include "vectors.h"

using vlmtest::Bytes;
using vlmtest::ToHex;

namespace {

// Each byte is the low 8 bits of one draw, so adding or moving a call changes the later keys and
// blocks of that sequence.
Bytes RandomBytes(std::mt19937& rng, std::size_t n)
{
    Bytes b(n);
    for (auto& x : b)
        x = std::uint8_t(rng());
    return b;
}

// Wiped takes all three: no rounds, the keyed flag off and each subkey word at 0xFFFFFFFF. A false
// result shows only that at least one of them differs.
bool IsWiped(const TVLM_cast128& c)
{
    return c.Rounds == 0 && !c.IsKeyed &&
           std::all_of(c.KeySchedule.begin(), c.KeySchedule.end(), [](std::uint32_t w) { return w == 0xFFFFFFFF; });
}

// OpenSSL's CAST5 with its legacy provider, for the keys of 40 to 80 bits
// (12 rounds) that Botan refuses. The test target links Botan only, so
// libcrypto is opened at run time.
class OpenSslCast5 {
public:
    OpenSslCast5()
    {
        lib_ = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!lib_)
            throw std::runtime_error("cannot open libcrypto.so.3");
        Get(providerLoad_, "OSSL_PROVIDER_load");
        Get(providerUnload_, "OSSL_PROVIDER_unload");
        Get(fetch_, "EVP_CIPHER_fetch");
        Get(cipherFree_, "EVP_CIPHER_free");
        Get(ctxNew_, "EVP_CIPHER_CTX_new");
        Get(ctxFree_, "EVP_CIPHER_CTX_free");
        Get(init_, "EVP_EncryptInit_ex2");
        Get(setKeyLength_, "EVP_CIPHER_CTX_set_key_length");
        Get(setPadding_, "EVP_CIPHER_CTX_set_padding");
        Get(update_, "EVP_EncryptUpdate");
        // CAST5 is in the legacy provider. Loading a provider explicitly turns off OpenSSL's
        // automatic loading of the default one, so that is loaded by hand too, both before the
        // fetch below.
        legacy_ = providerLoad_(nullptr, "legacy");
        default_ = providerLoad_(nullptr, "default");
        if (!legacy_ || !default_)
            throw std::runtime_error("cannot load the OpenSSL providers");
        cipher_ = fetch_(nullptr, "CAST5-ECB", nullptr);
        if (!cipher_)
            throw std::runtime_error("OpenSSL has no CAST5-ECB");
    }
    ~OpenSslCast5()
    {
        // Releases the cipher before the providers, and the library last, because the function
        // pointers used here lead into it.
        cipherFree_(cipher_);
        providerUnload_(default_);
        providerUnload_(legacy_);
        dlclose(lib_);
    }
    OpenSslCast5(const OpenSslCast5&) = delete;
    OpenSslCast5& operator=(const OpenSslCast5&) = delete;

    Bytes Encrypt(const Bytes& key, const Bytes& block)
    {
        std::unique_ptr<EVP_CIPHER_CTX, decltype(ctxFree_)> ctx(ctxNew_(), ctxFree_);
        Bytes out(block.size());
        int n = 0;
        // The order matters: the first init picks the cipher without a key, then the length is
        // set, then the second init reads that many key bytes. Without the middle step a 5-byte
        // key would be read at CAST5's default length of 16. With padding off, whole blocks need
        // no final call.
        if (!ctx || !init_(ctx.get(), cipher_, nullptr, nullptr, nullptr) ||
            !setKeyLength_(ctx.get(), int(key.size())) || !init_(ctx.get(), nullptr, key.data(), nullptr, nullptr) ||
            !setPadding_(ctx.get(), 0) || !update_(ctx.get(), out.data(), &n, block.data(), int(block.size())) ||
            n != int(block.size()))
            throw std::runtime_error("OpenSSL CAST5 failed");
        return out;
    }

private:
    template <class F>
    void Get(F*& f, const char* name)
    {
        f = reinterpret_cast<F*>(dlsym(lib_, name));
        if (!f)
            throw std::runtime_error(std::string("libcrypto lacks ") + name);
    }

    void* lib_ = nullptr;
    OSSL_PROVIDER* legacy_ = nullptr;
    OSSL_PROVIDER* default_ = nullptr;
    EVP_CIPHER* cipher_ = nullptr;
    // decltype does not evaluate its operand, so these take the signatures from the headers
    // without a link-time reference to libcrypto.
    decltype(&OSSL_PROVIDER_load) providerLoad_;
    decltype(&OSSL_PROVIDER_unload) providerUnload_;
    decltype(&EVP_CIPHER_fetch) fetch_;
    decltype(&EVP_CIPHER_free) cipherFree_;
    decltype(&EVP_CIPHER_CTX_new) ctxNew_;
    decltype(&EVP_CIPHER_CTX_free) ctxFree_;
    decltype(&EVP_EncryptInit_ex2) init_;
    decltype(&EVP_CIPHER_CTX_set_key_length) setKeyLength_;
    decltype(&EVP_CIPHER_CTX_set_padding) setPadding_;
    decltype(&EVP_EncryptUpdate) update_;
};

OpenSslCast5& OpenSsl()
{
    // Built on the first call and kept until the program ends; if the constructor throws, the next
    // call tries again.
    static OpenSslCast5 openssl;
    return openssl;
}

// Random keys and blocks against the references, with our key as RFC 2144
// reads it: whole bytes only (at least the 5 bytes the references take),
// zero-padded. Botan takes keys of 11 bytes and more, OpenSSL any of them.
// Decryption in place must restore each block.
void ExpectSameAsReferences(std::uint32_t keyBits, int count, std::uint32_t seed)
{
    SCOPED_TRACE("keyBits " + std::to_string(keyBits));
    std::mt19937 rng(seed);
    auto botan = Botan::BlockCipher::create_or_throw("CAST-128");
    TVLM_cast128 ours;
    for (int n = 0; n < count; ++n) {
        // Rounded up so that the buffer also holds a partial byte: 44 bits draw 6 bytes, of which
        // refKey keeps 5.
        const Bytes key = RandomBytes(rng, (keyBits + 7) / 8);
        Bytes refKey(key.begin(), key.begin() + keyBits / 8);
        refKey.resize(std::max<std::size_t>(refKey.size(), 5), 0);
        const Bytes plain = RandomBytes(rng, 8);
        ours.Setup(key.data(), keyBits);
        Bytes got(8);
        ours.EncryptBlock(plain.data(), got.data());

        // A failed ASSERT leaves only this function, so the calling test goes on with its next key
        // size.
        ASSERT_EQ(ToHex(got), ToHex(OpenSsl().Encrypt(refKey, plain))) << "key " << ToHex(key);
        if (botan->valid_keylength(refKey.size())) {
            Bytes expected(8);
            botan->set_key(refKey);
            botan->encrypt(plain.data(), expected.data());
            ASSERT_EQ(ToHex(got), ToHex(expected)) << "key " << ToHex(key);
        }
        ours.DecryptBlock(got.data(), got.data());
        ASSERT_EQ(ToHex(got), ToHex(plain)) << "key " << ToHex(key);
    }
}

} // namespace

TEST(Cast128, IdentityOfTheClass)
{
    const TVLM_cipherclass& c = CipherClassOf<TVLM_cast128>();
    EXPECT_EQ(c.QueryId(), VLM_ID_CAST128);
    EXPECT_EQ(c.QueryId(), 7u);
    EXPECT_EQ(c.QueryAlgorithm(), "Cast128");
    EXPECT_EQ(c.QueryMaxKeySize(), 128u);
    EXPECT_EQ(c.QueryBlockSize(), 64u);
    EXPECT_TRUE(c.RunSelfTest());
}

TEST(Cast128, KnownAnswerVectorsBothDirections)
{
    const auto vectors = vlmtest::LoadVectors("cast128.vec");
    ASSERT_FALSE(vectors.empty());
    TVLM_cast128 cast;
    for (const auto& v : vectors) {
        SCOPED_TRACE("cast128.vec line " + std::to_string(v.line));
        const Bytes& in = v["In"];
        const Bytes& out = v["Out"];
        ASSERT_EQ(in.size() % 8, 0u);
        cast.Setup(v["Key"].data(), std::uint32_t(v["Key"].size() * 8));
        // dec starts as the ciphertext and is decrypted in place, while enc is filled from a
        // separate input buffer.
        Bytes enc(in.size()), dec(out);
        for (std::size_t i = 0; i < in.size(); i += 8) {
            cast.EncryptBlock(&in[i], &enc[i]);
            cast.DecryptBlock(&dec[i], &dec[i]);
        }
        EXPECT_EQ(ToHex(enc), ToHex(out));
        EXPECT_EQ(ToHex(dec), ToHex(in));
    }
}

// Every whole-byte size from 40 to 128 bits spans both round counts.
TEST(Cast128, MatchesReferencesAtEveryKeySize)
{
    // Sizes up to 80 bits run 12 rounds and are compared with OpenSSL only; from 88 bits on there
    // are 16 rounds and Botan is compared as well.
    for (std::uint32_t bits = 40; bits <= 128; bits += 8)
        ExpectSameAsReferences(bits, 400, bits);
}

// Sizes the key check admits beyond RFC 2144: a half byte is dropped, and
// keys under 40 bits are zero-padded like any other short key.
TEST(Cast128, OddAndTinyKeySizesUseTheirWholeBytesZeroPadded)
{
    for (std::uint32_t bits : {4u, 8u, 12u, 36u, 44u, 84u, 124u})
        ExpectSameAsReferences(bits, 50, 1000 + bits);
}

// The step lies between 10 and 11 whole bytes: 84 / 8 is 10 and gives 12 rounds, while 88 / 8 and
// 92 / 8 are 11 and give 16. One object is rekeyed throughout, so Setup must also replace the
// previous count.
TEST(Cast128, RoundCountFollowsWholeKeyBytes)
{
    const struct {
        std::uint32_t bits;
        std::int32_t rounds;
    } cases[] = {{4, 12}, {40, 12}, {80, 12}, {84, 12}, {88, 16}, {92, 16}, {128, 16}};
    const std::array<std::uint8_t, 16> key{0x01, 0x23, 0x45, 0x67, 0x12, 0x34, 0x56, 0x78,
                                           0x23, 0x45, 0x67, 0x89, 0x34, 0x56, 0x78, 0x9A};
    TVLM_cast128 cast;
    for (const auto& c : cases) {
        cast.Setup(key.data(), c.bits);
        EXPECT_EQ(cast.Rounds, c.rounds) << c.bits;
    }
}

// A short key has the subkeys of its zero-padded 128-bit form; the
// ciphertexts agree only where both run 16 rounds.
TEST(Cast128, ShortKeyEqualsPaddedKeyExceptForRounds)
{
    std::mt19937 rng(7);
    const Bytes plain = RandomBytes(rng, 8);
    for (std::uint32_t bits : {40u, 80u, 88u, 120u}) {
        SCOPED_TRACE(bits);
        Bytes key = RandomBytes(rng, 16);
        std::fill(key.begin() + bits / 8, key.end(), 0);
        TVLM_cast128 shortKey, fullKey;
        shortKey.Setup(key.data(), bits);
        fullKey.Setup(key.data(), 128);
        // The whole schedule is compared, so a 12-round key must also fill the subkeys that only
        // 16 rounds would use.
        EXPECT_TRUE(std::equal(shortKey.KeySchedule.begin(), shortKey.KeySchedule.end(),
                               fullKey.KeySchedule.begin()));
        Bytes a(8), b(8);
        shortKey.EncryptBlock(plain.data(), a.data());
        fullKey.EncryptBlock(plain.data(), b.data());
        EXPECT_EQ(a == b, bits >= 88);
    }
}

TEST(Cast128, NewAndWipedObjectsHoldTheWipeValueAndRefuseBlocks)
{
    TVLM_cast128 cast;
    EXPECT_TRUE(IsWiped(cast));
    const std::array<std::uint8_t, 16> key{};
    std::array<std::uint8_t, 8> in{}, out;
    // The first pass meets the new object, the second the one wiped at the end of the first.
    for (int state = 0; state < 2; ++state) {
        SCOPED_TRACE(state == 0 ? "new" : "wiped");
        // A marker that must survive both calls: a refused operation may not write to its output.
        out.fill(0x5A);
        for (auto op : {&TVLM_cast128::EncryptBlock, &TVLM_cast128::DecryptBlock}) {
            try {
                (cast.*op)(in.data(), out.data());
                ADD_FAILURE() << "no exception";
            } catch (const EVLM_blockcipher& e) {
                EXPECT_STREQ(e.what(), "Cipher not initialized");
            }
        }
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0x5A; }));
        cast.Setup(key.data(), 128);
        EXPECT_FALSE(IsWiped(cast));
        cast.Wipe();
        EXPECT_TRUE(IsWiped(cast));
    }
}
