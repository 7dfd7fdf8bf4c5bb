// Built with -mvaes -mavx512f -maes; runs only where the processor has VAES
// and AVX-512.
#include "cipher/algorithms/rijndael/lanes.h"

namespace vlm::rijndael {
namespace {

// Four blocks per register.
struct TZmm {
    using V = __m512i;
    static constexpr std::size_t Blocks = 4;
    static V Load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
    static void Store(std::uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
    // The zero-masked form: GCC 12 warns of the plain one's undefined start.
    static V Key(const TRoundKey& k) { return _mm512_maskz_broadcast_i32x4(0xFFFF, TXmm::Key(k)); }
    static V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
    static V Enc(V a, V k) { return _mm512_aesenc_epi128(a, k); }
    static V EncLast(V a, V k) { return _mm512_aesenclast_epi128(a, k); }
    static V Dec(V a, V k) { return _mm512_aesdec_epi128(a, k); }
    static V DecLast(V a, V k) { return _mm512_aesdeclast_epi128(a, k); }
    // The top block of c broadcast, then v's first three; zero-masked forms
    // for the same reason.
    static V ShiftIn(__m128i c, V v)
    {
        return _mm512_maskz_alignr_epi64(0xFF, v, _mm512_maskz_broadcast_i32x4(0xFFFF, c), 6);
    }
};

} // namespace

const TKernel Vaes512Kernel{"VAES-512",  &Crypt<TZmm, 8, false>, &Crypt<TZmm, 8, true>,
                            &EncryptCbc, &DecryptCbc<TZmm, 8>,   &ExpandKey128AesNi};

} // namespace vlm::rijndael
