// Built with -maes -msse4.1; runs only where the processor has AES-NI.
#include "cipher/algorithms/rijndael/lanes.h"

namespace vlm::rijndael {

// Eight blocks in flight cover the latency of one round instruction.
namespace {

// The next round key from the last and AESKEYGENASSIST's word for it.
__m128i NextRoundKey(__m128i key, __m128i assist)
{
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    key = _mm_xor_si128(key, _mm_slli_si128(key, 8));
    return _mm_xor_si128(key, _mm_shuffle_epi32(assist, 0xFF));
}

template <int RoundConstant>
__m128i NextRoundKey(__m128i key)
{
    return NextRoundKey(key, _mm_aeskeygenassist_si128(key, RoundConstant));
}

} // namespace

void ExpandKey128AesNi(const std::uint8_t* key, TRoundKey* keys, TRoundKey* inverseKeys)
{
    __m128i k[11];
    k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    k[1] = NextRoundKey<0x01>(k[0]);
    k[2] = NextRoundKey<0x02>(k[1]);
    k[3] = NextRoundKey<0x04>(k[2]);
    k[4] = NextRoundKey<0x08>(k[3]);
    k[5] = NextRoundKey<0x10>(k[4]);
    k[6] = NextRoundKey<0x20>(k[5]);
    k[7] = NextRoundKey<0x40>(k[6]);
    k[8] = NextRoundKey<0x80>(k[7]);
    k[9] = NextRoundKey<0x1B>(k[8]);
    k[10] = NextRoundKey<0x36>(k[9]);
    for (int r = 0; r <= 10; ++r) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(keys[r].data()), k[r]);
        const __m128i inverse = r == 0 || r == 10 ? k[r] : _mm_aesimc_si128(k[r]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(inverseKeys[r].data()), inverse);
    }
}

const TKernel AesNiKernel{"AES-NI",    &Crypt<TXmm, 8, false>, &Crypt<TXmm, 8, true>,
                          &EncryptCbc, &DecryptCbc<TXmm, 8>,   &ExpandKey128AesNi};

} // namespace vlm::rijndael
