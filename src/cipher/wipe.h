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

// Clears the SSE registers. Vectorised code leaves the last data it moved
// there (the block of a pass phrase being hashed, say) until other code
// needs them, and code that saves every register on the stack (the dynamic
// linker's resolvers, a signal) would copy it where WipeStackBelow cannot
// reach once the caller's frame has grown over it. Plain SSE2: every x86-64.
inline void WipeVectorRegisters()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __asm__ __volatile__("pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\t"
                         "pxor %%xmm3, %%xmm3\n\tpxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\t"
                         "pxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\tpxor %%xmm8, %%xmm8\n\t"
                         "pxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
                         "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\t"
                         "pxor %%xmm15, %%xmm15" ::
                             : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
                               "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
#endif
}
