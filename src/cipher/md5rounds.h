// MD5's compression on W, one 32-bit word or a vector of them (the
// compression of one message, or of one in each lane), for md5.cpp and the
// units built for an instruction set. Everything has internal linkage, so
// that no copy built for a wider instruction set can be picked by the
// linker for another unit.
#pragma once

#include <cstdint>

namespace vlm::md5 {
namespace {

// Two vectors of lanes as one word: two independent chains in each step,
// for the processor to overlap.
template <class V>
struct TVectorPair {
    V low, high;
    friend TVectorPair operator+(TVectorPair x, TVectorPair y) { return {x.low + y.low, x.high + y.high}; }
    friend TVectorPair operator+(TVectorPair x, std::uint32_t y) { return {x.low + y, x.high + y}; }
    friend TVectorPair operator^(TVectorPair x, TVectorPair y) { return {x.low ^ y.low, x.high ^ y.high}; }
    friend TVectorPair operator&(TVectorPair x, TVectorPair y) { return {x.low & y.low, x.high & y.high}; }
    friend TVectorPair operator|(TVectorPair x, TVectorPair y) { return {x.low | y.low, x.high | y.high}; }
    friend TVectorPair operator~(TVectorPair x) { return {~x.low, ~x.high}; }
    friend TVectorPair operator<<(TVectorPair x, int s) { return {x.low << s, x.high << s}; }
    friend TVectorPair operator>>(TVectorPair x, int s) { return {x.low >> s, x.high >> s}; }
    TVectorPair& operator+=(TVectorPair y) { return *this = *this + y; }
};

template <class W>
inline W Rotl(W x, int s)
{
    return (x << s) | (x >> (32 - s));
}

template <class W>
inline W F(W x, W y, W z)
{
    return z ^ (x & (y ^ z));
}
template <class W>
inline W G(W x, W y, W z)
{
    return y ^ (z & (x ^ y));
}
template <class W>
inline W H(W x, W y, W z)
{
    return x ^ y ^ z;
}
template <class W>
inline W I(W x, W y, W z)
{
    return y ^ (x | ~z);
}

template <class W, W (*Fn)(W, W, W)>
inline void Step(W& a, W b, W c, W d, W x, int s, std::uint32_t t)
{
    a = b + Rotl(a + Fn(b, c, d) + x + t, s);
}

template <class W>
void Compress(W (&state)[4], const W (&x)[16])
{
    W a = state[0], b = state[1], c = state[2], d = state[3];
    // clang-format off
    Step<W, F<W>>(a, b, c, d, x[0], 7, 0xd76aa478);   Step<W, F<W>>(d, a, b, c, x[1], 12, 0xe8c7b756);
    Step<W, F<W>>(c, d, a, b, x[2], 17, 0x242070db);  Step<W, F<W>>(b, c, d, a, x[3], 22, 0xc1bdceee);
    Step<W, F<W>>(a, b, c, d, x[4], 7, 0xf57c0faf);   Step<W, F<W>>(d, a, b, c, x[5], 12, 0x4787c62a);
    Step<W, F<W>>(c, d, a, b, x[6], 17, 0xa8304613);  Step<W, F<W>>(b, c, d, a, x[7], 22, 0xfd469501);
    Step<W, F<W>>(a, b, c, d, x[8], 7, 0x698098d8);   Step<W, F<W>>(d, a, b, c, x[9], 12, 0x8b44f7af);
    Step<W, F<W>>(c, d, a, b, x[10], 17, 0xffff5bb1); Step<W, F<W>>(b, c, d, a, x[11], 22, 0x895cd7be);
    Step<W, F<W>>(a, b, c, d, x[12], 7, 0x6b901122);  Step<W, F<W>>(d, a, b, c, x[13], 12, 0xfd987193);
    Step<W, F<W>>(c, d, a, b, x[14], 17, 0xa679438e); Step<W, F<W>>(b, c, d, a, x[15], 22, 0x49b40821);

    Step<W, G<W>>(a, b, c, d, x[1], 5, 0xf61e2562);   Step<W, G<W>>(d, a, b, c, x[6], 9, 0xc040b340);
    Step<W, G<W>>(c, d, a, b, x[11], 14, 0x265e5a51); Step<W, G<W>>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    Step<W, G<W>>(a, b, c, d, x[5], 5, 0xd62f105d);   Step<W, G<W>>(d, a, b, c, x[10], 9, 0x02441453);
    Step<W, G<W>>(c, d, a, b, x[15], 14, 0xd8a1e681); Step<W, G<W>>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    Step<W, G<W>>(a, b, c, d, x[9], 5, 0x21e1cde6);   Step<W, G<W>>(d, a, b, c, x[14], 9, 0xc33707d6);
    Step<W, G<W>>(c, d, a, b, x[3], 14, 0xf4d50d87);  Step<W, G<W>>(b, c, d, a, x[8], 20, 0x455a14ed);
    Step<W, G<W>>(a, b, c, d, x[13], 5, 0xa9e3e905);  Step<W, G<W>>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    Step<W, G<W>>(c, d, a, b, x[7], 14, 0x676f02d9);  Step<W, G<W>>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    Step<W, H<W>>(a, b, c, d, x[5], 4, 0xfffa3942);   Step<W, H<W>>(d, a, b, c, x[8], 11, 0x8771f681);
    Step<W, H<W>>(c, d, a, b, x[11], 16, 0x6d9d6122); Step<W, H<W>>(b, c, d, a, x[14], 23, 0xfde5380c);
    Step<W, H<W>>(a, b, c, d, x[1], 4, 0xa4beea44);   Step<W, H<W>>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    Step<W, H<W>>(c, d, a, b, x[7], 16, 0xf6bb4b60);  Step<W, H<W>>(b, c, d, a, x[10], 23, 0xbebfbc70);
    Step<W, H<W>>(a, b, c, d, x[13], 4, 0x289b7ec6);  Step<W, H<W>>(d, a, b, c, x[0], 11, 0xeaa127fa);
    Step<W, H<W>>(c, d, a, b, x[3], 16, 0xd4ef3085);  Step<W, H<W>>(b, c, d, a, x[6], 23, 0x04881d05);
    Step<W, H<W>>(a, b, c, d, x[9], 4, 0xd9d4d039);   Step<W, H<W>>(d, a, b, c, x[12], 11, 0xe6db99e5);
    Step<W, H<W>>(c, d, a, b, x[15], 16, 0x1fa27cf8); Step<W, H<W>>(b, c, d, a, x[2], 23, 0xc4ac5665);

    Step<W, I<W>>(a, b, c, d, x[0], 6, 0xf4292244);   Step<W, I<W>>(d, a, b, c, x[7], 10, 0x432aff97);
    Step<W, I<W>>(c, d, a, b, x[14], 15, 0xab9423a7); Step<W, I<W>>(b, c, d, a, x[5], 21, 0xfc93a039);
    Step<W, I<W>>(a, b, c, d, x[12], 6, 0x655b59c3);  Step<W, I<W>>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    Step<W, I<W>>(c, d, a, b, x[10], 15, 0xffeff47d); Step<W, I<W>>(b, c, d, a, x[1], 21, 0x85845dd1);
    Step<W, I<W>>(a, b, c, d, x[8], 6, 0x6fa87e4f);   Step<W, I<W>>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    Step<W, I<W>>(c, d, a, b, x[6], 15, 0xa3014314);  Step<W, I<W>>(b, c, d, a, x[13], 21, 0x4e0811a1);
    Step<W, I<W>>(a, b, c, d, x[4], 6, 0xf7537e82);   Step<W, I<W>>(d, a, b, c, x[11], 10, 0xbd3af235);
    Step<W, I<W>>(c, d, a, b, x[2], 15, 0x2ad7d2bb);  Step<W, I<W>>(b, c, d, a, x[9], 21, 0xeb86d391);
    // clang-format on

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

#ifdef VLM_MD5_AVX512
// Md5OfShortMessages' compression of 32 blocks, word i of lane l at x[i][l];
// in its own unit, built with -mavx512f.
void CompressLanesAvx512(std::uint32_t (&state)[4][32], const std::uint32_t (&x)[16][32]);
#endif

} // namespace vlm::md5
