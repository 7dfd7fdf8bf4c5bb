#include "cipher/wipe.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "cipher/cpu.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace {

using TRegister = std::array<std::uint8_t, 64>;

TRegister Pattern()
{
    TRegister r;
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<std::uint8_t>(0xA5 ^ i);
    return r;
}

// Fills registers of the upper half of the AVX-512 file, wipes, and gives
// back what they hold then. (The lower half's wide parts cannot be checked
// this way: the compiler clears them itself before the call, with
// VZEROUPPER; nothing clears registers 16 to 31, which the C library's
// copies use for just that reason.)
[[gnu::target("avx512f")]] [[gnu::noinline]] std::array<TRegister, 3> HighZmmAfterWipe()
{
    const TRegister in = Pattern();
    std::array<TRegister, 3> out{};
    __asm__ __volatile__("vmovdqu64 %0, %%zmm16\n\tvmovdqu64 %0, %%zmm23\n\tvmovdqu64 %0, %%zmm31" ::"m"(in)
                         : "xmm16", "xmm23", "xmm31");
    WipeVectorRegisters();
    __asm__ __volatile__("vmovdqu64 %%zmm16, %0\n\tvmovdqu64 %%zmm23, %1\n\tvmovdqu64 %%zmm31, %2"
                         : "=m"(out[0]), "=m"(out[1]), "=m"(out[2]));
    return out;
}

// Whatever the portable switch says: the C library's copies use the wide
// registers regardless.
TEST(Wipe, VectorRegistersAreClearedToTheLast)
{
    const unsigned width = vlm::cpu::VectorRegisterBytes();
    ASSERT_GE(width, 16u);
    if (width < 64)
        GTEST_SKIP() << "no AVX-512 here";
    for (const TRegister& r : HighZmmAfterWipe())
        EXPECT_EQ(r, TRegister{});
}

} // namespace

#endif
