#include "cipher/md5.h"

#include <cstring>

#include "cipher/cpu.h"
#include "cipher/endian.h"
#include "cipher/ids.h"
#include "cipher/md5rounds.h"

namespace {

using vlm::md5::Compress;

// Eight lanes, in two SSE2 registers (the baseline of x86-64, and what GCC
// makes of 16-byte vectors elsewhere): two independent chains per step.
using TLanes = vlm::md5::TVectorPair<std::uint32_t __attribute__((vector_size(16)))>;

// By value: Clang binds no reference to a vector's element.
std::uint32_t Lane(const TLanes& w, std::size_t l) { return l < 4 ? w.low[l] : w.high[l - 4]; }
void SetLane(TLanes& w, std::size_t l, std::uint32_t v)
{
    if (l < 4)
        w.low[l] = v;
    else
        w.high[l - 4] = v;
}

constexpr std::size_t SseLanes = 8;
static_assert(Md5Lanes % SseLanes == 0);

// The first `count` lanes, word i of lane l's block at x[i][l] and its state
// likewise: all of them at once on AVX-512 where the processor has it
// (chosen once), whose rotations and round functions are one instruction
// each; eight at a time in SSE2 otherwise.
void CompressLanes(std::uint32_t (&state)[4][Md5Lanes], const std::uint32_t (&x)[16][Md5Lanes], std::size_t count)
{
#ifdef VLM_MD5_AVX512
    static const bool wide = vlm::cpu::HasAvx512();
    if (wide)
        return vlm::md5::CompressLanesAvx512(state, x);
#endif
    for (std::size_t first = 0; first < count; first += SseLanes) {
        TLanes w[16], s[4];
        for (std::size_t l = 0; l < SseLanes; ++l) {
            for (int i = 0; i < 16; ++i)
                SetLane(w[i], l, x[i][first + l]);
            for (int i = 0; i < 4; ++i)
                SetLane(s[i], l, state[i][first + l]);
        }
        Compress(s, w);
        for (std::size_t l = 0; l < SseLanes; ++l)
            for (int i = 0; i < 4; ++i)
                state[i][first + l] = Lane(s[i], l);
        SecureZero(w, sizeof w);
        SecureZero(s, sizeof s);
    }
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
    std::uint32_t x[16][Md5Lanes], state[4][Md5Lanes];
    const std::uint32_t start[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (std::size_t l = 0; l < Md5Lanes; ++l) {
        for (int i = 0; i < 16; ++i)
            x[i][l] = LoadLE32(blocks[l] + 4 * i);
        for (int i = 0; i < 4; ++i)
            state[i][l] = start[i];
    }
    CompressLanes(state, x, messages.size());
    for (std::size_t l = 0; l < messages.size(); ++l)
        for (int i = 0; i < 4; ++i)
            StoreLE32(digests[l].data() + 4 * i, state[i][l]);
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
    // Reuses the object, which also checks that nothing carries over from the first message.
    md5.Start();
    md5.AbsorbText("abcdefghijklmnopqrstuvwxyz");
    md5.Finish(digest);
    const bool second = std::memcmp(digest, alphabet, 16) == 0;
    return first && second;
}
