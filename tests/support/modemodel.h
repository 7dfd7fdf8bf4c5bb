// The five chaining modes written out from their equations, one block
// operation at a time, to check the library's mode operations against.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cipher/cipher.h"

namespace vlm::test {

// cv += 1 as a big-endian number; the carry out of byte 0 is lost.
inline void IncrementCounter(std::vector<std::uint8_t>& cv)
{
    for (std::size_t i = cv.size(); i-- > 0;)
        if (++cv[i] != 0)
            break;
}

// One call of `mode` over `in`, starting from the chaining value cv, which
// ends as the call leaves it. E is a cipher keyed like the one under test
// but separate from it, so that only its block function is used.
inline std::vector<std::uint8_t> ModeModel(TVLM_blockcipher& E, TVLM_ciphermode mode,
                                           const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& cv)
{
    using Bytes = std::vector<std::uint8_t>;
    const auto encrypt = [&E](Bytes x) {
        E.EncryptBlock(x.data(), x.data());
        return x;
    };
    const std::size_t B = cv.size();
    Bytes out(in.size());
    if (mode == cmCFB8bit) {
        for (std::size_t i = 0; i < in.size(); ++i) {
            out[i] = in[i] ^ encrypt(cv)[0];
            cv.erase(cv.begin());
            cv.push_back(out[i]);
        }
        return out;
    }
    const std::size_t k = in.size() / B, r = in.size() % B;
    for (std::size_t b = 0; b < k; ++b) {
        Bytes p(in.begin() + b * B, in.begin() + (b + 1) * B), x(B);
        switch (mode) {
        case cmCBC:
            for (std::size_t i = 0; i < B; ++i)
                x[i] = p[i] ^ cv[i];
            cv = x = encrypt(x);
            break;
        case cmCFBblock:
            cv = encrypt(cv);
            for (std::size_t i = 0; i < B; ++i)
                cv[i] = x[i] = p[i] ^ cv[i];
            break;
        case cmOFB:
            cv = encrypt(cv);
            for (std::size_t i = 0; i < B; ++i)
                x[i] = p[i] ^ cv[i];
            break;
        default: { // CTR
            const Bytes t = encrypt(cv);
            IncrementCounter(cv);
            for (std::size_t i = 0; i < B; ++i)
                x[i] = p[i] ^ t[i];
        }
        }
        std::copy(x.begin(), x.end(), out.begin() + b * B);
    }
    if (r > 0) {
        const Bytes t = encrypt(cv);
        if (mode == cmCTR)
            IncrementCounter(cv);
        else
            cv = t;
        for (std::size_t i = 0; i < r; ++i)
            out[k * B + i] = in[k * B + i] ^ t[i];
    }
    return out;
}

} // namespace vlm::test
