// Built with -mvaes -mavx2 -maes; runs only where the processor has VAES
// and AVX2.
#include "cipher/algorithms/rijndael/lanes.h"

namespace vlm::rijndael {
namespace {

// Two blocks per register.
struct TYmm {
    using V = __m256i;
    static constexpr std::size_t Blocks = 2;
    // Unaligned load, so p needs no 32-byte alignment.
    static V Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(std::uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    // Both lanes get the same round key, since the VAES instructions work on each 128-bit lane
    // separately.
    static V Key(const TRoundKey& k) { return _mm256_broadcastsi128_si256(TXmm::Key(k)); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V Enc(V a, V k) { return _mm256_aesenc_epi128(a, k); }
    static V EncLast(V a, V k) { return _mm256_aesenclast_epi128(a, k); }
    static V Dec(V a, V k) { return _mm256_aesdec_epi128(a, k); }
    static V DecLast(V a, V k) { return _mm256_aesdeclast_epi128(a, k); }
    // Selector 0x20 takes the low half of each operand: with v = {v0, v1} the result is {c, v0}.
    // The upper half that the cast leaves undefined is never picked.
    static V ShiftIn(__m128i c, V v) { return _mm256_permute2x128_si256(_mm256_castsi128_si256(c), v, 0x20); }
};

} // namespace

// CBC encryption takes no register type: each block needs the ciphertext before it, so wider
// registers cannot help within one stream.
const TKernel Vaes256Kernel{"VAES-256",  &Crypt<TYmm, 8, false>, &Crypt<TYmm, 8, true>,
                            &EncryptCbc, &DecryptCbc<TYmm, 8>,   &ExpandKey128AesNi};

} // namespace vlm::rijndael
