// The gate's test of a 64-byte start on AVX-512 (F and BW): the pairs of
// equal bytes from 32 comparisons of all 64 bytes against themselves turned
// round by 1 to 32 places, where the count goes byte by byte through a
// table. Runs only where the processor has AVX-512.
#include <immintrin.h>

#include <cstring>

#include "cipher/wipe.h"
#include "job/gate.h"

namespace vlm::gate {

bool MayBeTextOrUneven64Avx512(const std::uint8_t* start)
{
    // The bytes twice over, so that a load at r holds them turned round by r
    // places; a decryption's bytes, wiped.
    struct TTwice {
        alignas(64) std::uint8_t bytes[128];
        ~TTwice() { SecureZero(bytes, sizeof bytes); }
    } twice;
    std::memcpy(twice.bytes, start, 64);
    std::memcpy(twice.bytes + 64, start, 64);
    const __m512i x = _mm512_load_si512(twice.bytes);
    const auto equal = [&](int r) {
        return static_cast<std::uint64_t>(
            __builtin_popcountll(_mm512_cmpeq_epi8_mask(x, _mm512_loadu_si512(twice.bytes + r))));
    };
    // A pair d places apart shows at r = d and at r = 64 - d: turns of 1 to
    // 31 see each pair once, and a turn of 32 sees its pairs twice.
    std::uint64_t pairs = equal(32) / 2;
    for (int r = 1; r < 32; ++r)
        pairs += equal(r);
    const auto is = [&](char c) { return _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(c)); };
    const __mmask64 control = _mm512_cmplt_epu8_mask(x, _mm512_set1_epi8(0x20));
    const __mmask64 spacing = is('\t') | is('\n') | is('\f') | is('\r');
    const __mmask64 notText = (control & ~spacing) | is(0x7F);
    return MayBeTextOrUneven(notText != 0, 64, pairs);
}

} // namespace vlm::gate
