// What the gate before the judgement (MayBePlausible) shares with its
// AVX-512 unit: the test of text and uneven bytes from its counts.
#pragma once

#include <cstdint>

#include "job/plausibility.h"

namespace vlm::gate {

// Whether `n` bytes may be text (no byte that text of neither kind has) or
// have a chi-square that may exceed ChiSquareThreshold, from `pairs`, the
// pairs of equal bytes among them: the sum of the squared counts is n plus
// twice the pairs, so the chi-square exceeds the threshold only where
// 256 (n + 2 pairs) > n (n + threshold); met with equality too, against
// rounding.
constexpr bool MayBeTextOrUneven(bool notText, std::uint64_t n, std::uint64_t pairs)
{
    return !notText || 256 * (n + 2 * pairs) >= n * (n + static_cast<std::uint64_t>(ChiSquareThreshold));
}

#ifdef VLM_GATE_AVX512
// The same test of exactly 64 bytes (what a search gates), in its own unit
// built with -mavx512f -mavx512bw.
bool MayBeTextOrUneven64Avx512(const std::uint8_t* start);
#endif

} // namespace vlm::gate
