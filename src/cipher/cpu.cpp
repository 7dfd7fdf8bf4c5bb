#include "cipher/cpu.h"

#include <cstdlib>
#include <cstring>

namespace vlm::cpu {

namespace {

struct TFeatures {
    bool aesni = false, avx2 = false, vaes = false, avx512 = false;
};

TFeatures Detect()
{
    TFeatures f;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    f.aesni = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
    f.avx2 = __builtin_cpu_supports("avx2");
    f.vaes = f.avx2 && __builtin_cpu_supports("vaes");
    f.avx512 =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#endif
    return f;
}

const TFeatures& Features()
{
    static const TFeatures features = PortableOnly() ? TFeatures{} : Detect();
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
bool HasAvx2() { return Features().avx2; }
bool HasVaes() { return Features().vaes; }
bool HasAvx512() { return Features().avx512; }

} // namespace vlm::cpu
