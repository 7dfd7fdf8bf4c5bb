// MD5 of 32 messages at once, in two chains of sixteen lanes of 512-bit
// registers, built with -mavx512f: the steps are serial, so two chains keep
// the unit busy, and the compiler makes each rotation one instruction and
// each round function one three-input logic instruction. Runs only where
// the processor has AVX-512.
#include <cstring>

#include "cipher/md5rounds.h"
#include "cipher/wipe.h"

namespace vlm::md5 {

namespace {

using V = std::uint32_t __attribute__((vector_size(64)));
using TWide = TVectorPair<V>;
static_assert(sizeof(TWide) == 32 * 4);

} // namespace

void CompressLanesAvx512(std::uint32_t (&state)[4][32], const std::uint32_t (&x)[16][32])
{
    TWide w[16], s[4];
    std::memcpy(w, x, sizeof w);
    std::memcpy(s, state, sizeof s);
    Compress(s, w);
    std::memcpy(state, s, sizeof s);
    SecureZero(w, sizeof w);
    SecureZero(s, sizeof s);
}

} // namespace vlm::md5
