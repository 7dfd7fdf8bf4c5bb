// Text encryption with every cipher of the registry: any text decrypts
// without fault, and encrypting then decrypting restores the string from a
// rewound or a re-keyed object.
//
// Input: the cipher, the key and the initial vector, then the text.
#include <cstdint>
#include <string>

#include "cipher/base64.h"
#include "cipher/registry.h"
#include "fuzz.h"

using vlmfuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const auto classes = CipherClasses();
    const TVLM_cipherclass& cls = *classes[in.ConsumeIntegralInRange<std::size_t>(0, classes.size() - 1)];
    const vlmfuzz::Keying keying = vlmfuzz::ReadKeying(in, cls);
    const std::string text = in.ConsumeRemainingBytesAsString();

    const auto c = vlmfuzz::CreateBlockCipher(cls);
    keying.Apply(*c);

    // Decryption is CFB-8 over the Base64 decoding, so encrypting its result
    // from the same starting point gives those bytes back.
    const std::string ciphertext = Base64DecodeText(text);
    const std::string plain = c->DecryptText(text);
    Require(plain.size() == ciphertext.size(), "as many bytes as the text decodes to");
    c->Rewind();
    Require(Base64DecodeText(c->EncryptText(plain)) == ciphertext, "encryption inverts decryption");

    c->Rewind();
    const std::string sealed = c->EncryptText(text);
    Require(sealed.size() == (text.size() + 2) / 3 * 4, "the text has ((n + 2) / 3) * 4 characters");
    c->Rewind();
    Require(c->DecryptText(sealed) == text, "decryption after Rewind restores the string");
    keying.Apply(*c);
    Require(c->DecryptText(sealed) == text, "decryption after keying again restores the string");
    return 0;
}
