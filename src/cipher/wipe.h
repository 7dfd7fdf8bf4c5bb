// Stores to key material that the optimiser may not remove as dead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline void SecureFill(void* p, std::size_t n, std::uint8_t value)
{
#if defined(__GNUC__) || defined(__clang__)
    std::memset(p, value, n);
    // The empty asm claims to read the memory, so the memset must happen.
    __asm__ __volatile__("" : : "r"(p) : "memory");
#else
    volatile std::uint8_t* v = static_cast<volatile std::uint8_t*>(p);
    while (n--)
        *v++ = value;
#endif
}

inline void SecureZero(void* p, std::size_t n) { SecureFill(p, n, 0); }

// Fixed-size array for key schedules: erased when it goes out of scope.
template <class T, std::size_t N>
struct SecureArray : std::array<T, N> {
    ~SecureArray() { SecureZero(this->data(), sizeof(T) * N); }
};

// Overwrites a string's characters when it goes out of scope: std::string,
// or any string type with data() and size(), such as the window's.
template <class S>
class TWipeOnExit {
public:
    explicit TWipeOnExit(S& text) : text_(text) {}
    ~TWipeOnExit()
    {
        if (text_.size() > 0)
            SecureZero(text_.data(), std::size_t(text_.size()) * sizeof(*text_.data()));
    }
    TWipeOnExit(const TWipeOnExit&) = delete;
    TWipeOnExit& operator=(const TWipeOnExit&) = delete;

private:
    S& text_;
};

// Overwrites the stack below the caller's frame, where calls that handled a
// secret have returned from: their locals, spilled registers and the vector
// registers the dynamic linker saves there when it binds a symbol on first
// use may still hold copies.
[[gnu::noinline]] inline void WipeStackBelow()
{
    unsigned char area[32 * 1024];
    SecureZero(area, sizeof area);
}

// Clears every vector register the processor has: the SSE and AVX registers
// and, with AVX-512, all 32 at their full width. Vectorised code (ours, and
// the C library's copies, whatever VELLUMOR_PORTABLE says) leaves the last
// data it moved there (the block of a pass phrase being hashed, say) until
// other code needs them, and code that saves every register on the stack
// (the dynamic linker's resolvers, a signal) would copy it where
// WipeStackBelow cannot reach once the caller's frame has grown over it.
void WipeVectorRegisters();
