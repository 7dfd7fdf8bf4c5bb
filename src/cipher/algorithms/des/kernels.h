// DES's multi-block operations, one kernel per instruction set. Decryption
// is encryption with the round subkeys taken in reverse, so a kernel has one
// entry for both: k is the first round's two subkey words of the schedule as
// TVLM_des holds it, and step the words from one round's subkeys to the
// next (+2 to encrypt from K1, -2 to decrypt from K16).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlm::des {

struct TKernel {
    const char* name;
    // `blocks` independent blocks; in and out are the same buffer or disjoint.
    void (*crypt)(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, const std::uint32_t* k,
                  std::ptrdiff_t step);
    // The same `blocks` blocks under each of `keyCount` keys, keys[j] being
    // k for key j: out holds one run of `blocks` blocks for each key in turn,
    // and is disjoint from in. A search through many keys decrypts a few
    // blocks under each.
    void (*cryptUnderEach)(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                           const std::uint32_t* const* keys, std::size_t keyCount, std::ptrdiff_t step);
};

// The table rounds in plain C++, four blocks in flight: runs anywhere and is
// the reference.
extern const TKernel PortableKernel;

#ifdef VLM_DES_AVX512
// In its own unit, built with -mavx512f; run only where AvailableKernels
// offers it. Thirty-two blocks at once, or a block under each of thirty-two
// keys; what is left through the portable kernel.
extern const TKernel Avx512Kernel;
#endif

// The kernels this processor can run, the portable kernel first and the
// fastest last; only the portable kernel when the portable code is forced.
std::vector<const TKernel*> AvailableKernels();

// The last of AvailableKernels, chosen once.
const TKernel& ActiveKernel();

} // namespace vlm::des
