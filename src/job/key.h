// The key material a pass phrase gives: the MD5 digest of its bytes, taken
// once and kept in wiped storage, so that the pass phrase itself can go at
// once and many files can be keyed from it. Taking it leaves no trace of the
// pass phrase on the stack or in the registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cipher/cipher.h"
#include "cipher/wipe.h"

// Under this many characters a new pass phrase is worth a warning: with an
// unsalted MD5 as its key, a short one falls to guessing.
inline constexpr std::size_t ShortPassphraseCharacters = 8;
// Whether a non-empty pass phrase is that short, counting its characters as
// UTF-8 (near enough for a warning in another character set).
bool IsShortPassphrase(std::string_view passphrase);

class TPassphraseKey final {
public:
    explicit TPassphraseKey(std::string_view passphrase);
    // Filled with 0xFF, as the cipher leaves a digest it keyed from.
    ~TPassphraseKey() { SecureFill(digest_.data(), digest_.size(), 0xFF); }
    TPassphraseKey(const TPassphraseKey&) = delete;
    TPassphraseKey& operator=(const TPassphraseKey&) = delete;

    // Whether both came from the same bytes.
    bool operator==(const TPassphraseKey& other) const { return digest_ == other.digest_; }

    // Keys `cipher` exactly as SetupFromPassphrase with MD5 does.
    void Key(TVLM_cipher& cipher) const;

    // The digest, DigestSize bytes into `out`, for keying where this object
    // cannot go: another of the page's workers, with memory of its own.
    static constexpr std::size_t DigestSize = 16;
    void CopyDigest(std::uint8_t* out) const;

private:
    SecureArray<std::uint8_t, DigestSize> digest_;
};
