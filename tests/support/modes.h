// The five chaining modes as a table, and one call of a mode operation.
#pragma once

#include <cstdint>
#include <vector>

#include "cipher/cipher.h"

namespace vlm::test {

using ModeOp = void (TVLM_blockcipher::*)(const std::uint8_t*, std::uint8_t*, std::uint32_t);

struct Mode {
    const char* name;
    TVLM_ciphermode mode;
    ModeOp encrypt;
    ModeOp decrypt;
};

inline constexpr Mode Modes[] = {
    {"CBC", cmCBC, &TVLM_blockcipher::EncryptModeCBC, &TVLM_blockcipher::DecryptModeCBC},
    {"CFB8", cmCFB8bit, &TVLM_blockcipher::EncryptModeCFB8bit, &TVLM_blockcipher::DecryptModeCFB8bit},
    {"CFBblock", cmCFBblock, &TVLM_blockcipher::EncryptModeCFBblock, &TVLM_blockcipher::DecryptModeCFBblock},
    {"OFB", cmOFB, &TVLM_blockcipher::EncryptModeOFB, &TVLM_blockcipher::DecryptModeOFB},
    {"CTR", cmCTR, &TVLM_blockcipher::EncryptModeCTR, &TVLM_blockcipher::DecryptModeCTR},
};

// The operation over a copy of `in`, into a buffer that starts out
// filled with 0xEE so that a byte left unwritten shows.
inline std::vector<std::uint8_t> Apply(TVLM_blockcipher& c, ModeOp op, const std::vector<std::uint8_t>& in)
{
    std::vector<std::uint8_t> out(in.size(), 0xEE);
    (c.*op)(in.data(), out.data(), static_cast<std::uint32_t>(in.size()));
    return out;
}

} // namespace vlm::test
