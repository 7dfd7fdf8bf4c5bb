// A second reference for CAST-128, beside Botan's.
#pragma once

#include <botan/block_cipher.h>
#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/vectors.h"

namespace vlm::test {

// OpenSSL's CAST5 with its legacy provider, for the keys of 40 to 80 bits
// (12 rounds) that Botan refuses. The test target links Botan only, so
// libcrypto is opened at run time.
class OpenSslCast5 final : public Botan::Block_Cipher_Fixed_Params<8, 5, 16> {
public:
    OpenSslCast5()
    {
        // Opened first, since each Get below looks its function up in this handle.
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
        // The null context is OpenSSL's default one. CAST5 is in the legacy provider, and loading
        // a provider explicitly stops OpenSSL from loading the default one by itself, so both are
        // loaded.
        legacy_ = providerLoad_(nullptr, "legacy");
        default_ = providerLoad_(nullptr, "default");
        if (!legacy_ || !default_)
            throw std::runtime_error("cannot load the OpenSSL providers");
        cipher_ = fetch_(nullptr, "CAST5-ECB", nullptr);
        if (!cipher_)
            throw std::runtime_error("OpenSSL has no CAST5-ECB");
    }
    // Releases in reverse order of acquisition. The library closes last because the function
    // pointers called here point into it.
    ~OpenSslCast5() override
    {
        cipherFree_(cipher_);
        providerUnload_(default_);
        providerUnload_(legacy_);
        dlclose(lib_);
    }
    // A copy would release the same handles a second time.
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
    // With the key empty, Run refuses to work until a new one is set.
    void clear() override { key_.clear(); }
    std::string name() const override { return "OpenSSL CAST5"; }
    Botan::BlockCipher* clone() const override { return new OpenSslCast5; }

private:
    // Only the raw key is kept; Run has OpenSSL expand it again on every call.
    void key_schedule(const std::uint8_t key[], std::size_t length) override { key_.assign(key, key + length); }

    void Run(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, int encrypt) const
    {
        verify_key_set(!key_.empty());
        std::unique_ptr<EVP_CIPHER_CTX, decltype(ctxFree_)> ctx(ctxNew_(), ctxFree_);
        const int length = int(blocks * BLOCK_SIZE);
        int n = 0;
        // The cipher is chosen first and the key given in a second call, because the length must
        // be set in between: a 5-byte key would otherwise be read as CAST5's default 16 bytes.
        // Padding is off because decryption would hold back the last block: for 3 blocks, n would
        // be 16 and not 24.
        if (!ctx || !init_(ctx.get(), cipher_, nullptr, nullptr, encrypt, nullptr) ||
            !setKeyLength_(ctx.get(), int(key_.size())) ||
            !init_(ctx.get(), nullptr, key_.data(), nullptr, encrypt, nullptr) || !setPadding_(ctx.get(), 0) ||
            !update_(ctx.get(), out, &n, in, length) || n != length)
            throw std::runtime_error("OpenSSL CAST5 failed");
    }

    // F is deduced as the function type from the member passed in, so each pointer gets the
    // signature that OpenSSL's header declares.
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
    // decltype takes just the type from the header and doesn't use the function, so nothing here
    // needs libcrypto at link time.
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

} // namespace vlm::test
