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

#include "cipher/algorithms/cast128/cast128.h"
#include "cipher/ids.h"
#include "support/blockcipher_oracle.h"
#include "support/multiblock.h"

using namespace vlm::test;

namespace {

bool ScheduleIsAllOnes(const TVLM_cast128& c)
{
    return std::all_of(c.KeySchedule().begin(), c.KeySchedule().end(), [](std::uint32_t w) { return w == 0xFFFFFFFF; });
}

// OpenSSL's CAST5 with its legacy provider, for the keys of 40 to 80 bits
// (12 rounds) that Botan refuses. The test target links Botan only, so
// libcrypto is opened at run time.
class OpenSslCast5 final : public Botan::Block_Cipher_Fixed_Params<8, 5, 16> {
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
        Get(init_, "EVP_CipherInit_ex2");
        Get(setKeyLength_, "EVP_CIPHER_CTX_set_key_length");
        Get(setPadding_, "EVP_CIPHER_CTX_set_padding");
        Get(update_, "EVP_CipherUpdate");
        legacy_ = providerLoad_(nullptr, "legacy");
        default_ = providerLoad_(nullptr, "default");
        if (!legacy_ || !default_)
            throw std::runtime_error("cannot load the OpenSSL providers");
        cipher_ = fetch_(nullptr, "CAST5-ECB", nullptr);
        if (!cipher_)
            throw std::runtime_error("OpenSSL has no CAST5-ECB");
    }
    ~OpenSslCast5() override
    {
        cipherFree_(cipher_);
        providerUnload_(default_);
        providerUnload_(legacy_);
        dlclose(lib_);
    }
    OpenSslCast5(const OpenSslCast5&) = delete;
    OpenSslCast5& operator=(const OpenSslCast5&) = delete;

    void encrypt_n(const std::uint8_t in[], std::uint8_t out[], std::size_t blocks) const override
    {
        Run(in, out, blocks, 1);
    }
    void decrypt_n(const std::uint8_t in[], std::uint8_t out[], std::size_t blocks) const override
    {
        Run(in, out, blocks, 0);
    }
    void clear() override { key_.clear(); }
    std::string name() const override { return "OpenSSL CAST5"; }
    Botan::BlockCipher* clone() const override { return new OpenSslCast5; }

private:
    void key_schedule(const std::uint8_t key[], std::size_t length) override { key_.assign(key, key + length); }

    void Run(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, int encrypt) const
    {
        verify_key_set(!key_.empty());
        std::unique_ptr<EVP_CIPHER_CTX, decltype(ctxFree_)> ctx(ctxNew_(), ctxFree_);
        const int length = int(blocks * BLOCK_SIZE);
        int n = 0;
        if (!ctx || !init_(ctx.get(), cipher_, nullptr, nullptr, encrypt, nullptr) ||
            !setKeyLength_(ctx.get(), int(key_.size())) ||
            !init_(ctx.get(), nullptr, key_.data(), nullptr, encrypt, nullptr) || !setPadding_(ctx.get(), 0) ||
            !update_(ctx.get(), out, &n, in, length) || n != length)
            throw std::runtime_error("OpenSSL CAST5 failed");
    }

    template <class F>
    void Get(F*& f, const char* name)
    {
        f = reinterpret_cast<F*>(dlsym(lib_, name));
        if (!f)
            throw std::runtime_error(std::string("libcrypto lacks ") + name);
    }

    Bytes key_;
    void* lib_ = nullptr;
    OSSL_PROVIDER* legacy_ = nullptr;
    OSSL_PROVIDER* default_ = nullptr;
    EVP_CIPHER* cipher_ = nullptr;
    decltype(&OSSL_PROVIDER_load) providerLoad_;
    decltype(&OSSL_PROVIDER_unload) providerUnload_;
    decltype(&EVP_CIPHER_fetch) fetch_;
    decltype(&EVP_CIPHER_free) cipherFree_;
    decltype(&EVP_CIPHER_CTX_new) ctxNew_;
    decltype(&EVP_CIPHER_CTX_free) ctxFree_;
    decltype(&EVP_CipherInit_ex2) init_;
    decltype(&EVP_CIPHER_CTX_set_key_length) setKeyLength_;
    decltype(&EVP_CIPHER_CTX_set_padding) setPadding_;
    decltype(&EVP_CipherUpdate) update_;
};

// Our key as RFC 2144 reads it: whole bytes only (at least the 5 bytes the
// references take), zero-padded. Botan takes keys of 11 bytes and more,
// OpenSSL any of them.
void ExpectSameAsReferences(std::uint32_t keyBits, int count, std::uint32_t seed)
{
    static OpenSslCast5 openssl;
    const auto botan = Botan::BlockCipher::create_or_throw("CAST-128");
    CompareWithReferences<TVLM_cast128>({&openssl, botan.get()}, keyBits, std::max<std::size_t>(keyBits / 8, 5), count,
                                        seed);
}

} // namespace

TEST(Cast128, IdentityOfTheClass)
{
    static_assert(VLM_ID_CAST128 == 7);
    ExpectIdentity<TVLM_cast128>(VLM_ID_CAST128, "Cast128", 128, 64);
    EXPECT_TRUE(TVLM_cast128::RunSelfTest());
}

TEST(Cast128, KnownAnswerVectorsBothDirections) { CheckVectorFile<TVLM_cast128>("cast128.vec"); }

// Every whole-byte size from 40 to 128 bits spans both round counts.
TEST(Cast128, MatchesReferencesAtEveryKeySize)
{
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
        EXPECT_EQ(cast.Rounds(), c.rounds) << c.bits;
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
        EXPECT_TRUE(
            std::equal(shortKey.KeySchedule().begin(), shortKey.KeySchedule().end(), fullKey.KeySchedule().begin()));
        Bytes a(8), b(8);
        shortKey.EncryptBlock(plain.data(), a.data());
        fullKey.EncryptBlock(plain.data(), b.data());
        EXPECT_EQ(a == b, bits >= 88);
    }
}

TEST(Cast128, NewAndWipedObjectsHoldTheWipeValueAndRefuseBlocks)
{
    ExpectUnkeyedAndWiped<TVLM_cast128>(Bytes(16, 0), ScheduleIsAllOnes);
}

// Several blocks at once equal one block at a time and the references, with
// 16-round and 12-round keys.
TEST(Cast128, MultiBlockOperationsMatchOneBlockAndReferences)
{
    static OpenSslCast5 openssl;
    const auto botan = Botan::BlockCipher::create_or_throw("CAST-128");
    ExpectBlocksMatch<TVLM_cast128>(botan.get(), 128, 16, 2, 81);
    ExpectBlocksMatch<TVLM_cast128>(botan.get(), 96, 12, 1, 82);
    ExpectBlocksMatch<TVLM_cast128>(&openssl, 80, 10, 2, 83);
    ExpectBlocksMatch<TVLM_cast128>(&openssl, 40, 5, 1, 84);
    CheckVectorFileBlocks<TVLM_cast128>("cast128.vec");
}
