// Twofish's multi-block operations, one kernel per instruction set, over the
// key as TVLM_twofish holds it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cipher/wipe.h"

namespace vlm::twofish {

// The key as the kernels read it, all of it from one register; wiped when
// it goes out of scope.
struct alignas(64) TKeyTables {
    // The key-dependent S-boxes with the MDS matrix folded in, in pairs:
    // T0[x] at 2x, T1[x] at 2x+1, T2[x] at 512+2x, T3[x] at 513+2x.
    std::array<std::uint32_t, 1024> sboxes;
    // K0-K3 input whitening, K4-K7 output whitening, K8-K39 the round keys.
    std::array<std::uint32_t, 40> schedule;

    ~TKeyTables() { SecureZero(this, sizeof *this); }
};
static_assert(offsetof(TKeyTables, schedule) == 4096, "the x86-64 kernel's offsets");

struct TKernel {
    const char* name;
    // `blocks` independent blocks; in and out are the same buffer or disjoint.
    void (*encrypt)(const TKeyTables& key, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);
    void (*decrypt)(const TKeyTables& key, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);
    // CBC decryption of as many whole groups of the kernel's as `blocks`
    // holds, with chain as for TVLM_blockcipherN::DecryptBlocksCBC; returns
    // the blocks done. Null where the block layer's own CBC over decrypt is
    // as fast.
    std::size_t (*decryptCbc)(const TKeyTables& key, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                              std::uint8_t* chain);
};

// The table rounds in plain C++, three blocks in flight: runs anywhere and
// is the reference.
extern const TKernel PortableKernel;

#ifdef VLM_TWOFISH_X86
// In its own unit, for x86-64 processors with BMI1 and BMI2; run only where
// AvailableKernels offers it. Four blocks at once, what is left through the
// portable kernel.
extern const TKernel Bmi2Kernel;
#endif

// The kernels this processor can run, the portable kernel first and the
// fastest last; only the portable kernel when the portable code is forced.
std::vector<const TKernel*> AvailableKernels();

// The last of AvailableKernels, chosen once.
const TKernel& ActiveKernel();

} // namespace vlm::twofish
