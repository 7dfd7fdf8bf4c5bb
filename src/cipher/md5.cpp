#include "cipher/md5.h"

#include <cstring>

#include "cipher/endian.h"
#include "cipher/ids.h"

namespace {

// Every step on W, one 32-bit word or a vector of them: the compression of
// one message or of one in each lane.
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

// Eight words, in two SSE2 registers (the baseline of x86-64, and what GCC
// makes of 16-byte vectors elsewhere): two independent chains per step.
struct TLanes {
    using V = std::uint32_t __attribute__((vector_size(16)));
    V low, high;

    // By value: Clang binds no reference to a vector's element.
    std::uint32_t Get(std::size_t l) const { return l < 4 ? low[l] : high[l - 4]; }
    void Set(std::size_t l, std::uint32_t v)
    {
        if (l < 4)
            low[l] = v;
        else
            high[l - 4] = v;
    }
    friend TLanes operator+(TLanes x, TLanes y) { return {x.low + y.low, x.high + y.high}; }
    friend TLanes operator+(TLanes x, std::uint32_t y) { return {x.low + y, x.high + y}; }
    friend TLanes operator^(TLanes x, TLanes y) { return {x.low ^ y.low, x.high ^ y.high}; }
    friend TLanes operator&(TLanes x, TLanes y) { return {x.low & y.low, x.high & y.high}; }
    friend TLanes operator|(TLanes x, TLanes y) { return {x.low | y.low, x.high | y.high}; }
    friend TLanes operator~(TLanes x) { return {~x.low, ~x.high}; }
    friend TLanes operator<<(TLanes x, int s) { return {x.low << s, x.high << s}; }
    friend TLanes operator>>(TLanes x, int s) { return {x.low >> s, x.high >> s}; }
    TLanes& operator+=(TLanes y) { return *this = *this + y; }
};
static_assert(Md5Lanes == 8);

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

TVLM_md5::TVLM_md5(TComponent* owner) : TVLM_hash(owner) {}

TVLM_md5::~TVLM_md5() { Wipe(); }

std::uint32_t TVLM_md5::QueryId() { return VLM_ID_MD5; }
std::string TVLM_md5::QueryAlgorithm() { return "MD5"; }

void TVLM_md5::Wipe()
{
    bitCountHigh_ = 0;
    bitCountLow_ = 0;
    blockFill_ = 0;
    SecureZero(blockBuffer_.data(), blockBuffer_.size());
    SecureZero(digestState_.data(), sizeof digestState_);
    SetStarted(false);
}

void TVLM_md5::Start()
{
    Wipe();
    digestState_ = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    SetStarted(true);
}

void TVLM_md5::Absorb(const std::uint8_t* buffer, std::uint32_t byteCount)
{
    if (!IsStarted())
        throw EVLM_hash("Hash not initialized");
    bitCountHigh_ += byteCount >> 29;
    const std::uint32_t lowBits = byteCount << 3;
    bitCountLow_ += lowBits;
    if (bitCountLow_ < lowBits)
        ++bitCountHigh_;
    while (byteCount > 0) {
        const std::uint32_t space = 64 - std::uint32_t(blockFill_);
        if (space > byteCount) {
            std::memcpy(blockBuffer_.data() + blockFill_, buffer, byteCount);
            blockFill_ += std::int32_t(byteCount);
            return;
        }
        std::memcpy(blockBuffer_.data() + blockFill_, buffer, space);
        buffer += space;
        byteCount -= space;
        CompressBlock();
    }
}

void TVLM_md5::Finish(std::uint8_t* digest)
{
    if (!IsStarted())
        throw EVLM_hash("Hash not initialized");
    blockBuffer_[blockFill_] = 0x80;
    if (blockFill_ >= 56)
        CompressBlock();
    StoreLE32(blockBuffer_.data() + 56, bitCountLow_);
    StoreLE32(blockBuffer_.data() + 60, bitCountHigh_);
    CompressBlock();
    for (int i = 0; i < 4; ++i)
        StoreLE32(digest + 4 * i, digestState_[i]);
    Wipe();
}

void TVLM_md5::CompressBlock()
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLE32(blockBuffer_.data() + 4 * i);
    std::uint32_t state[4] = {digestState_[0], digestState_[1], digestState_[2], digestState_[3]};
    Compress(state, x);
    for (int i = 0; i < 4; ++i)
        digestState_[i] = state[i];
    SecureZero(x, sizeof x);
    SecureZero(state, sizeof state);
    blockFill_ = 0;
    SecureZero(blockBuffer_.data(), blockBuffer_.size());
}

void Md5OfShortMessages(std::span<const std::string_view> messages, std::array<std::uint8_t, 16>* digests)
{
    using W = TLanes;
    if (messages.size() > Md5Lanes)
        throw EVLM_hash("Too many messages for one MD5 pass");
    // Each message padded into its own block, as Finish pads one.
    std::uint8_t blocks[Md5Lanes][64]{};
    for (std::size_t l = 0; l < messages.size(); ++l) {
        const std::string_view m = messages[l];
        if (m.size() > Md5ShortMessage)
            throw EVLM_hash("Message too long for one MD5 block");
        std::memcpy(blocks[l], m.data(), m.size());
        blocks[l][m.size()] = 0x80;
        StoreLE32(blocks[l] + 56, static_cast<std::uint32_t>(8 * m.size()));
    }
    W x[16]{}, state[4]{};
    for (int i = 0; i < 16; ++i)
        for (std::size_t l = 0; l < Md5Lanes; ++l)
            x[i].Set(l, LoadLE32(blocks[l] + 4 * i));
    const std::uint32_t start[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (int i = 0; i < 4; ++i)
        for (std::size_t l = 0; l < Md5Lanes; ++l)
            state[i].Set(l, start[i]);
    Compress(state, x);
    for (std::size_t l = 0; l < messages.size(); ++l)
        for (int i = 0; i < 4; ++i)
            StoreLE32(digests[l].data() + 4 * i, state[i].Get(l));
    SecureZero(blocks, sizeof blocks);
    SecureZero(x, sizeof x);
    SecureZero(state, sizeof state);
}

bool TVLM_md5::RunSelfTest()
{
    static const std::uint8_t abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                         0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    static const std::uint8_t alphabet[16] = {0xc3, 0xfc, 0xd3, 0xd7, 0x61, 0x92, 0xe4, 0x00,
                                              0x7d, 0xfb, 0x49, 0x6c, 0xca, 0x67, 0xe1, 0x3b};
    TVLM_md5 md5;
    std::uint8_t digest[16];
    md5.Start();
    md5.AbsorbText("abc");
    md5.Finish(digest);
    const bool first = std::memcmp(digest, abc, 16) == 0;
    md5.Start();
    md5.AbsorbText("abcdefghijklmnopqrstuvwxyz");
    md5.Finish(digest);
    const bool second = std::memcmp(digest, alphabet, 16) == 0;
    return first && second;
}
