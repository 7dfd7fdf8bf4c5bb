/*
 * Computes MD5 over a message delivered in pieces of any length. Start loads the initial state,
 * Absorb counts the bits and gathers bytes into a 64-byte block, and CompressBlock folds each full
 * block into the four-word state. Finish pads the last block, writes the 16-byte digest and wipes
 * the object, so another message needs a new Start. Absorb and Finish throw when no Start is in
 * effect.
 */
#include "cipher/md5.h"

#include <cstring>

#include "cipher/endian.h"
#include "cipher/ids.h"

namespace {

// s must stay within 1 to 31, since a shift by 32 is undefined; the steps use 4 to 23.
inline std::uint32_t Rotl(std::uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// A bitwise choice: where x has a 1 the result takes y, where it has a 0 it takes z.
inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
// The same choice with z as selector: 1 takes x, 0 takes y.
inline std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (z & (x ^ y)); }
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

// Only a changes. Callers rotate the four variables through the argument positions, so four steps
// update each of them once.
template <std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int s,
                 std::uint32_t t)
{
    a = b + Rotl(a + Fn(b, c, d) + x + t, s);
}

} // namespace

TVLM_md5::TVLM_md5(TComponent* owner) : TVLM_hash(owner) {}

TVLM_md5::~TVLM_md5() { Wipe(); }

std::uint32_t TVLM_md5::QueryId() { return VLM_ID_MD5; }
std::string TVLM_md5::QueryAlgorithm() { return "MD5"; }

// Besides erasing message data, this leaves the block buffer all zero, which the padding in Finish
// depends on.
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
    // Restarting in mid-message drops whatever was absorbed so far.
    Wipe();
    digestState_ = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    SetStarted(true);
}

void TVLM_md5::Absorb(const std::uint8_t* buffer, std::uint32_t byteCount)
{
    if (!IsStarted())
        throw EVLM_hash("Hash not initialized");
    // The length is kept as a 64-bit bit count in two words. The top three bits of byteCount would
    // be lost by the shift below, so they go to the high word: 0x20000000 bytes add 1 here and 0
    // to the low word.
    bitCountHigh_ += byteCount >> 29;
    const std::uint32_t lowBits = byteCount << 3;
    bitCountLow_ += lowBits;
    // An unsigned sum smaller than its addend has wrapped: 0xFFFFFFF8 + 16 gives 8, so a carry is
    // due.
    if (bitCountLow_ < lowBits)
        ++bitCountHigh_;
    while (byteCount > 0) {
        const std::uint32_t space = 64 - std::uint32_t(blockFill_);
        // Input that exactly fills the block takes the other path and is compressed at once, so
        // blockFill_ is at most 63 between calls.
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
    // There is always room for this byte, and those after it are already zero because
    // CompressBlock clears the buffer.
    blockBuffer_[blockFill_] = 0x80;
    // The length needs bytes 56 to 63. With 55 bytes held, the marker lands at 55 and all fits;
    // with 56 it would occupy the length's place, so the length goes into a further block of
    // zeros.
    if (blockFill_ >= 56)
        CompressBlock();
    // Low word first: for "abc" the count is 24, so byte 56 becomes 0x18.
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
    // Work on copies, because the old state is added back after the last step.
    std::uint32_t a = digestState_[0], b = digestState_[1], c = digestState_[2], d = digestState_[3];

    // clang-format off
    Step<F>(a, b, c, d, x[0], 7, 0xd76aa478);   Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
    Step<F>(c, d, a, b, x[2], 17, 0x242070db);  Step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
    Step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);   Step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
    Step<F>(c, d, a, b, x[6], 17, 0xa8304613);  Step<F>(b, c, d, a, x[7], 22, 0xfd469501);
    Step<F>(a, b, c, d, x[8], 7, 0x698098d8);   Step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
    Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1); Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
    Step<F>(a, b, c, d, x[12], 7, 0x6b901122);  Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
    Step<F>(c, d, a, b, x[14], 17, 0xa679438e); Step<F>(b, c, d, a, x[15], 22, 0x49b40821);

    // The second round takes the words five apart, modulo 16, starting at 1.
    Step<G>(a, b, c, d, x[1], 5, 0xf61e2562);   Step<G>(d, a, b, c, x[6], 9, 0xc040b340);
    Step<G>(c, d, a, b, x[11], 14, 0x265e5a51); Step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    Step<G>(a, b, c, d, x[5], 5, 0xd62f105d);   Step<G>(d, a, b, c, x[10], 9, 0x02441453);
    Step<G>(c, d, a, b, x[15], 14, 0xd8a1e681); Step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    Step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);   Step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
    Step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);  Step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
    Step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);  Step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    Step<G>(c, d, a, b, x[7], 14, 0x676f02d9);  Step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Three apart, starting at 5.
    Step<H>(a, b, c, d, x[5], 4, 0xfffa3942);   Step<H>(d, a, b, c, x[8], 11, 0x8771f681);
    Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122); Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
    Step<H>(a, b, c, d, x[1], 4, 0xa4beea44);   Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);  Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
    Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);  Step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
    Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);  Step<H>(b, c, d, a, x[6], 23, 0x04881d05);
    Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);   Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
    Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8); Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

    // Seven apart, starting at 0.
    Step<I>(a, b, c, d, x[0], 6, 0xf4292244);   Step<I>(d, a, b, c, x[7], 10, 0x432aff97);
    Step<I>(c, d, a, b, x[14], 15, 0xab9423a7); Step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
    Step<I>(a, b, c, d, x[12], 6, 0x655b59c3);  Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    Step<I>(c, d, a, b, x[10], 15, 0xffeff47d); Step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
    Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);   Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    Step<I>(c, d, a, b, x[6], 15, 0xa3014314);  Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
    Step<I>(a, b, c, d, x[4], 6, 0xf7537e82);   Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
    Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);  Step<I>(b, c, d, a, x[9], 21, 0xeb86d391);
    // clang-format on

    digestState_[0] += a;
    digestState_[1] += b;
    digestState_[2] += c;
    digestState_[3] += d;
    SecureZero(x, sizeof x);
    // The cleared buffer and zero fill let Absorb or Finish begin the next block directly.
    blockFill_ = 0;
    SecureZero(blockBuffer_.data(), blockBuffer_.size());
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
    // Reuses the object, which also checks that nothing carries over from the first message.
    md5.Start();
    md5.AbsorbText("abcdefghijklmnopqrstuvwxyz");
    md5.Finish(digest);
    const bool second = std::memcmp(digest, alphabet, 16) == 0;
    return first && second;
}
