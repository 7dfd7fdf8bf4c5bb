// Keeps the optimiser from re-associating a value into a longer chain.
#pragma once

#include <cstdint>

// Table-driven rounds join independent lookups; in a chaining mode every round
// waits for the previous one, so a tree of XORs or ORs beats the linear chain
// that the compiler would otherwise rebuild. The value itself is unchanged.
inline void ValueBarrier(std::uint32_t& x)
{
#if defined(__GNUC__) || defined(__clang__)
    __asm__("" : "+r"(x));
#else
    (void)x;
#endif
}
