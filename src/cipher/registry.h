// The library's classes as class values, in a fixed order, for front ends
// that list them, run their self tests or pick one by name.
#pragma once

#include <span>
#include <string_view>

#include "cipher/cipher.h"
#include "cipher/hash.h"

// Every cipher of the library, in the order the front ends list them, their
// default (ICE) first.
std::span<const TVLM_cipherclass* const> CipherClasses();
// The name documents give a class of CipherClasses() ("CAST-128", "Rijndael
// (AES)"); empty for any other class.
std::string_view CipherDisplayName(const TVLM_cipherclass& cipher);
std::span<const TVLM_hashclass* const> HashClasses();

// By QueryAlgorithm, ignoring case; null when there is no such class.
const TVLM_cipherclass* FindCipherClass(std::string_view algorithm);
