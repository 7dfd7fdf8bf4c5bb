// The start of a file's encryption, exactly as a run of the whole file
// gives it: 8192-byte chunks in one chain; the sample is a whole number of
// chunks, so the first chunks of a longer file come out as they do here,
// and the rule for a short last block applies at a shorter file's end,
// which is then all of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "cipher/registry.h"
#include "job/key.h"

inline std::vector<std::uint8_t> EncryptStart(std::span<const std::uint8_t> plain, const TVLM_cipherclass& algorithm,
                                              const TPassphraseKey& key)
{
    const std::unique_ptr<TVLM_cipher> cipher = algorithm.Create();
    key.Key(*cipher);
    std::vector<std::uint8_t> encrypted(plain.begin(), plain.end());
    for (std::size_t at = 0; at < encrypted.size(); at += TVLM_cipher::StreamChunkSize) {
        const std::size_t n = std::min<std::size_t>(TVLM_cipher::StreamChunkSize, encrypted.size() - at);
        cipher->EncryptBuffer(encrypted.data() + at, encrypted.data() + at, static_cast<std::uint32_t>(n));
    }
    cipher->Wipe();
    return encrypted;
}
