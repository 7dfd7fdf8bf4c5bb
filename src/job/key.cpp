#include "job/key.h"

#include <cstring>

#include "cipher/md5.h"

namespace {

// A frame of its own, which the constructor wipes once it has returned.
[[gnu::noinline]] void Md5Of(std::string_view text, std::uint8_t* digest)
{
    TVLM_md5 md5(nullptr);
    md5.Start();
    md5.AbsorbText(text);
    md5.Finish(digest);
}

} // namespace

TPassphraseKey::TPassphraseKey(std::string_view passphrase)
{
    Md5Of(passphrase, digest_.data());
    // Hashing leaves the pass phrase's last block behind: on the stack it
    // used, and in the vector registers.
    WipeStackBelow();
    WipeVectorRegisters();
}

void TPassphraseKey::Key(TVLM_cipher& cipher) const
{
    cipher.SetupFromDigest(digest_.data(), static_cast<std::uint32_t>(8 * digest_.size()));
}

void TPassphraseKey::CopyDigest(std::uint8_t* out) const { std::memcpy(out, digest_.data(), digest_.size()); }

bool IsShortPassphrase(std::string_view passphrase)
{
    // A UTF-8 continuation byte (10xxxxxx) adds no character.
    std::size_t characters = 0;
    for (const char c : passphrase)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return characters > 0 && characters < ShortPassphraseCharacters;
}
