// DES's AVX-512 unit, for des.cpp to call once the processor has been found
// to offer AVX-512.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlm::des {

// Blocks the AVX-512 unit takes at once.
inline constexpr std::size_t Avx512Group = 32;

// Whole groups of Avx512Group blocks; k and step as for the portable rounds
// (the first round's subkey, then +2 or -2 words per round).
void CryptGroupsAvx512(const std::uint8_t* in, std::uint8_t* out, std::size_t groups, const std::uint32_t* k,
                       std::ptrdiff_t step);

} // namespace vlm::des
