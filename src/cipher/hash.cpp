/*
 * Hands text to Absorb as its raw bytes, without terminator.
 */
#include "cipher/hash.h"

void TVLM_hash::AbsorbText(std::string_view s)
{
    Absorb(reinterpret_cast<const std::uint8_t*>(s.data()), static_cast<std::uint32_t>(s.size()));
}
