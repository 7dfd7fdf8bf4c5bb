/*
 * Forwards each primitive to libsodium. The free functions and both hash constructors go through
 * Init first, so no caller has to start the library; Update and Final rely on their constructor
 * having done so. Inputs that may be empty pass through Data on their way in. The hash objects
 * keep their running state on the heap and wipe it on destruction.
 */
#include <sodium.h>

#include <new>
#include <stdexcept>

#include "job/agecrypto.h"

namespace {

// sodium_init picks its implementations and opens the random source; it may
// be called from any thread, any number of times.
void Init()
{
    // The static runs sodium_init once, even with several threads arriving together, and keeps the
    // outcome: after a failure every later call throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not start");
}

// libsodium takes no null pointer, even for no bytes, as an empty span's may be.
const std::uint8_t* Data(std::span<const std::uint8_t> bytes)
{
    static const std::uint8_t none = 0;
    return bytes.empty() ? &none : bytes.data();
}

} // namespace

bool AgeAvailable() { return true; }

void FillRandom(std::span<std::uint8_t> out)
{
    Init();
    randombytes_buf(out.data(), out.size());
}

TSymmetricKey Scrypt(std::string_view passphrase, std::span<const std::uint8_t> salt, unsigned logN)
{
    Init();
    TSymmetricKey key;
    // The shift is done in 64 bits and needs logN below 64. At logN 18, N is 262144 and the memory
    // 128 * 8 * N = 256 MiB.
    if (crypto_pwhash_scryptsalsa208sha256_ll(
            Data({reinterpret_cast<const std::uint8_t*>(passphrase.data()), passphrase.size()}), passphrase.size(),
            Data(salt), salt.size(), std::uint64_t(1) << logN, 8, 1, key.data(), key.size()) != 0)
        throw std::bad_alloc(); // its only failure past checked parameters
    return key;
}

void AeadSeal(const TSymmetricKey& key, const TAeadNonce& nonce, std::span<const std::uint8_t> plain,
              std::span<std::uint8_t> sealed)
{
    // libsodium is not told the size of the output, so a short span would be overrun: 5 bytes of
    // plain text need exactly 21.
    if (sealed.size() != plain.size() + AeadTagSize)
        throw std::logic_error("AeadSeal: wrong output size");
    Init();
    crypto_aead_chacha20poly1305_ietf_encrypt(sealed.data(), nullptr, Data(plain), plain.size(), nullptr, 0, nullptr,
                                              nonce.data(), key.data());
}

bool AeadOpen(const TSymmetricKey& key, const TAeadNonce& nonce, std::span<const std::uint8_t> sealed,
              std::span<std::uint8_t> plain)
{
    // This also turns away input shorter than a tag: 10 sealed bytes match no plain size plus 16.
    if (sealed.size() != plain.size() + AeadTagSize)
        throw std::logic_error("AeadOpen: wrong output size");
    Init();
    return crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), nullptr, nullptr, Data(sealed), sealed.size(),
                                                     nullptr, 0, nonce.data(), key.data()) == 0;
}

struct THmacSha256::TState {
    crypto_auth_hmacsha256_state s;
};

THmacSha256::THmacSha256(std::span<const std::uint8_t> key) : state_(std::make_unique<TState>())
{
    Init();
    crypto_auth_hmacsha256_init(&state_->s, Data(key), key.size());
}

// The body runs before state_ is released, so the memory is still owned when it is wiped.
THmacSha256::~THmacSha256() { sodium_memzero(state_.get(), sizeof(TState)); }

void THmacSha256::Update(std::span<const std::uint8_t> part)
{
    crypto_auth_hmacsha256_update(&state_->s, Data(part), part.size());
}

void THmacSha256::Final(std::span<std::uint8_t, Sha256Size> tag)
{
    crypto_auth_hmacsha256_final(&state_->s, tag.data());
}

struct TContentHash::TState {
    crypto_generichash_state s;
};

TContentHash::TContentHash() : state_(std::make_unique<TState>())
{
    Init();
    // No key is given. BLAKE2b mixes the output length into its start state, so this must be the
    // size Final asks for.
    crypto_generichash_init(&state_->s, nullptr, 0, DigestSize);
}

TContentHash::~TContentHash() { sodium_memzero(state_.get(), sizeof(TState)); }

void TContentHash::Update(std::span<const std::uint8_t> part)
{
    crypto_generichash_update(&state_->s, Data(part), part.size());
}

TContentDigest TContentHash::Final()
{
    TContentDigest digest;
    crypto_generichash_final(&state_->s, digest.data(), digest.size());
    return digest;
}
