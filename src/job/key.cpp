#include "job/key.h"

#include "cipher/md5.h"

TPassphraseKey::TPassphraseKey(std::string_view passphrase)
{
    TVLM_md5 md5(nullptr);
    md5.Start();
    md5.AbsorbText(passphrase);
    md5.Finish(digest_.data());
    WipeVectorRegisters();
}

void TPassphraseKey::Key(TVLM_cipher& cipher) const
{
    cipher.SetupFromDigest(digest_.data(), static_cast<std::uint32_t>(8 * digest_.size()));
}
