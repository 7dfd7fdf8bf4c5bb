// What the fuzz harnesses share: a check that stops the run, and a block
// cipher keyed with a key of any valid size taken from the input.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "cipher/cipher.h"

namespace vlmfuzz {

using Bytes = std::vector<std::uint8_t>;

// A property the input broke: abort, which libFuzzer records as a crash
// and saves the input for.
inline void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// Exactly n bytes from the input, zeros once it runs out; held in a buffer of
// exactly that size, so that a read past its end shows under ASan.
inline Bytes ExactBytes(FuzzedDataProvider& in, std::size_t n)
{
    const Bytes got = in.ConsumeBytes<std::uint8_t>(n);
    Bytes b(n);
    std::copy(got.begin(), got.end(), b.begin());
    return b;
}

inline std::unique_ptr<TVLM_blockcipher> CreateBlockCipher(const TVLM_cipherclass& cls)
{
    std::unique_ptr<TVLM_cipher> c = cls.Create();
    auto* block = dynamic_cast<TVLM_blockcipher*>(c.get());
    Require(block != nullptr, "every cipher class is a block cipher");
    c.release();
    return std::unique_ptr<TVLM_blockcipher>(block);
}

// A key of any size the class accepts, and an initial vector or none.
struct Keying {
    std::uint32_t keyBits;
    Bytes key;
    std::optional<Bytes> iv;

    void Apply(TVLM_blockcipher& c) const { c.Setup(key.data(), keyBits, iv ? iv->data() : nullptr); }
};

inline Keying ReadKeying(FuzzedDataProvider& in, const TVLM_cipherclass& cls)
{
    Keying k;
    k.keyBits = 4 * in.ConsumeIntegralInRange<std::uint32_t>(1, cls.QueryMaxKeySize() / 4);
    k.key = ExactBytes(in, (k.keyBits + 7) / 8);
    if (in.ConsumeBool())
        k.iv = ExactBytes(in, cls.QueryBlockSize() / 8);
    return k;
}

} // namespace vlmfuzz
