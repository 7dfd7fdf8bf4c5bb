// The key material a pass phrase gives: the MD5 digest of its bytes, taken
// once and kept in wiped storage, so that the pass phrase itself can go at
// once and many files can be keyed from it. Taking it leaves no trace of the
// pass phrase on the stack or in the registers.
#pragma once

#include <cstdint>
#include <string_view>

#include "cipher/cipher.h"
#include "cipher/wipe.h"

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

private:
    SecureArray<std::uint8_t, 16> digest_;
};
