// Seeded random bytes: the same data on every run and every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace vlm::test {

using Bytes = std::vector<std::uint8_t>;

// The next n bytes of a generator the caller keeps.
inline Bytes RandomBytes(std::mt19937& rng, std::size_t n)
{
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

// n bytes from a generator of their own.
inline Bytes RandomBytes(std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    return RandomBytes(rng, n);
}

// n bytes of seeded printable ASCII with spaces and line ends: data a
// person stores, where a decryption is expected to look like data rather
// than like the noise of a wrong key.
inline Bytes RandomText(std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) {
        const auto r = rng() % 64;
        x = static_cast<std::uint8_t>(r == 0 ? '\n' : r < 10 ? ' ' : 'a' + r % 26);
    }
    return b;
}

} // namespace vlm::test
