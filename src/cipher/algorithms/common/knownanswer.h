// The known-answer loop of the ciphers' self tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vlm::selftest {

template <std::size_t B>
struct KnownAnswer {
    std::uint8_t key[32];
    std::uint32_t keyBits;
    std::uint8_t plain[B];
    std::uint8_t cipher[B];
};

// Every operation runs for every vector; once a comparison has failed the
// later ones are skipped.
template <class Cipher, std::size_t B, std::size_t N>
bool RunKnownAnswers(const KnownAnswer<B> (&vectors)[N])
{
    Cipher cipher;
    bool ok = true;
    for (const KnownAnswer<B>& v : vectors) {
        std::uint8_t work[B];
        cipher.Setup(v.key, v.keyBits);
        cipher.EncryptBlock(v.plain, work);
        ok = ok && std::equal(work, work + B, v.cipher);
        cipher.DecryptBlock(work, work);
        ok = ok && std::equal(work, work + B, v.plain);
        cipher.Wipe();
    }
    return ok;
}

} // namespace vlm::selftest
