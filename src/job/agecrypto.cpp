#include "job/agecrypto.h"

TSymmetricKey HkdfSha256(std::span<const std::uint8_t> secret, std::span<const std::uint8_t> salt,
                         std::string_view info)
{
    // Extract: an empty salt is HMAC's all-zero key, as the RFC's default is.
    TSymmetricKey prk;
    THmacSha256 extract(salt);
    extract.Update(secret);
    extract.Final(prk);
    // Expand: one block of output, T(1) = HMAC(PRK, info || 1), is the whole key.
    static_assert(AeadKeySize == Sha256Size);
    TSymmetricKey key;
    THmacSha256 expand(prk);
    expand.Update({reinterpret_cast<const std::uint8_t*>(info.data()), info.size()});
    const std::uint8_t counter = 1;
    expand.Update({&counter, 1});
    expand.Final(key);
    return key;
}
