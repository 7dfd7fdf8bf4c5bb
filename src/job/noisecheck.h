// A decryption under the algorithm the user picked that looks like noise:
// what the windows and the page offer instead, before anything is written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "job/identify.h"

// Whether `cipher` decrypts the input's start to noise, and then every
// candidate judged and the one chosen, if any.
struct TNoiseCheck {
    bool noise = false;
    std::vector<TCandidate> candidates;
    const TCandidate* chosen = nullptr; // into candidates, whose elements a move keeps in place
};
TNoiseCheck CheckNoise(std::span<const std::uint8_t> start, TVLM_cipher& cipher, const TKeyCandidates& keys);

// A character set as users see it named: "UTF-8", "Windows-1252"; the
// code pages iconv calls "cp936" are Windows' too.
std::string EncodingShown(const std::string& encoding);

// "This file opens with Twofish and the pass phrase's UTF-8 bytes." and the
// question whether to decrypt it that way.
std::string OfferQuestion(const TCandidate& c, const TKeyCandidates& keys);
