// One numbering shared by the library's ciphers and hashes.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t VLM_ID_TWOFISH = 6;
inline constexpr std::uint32_t VLM_ID_CAST128 = 7;
inline constexpr std::uint32_t VLM_ID_RIJNDAEL = 9;
inline constexpr std::uint32_t VLM_ID_CAST256 = 15;
inline constexpr std::uint32_t VLM_ID_MD5 = 16;
inline constexpr std::uint32_t VLM_ID_ICE = 20;
inline constexpr std::uint32_t VLM_ID_DES = 23;
