// The primitives the age format is built of, behind an interface of our
// own: the system's libsodium supplies them where the build found it, and
// elsewhere every one of them raises EAgeUnavailable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>

#include "cipher/wipe.h"

// This build has no age: the library behind it was not there.
class EAgeUnavailable : public std::runtime_error {
public:
    EAgeUnavailable() : std::runtime_error("age files are not available on this system (built without libsodium)") {}
};

// Whether the primitives are there; the others raise EAgeUnavailable otherwise.
bool AgeAvailable();

inline constexpr std::size_t AeadKeySize = 32, AeadNonceSize = 12, AeadTagSize = 16, Sha256Size = 32, DigestSize = 32;
using TSymmetricKey = SecureArray<std::uint8_t, AeadKeySize>;
using TAeadNonce = std::array<std::uint8_t, AeadNonceSize>;
using TContentDigest = std::array<std::uint8_t, DigestSize>;

// Fills `out` from the system's secure random source.
void FillRandom(std::span<std::uint8_t> out);

// scrypt with r = 8, p = 1 and N = 2^logN; raises std::bad_alloc where its
// memory (128 * 8 * N bytes) cannot be had.
TSymmetricKey Scrypt(std::string_view passphrase, std::span<const std::uint8_t> salt, unsigned logN);

// ChaCha20-Poly1305 (the IETF variant, 96-bit nonce, no associated data):
// `sealed` is the cipher text followed by the tag, AeadTagSize bytes longer
// than `plain`, and may start where `plain` does (sealing in place).
void AeadSeal(const TSymmetricKey& key, const TAeadNonce& nonce, std::span<const std::uint8_t> plain,
              std::span<std::uint8_t> sealed);
// The reverse: false, with `plain` zeroed, where the tag does not match.
bool AeadOpen(const TSymmetricKey& key, const TAeadNonce& nonce, std::span<const std::uint8_t> sealed,
              std::span<std::uint8_t> plain);

// HMAC-SHA-256 over parts given one after the other, under a key of any
// length; its state is wiped when it goes.
class THmacSha256 final {
public:
    explicit THmacSha256(std::span<const std::uint8_t> key);
    ~THmacSha256();
    THmacSha256(const THmacSha256&) = delete;
    THmacSha256& operator=(const THmacSha256&) = delete;
    void Update(std::span<const std::uint8_t> part);
    // The tag of everything given; the object is done with then.
    void Final(std::span<std::uint8_t, Sha256Size> tag);

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

// A digest of a file's content over parts given one after the other, to
// tell that two are the same: BLAKE2b-256, several times faster than
// SHA-256 in libsodium; its state is wiped when it goes.
class TContentHash final {
public:
    TContentHash();
    ~TContentHash();
    TContentHash(const TContentHash&) = delete;
    TContentHash& operator=(const TContentHash&) = delete;
    void Update(std::span<const std::uint8_t> part);
    TContentDigest Final();

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

// HKDF-SHA-256 (RFC 5869): a key of AeadKeySize bytes from `secret`.
TSymmetricKey HkdfSha256(std::span<const std::uint8_t> secret, std::span<const std::uint8_t> salt,
                         std::string_view info);
