#include "cipher/cpu.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

namespace vlm::cpu {

namespace {

struct TFeatures {
    bool aesni = false, bmi2 = false, avx2 = false, vaes = false, avx512 = false;
    unsigned vectorBytes = 0;
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// Asked of CPUID and XGETBV directly: the compilers' feature builtins do not
// all know VAES.
TFeatures Detect()
{
    TFeatures f;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return f;
    f.vectorBytes = 16; // SSE2 is part of x86-64
    const bool aes = c >> 25 & 1, sse41 = c >> 19 & 1, osxsave = c >> 27 & 1, avx = c >> 28 & 1;
    f.aesni = aes && sse41;
    // The wider registers count only where the OS saves them on a switch.
    unsigned xcr0 = 0, xcr0High = 0;
    if (osxsave)
        __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    const bool ymmSaved = (xcr0 & 0x06) == 0x06, zmmSaved = (xcr0 & 0xE6) == 0xE6;
    if (avx && ymmSaved)
        f.vectorBytes = zmmSaved ? 64 : 32;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return f;
    f.bmi2 = (b >> 3 & 1) && (b >> 8 & 1); // BMI1 and BMI2
    f.avx2 = avx && ymmSaved && (b >> 5 & 1);
    f.vaes = f.avx2 && (c >> 9 & 1);
    f.avx512 = zmmSaved && (b >> 16 & 1) && (b >> 30 & 1) && (b >> 31 & 1); // F, BW, VL
    return f;
}

#else

TFeatures Detect() { return {}; }

#endif

const TFeatures& Machine()
{
    static const TFeatures machine = Detect();
    return machine;
}

const TFeatures& Features()
{
    static const TFeatures features = PortableOnly() ? TFeatures{} : Machine();
    return features;
}

} // namespace

bool PortableOnly()
{
    static const bool portable = [] {
        const char* value = std::getenv("VELLUMOR_PORTABLE");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }();
    return portable;
}

bool HasAesNi() { return Features().aesni; }
bool HasBmi2() { return Features().bmi2; }
bool HasAvx2() { return Features().avx2; }
bool HasVaes() { return Features().vaes; }
bool HasAvx512() { return Features().avx512; }
unsigned VectorRegisterBytes() { return Machine().vectorBytes; }

} // namespace vlm::cpu
