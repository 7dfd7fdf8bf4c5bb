#include "cipher/blockciphers.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "cipher/wipe.h"

namespace {

// out := a ^ b over n bytes, out being a, b or neither. Sixteen bytes at a
// time through a local copy, which the compiler turns into vector loads and
// stores whatever the overlap; then words: the algorithms load their input
// as words, and byte stores just before that stall the loads.
inline void Xor(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        std::uint8_t x[16], y[16];
        std::memcpy(x, a + i, 16);
        std::memcpy(y, b + i, 16);
        for (int j = 0; j < 16; ++j)
            x[j] ^= y[j];
        std::memcpy(out + i, x, 16);
    }
    // At most 15 bytes are left here, so this loop runs once at most; for an 8-byte block it does
    // all the work.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        x ^= y;
        std::memcpy(out + i, &x, 8);
    }
    for (; i < n; ++i)
        out[i] = a[i] ^ b[i];
}

// The independent blocks of a call go to the algorithm in groups of this
// many bytes: wide enough for every lane width, small enough for the stack.
constexpr std::size_t GroupBytes = 1024;

// A group's bytes, as good as the plain text, of which a call uses the
// first `used` (its largest group) and wipes only those: a call on a few
// blocks, as a search makes under each of many keys, would otherwise spend
// more on clearing the kilobyte than on its blocks.
class TGroupBuffer {
public:
    explicit TGroupBuffer(std::size_t used) : used_(used) {}
    ~TGroupBuffer() { SecureZero(bytes_, used_); }
    TGroupBuffer(const TGroupBuffer&) = delete;
    TGroupBuffer& operator=(const TGroupBuffer&) = delete;
    std::uint8_t* data() { return bytes_; }

private:
    std::uint8_t bytes_[GroupBytes];
    std::size_t used_;
};

// The chains whose blocks go to one EncryptBlocks call: the widest kernel's
// lanes (DES over AVX-512, Rijndael's VAES over 512-bit registers).
constexpr std::size_t MaxChains = 32;

} // namespace

template <std::size_t B>
TVLM_blockcipherN<B>::TVLM_blockcipherN(TComponent* owner) : TVLM_blockcipher(owner)
{
    InitVector.fill(0xFF);
    ChainVector.fill(0xFF);
}

template <std::size_t B>
TVLM_blockcipherN<B>::~TVLM_blockcipherN()
{
    SecureFill(InitVector.data(), B, 0xFF);
    SecureFill(ChainVector.data(), B, 0xFF);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::Setup(const std::uint8_t* key, std::uint32_t keyBits, const std::uint8_t* iv)
{
    TVLM_cipher::Setup(key, keyBits, iv);
    ScheduleKey(key, keyBits);
    // The key schedule has to be in place by now, because a missing IV is replaced by the
    // encryption of a zero block. That starting vector depends on the key alone.
    if (iv) {
        std::memcpy(InitVector.data(), iv, B);
    } else {
        InitVector.fill(0);
        EncryptBlock(InitVector.data(), InitVector.data());
    }
    Rewind();
}

template <std::size_t B>
void TVLM_blockcipherN<B>::Wipe()
{
    // Returns both vectors to the 0xFF fill that the constructor gives them.
    SecureFill(InitVector.data(), B, 0xFF);
    SecureFill(ChainVector.data(), B, 0xFF);
    TVLM_blockcipher::Wipe();
}

template <std::size_t B>
void TVLM_blockcipherN<B>::Rewind()
{
    CheckKeyed();
    ChainVector = InitVector;
}

template <std::size_t B>
void TVLM_blockcipherN<B>::LoadIV(const std::uint8_t* iv)
{
    CheckKeyed();
    std::memcpy(InitVector.data(), iv, B);
    Rewind();
}

template <std::size_t B>
void TVLM_blockcipherN<B>::ReadChain(std::uint8_t* out)
{
    CheckKeyed();
    std::memcpy(out, ChainVector.data(), B);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::IncrementCounter()
{
    // The counter is big-endian over the whole block: a carry moves towards byte 0 only while a
    // byte wraps to zero. An ending of 00 FF becomes 01 00, and a block of all FF wraps to all
    // zero.
    for (std::size_t i = B; i-- > 0;)
        if (++ChainVector[i] != 0)
            break;
}

template <std::size_t B>
void TVLM_blockcipherN<B>::FeedbackTail(const std::uint8_t* in, std::uint8_t* out, std::uint32_t r)
{
    // The encrypted chain value serves as keystream for the last r bytes, r being less than B, so
    // encryption and decryption are the same step. ChainVector keeps the whole keystream block in
    // both directions, which leaves the two sides in step. The unused B - r bytes are not carried
    // over, so splitting data at a point other than a block boundary changes the output.
    EncryptBlock(ChainVector.data(), ChainVector.data());
    for (std::uint32_t i = 0; i < r; ++i)
        out[i] = in[i] ^ ChainVector[i];
}

template <std::size_t B>
void TVLM_blockcipherN<B>::EncryptModeCBC(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    CheckKeyed();
    const std::size_t k = byteCount / B;
    // The chain is passed for update: it must come back holding the last cipher block, since both
    // the tail and the next call start from it. With B = 16, 20 bytes make one chained block and a
    // tail of 4.
    EncryptBlocksCBC(in, out, k, ChainVector.data());
    if (const std::uint32_t r = byteCount % B)
        FeedbackTail(in + k * B, out + k * B, r);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::DecryptModeCBC(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    CheckKeyed();
    const std::size_t k = byteCount / B;
    DecryptBlocksCBC(in, out, k, ChainVector.data());
    if (const std::uint32_t r = byteCount % B)
        FeedbackTail(in + k * B, out + k * B, r);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::EncryptChainsCBC(std::span<const TVLM_cbcchain> chains)
{
    CheckKeyed();
    for (std::size_t first = 0; first < chains.size(); first += MaxChains)
        EncryptChainGroup(chains.subspan(first, std::min(MaxChains, chains.size() - first)));
}

template <std::size_t B>
void TVLM_blockcipherN<B>::EncryptChainGroup(std::span<const TVLM_cbcchain> group)
{
    // Longest first: the chains that still have a block at step i are then
    // the first `running`.
    std::array<const TVLM_cbcchain*, MaxChains> order{};
    std::array<const std::uint8_t*, MaxChains> previous{}; // each one's last cipher block
    for (std::size_t j = 0; j < group.size(); ++j)
        order[j] = &group[j];
    std::sort(order.begin(), order.begin() + group.size(),
              [](const TVLM_cbcchain* a, const TVLM_cbcchain* b) { return a->byteCount / B > b->byteCount / B; });
    for (std::size_t j = 0; j < group.size(); ++j)
        previous[j] = order[j]->chain;
    // P ^ (previous C) before it is encrypted: as good as the plain text.
    SecureArray<std::uint8_t, MaxChains * B> lanes;
    std::size_t running = group.size();
    for (std::size_t at = 0;; at += B) {
        while (running > 0 && order[running - 1]->byteCount / B * B <= at)
            --running;
        if (running == 0)
            break;
        for (std::size_t j = 0; j < running; ++j)
            Xor(lanes.data() + j * B, order[j]->in + at, previous[j], B);
        EncryptBlocks(lanes.data(), lanes.data(), running);
        for (std::size_t j = 0; j < running; ++j) {
            std::memcpy(order[j]->out + at, lanes.data() + j * B, B);
            previous[j] = order[j]->out + at;
        }
    }
    // The tail rule, CV := E(CV) and the tail XORed with it, for all the
    // chains that end in part of a block at once.
    std::size_t tails = 0;
    for (std::size_t j = 0; j < group.size(); ++j)
        if (order[j]->byteCount % B)
            std::memcpy(lanes.data() + tails++ * B, previous[j], B);
    if (tails > 0)
        EncryptBlocks(lanes.data(), lanes.data(), tails);
    for (std::size_t j = 0, t = 0; j < group.size(); ++j) {
        const TVLM_cbcchain& c = *order[j];
        if (const std::uint32_t r = c.byteCount % B) {
            const std::size_t full = c.byteCount - r;
            Xor(c.out + full, c.in + full, lanes.data() + t * B, r);
            std::memcpy(c.chain, lanes.data() + t++ * B, B);
        } else if (previous[j] != c.chain) {
            std::memcpy(c.chain, previous[j], B);
        }
    }
}

template <std::size_t B>
void TVLM_blockcipherN<B>::DecryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                                            std::uint8_t* chain)
{
    constexpr std::size_t G = GroupBytes / B;
    // D(C) = P ^ (previous C): as good as the plain text.
    TGroupBuffer decrypted(std::min(blocks, G) * B);
    for (std::size_t k = blocks; k > 0;) {
        const std::size_t g = k < G ? k : G;
        DecryptBlocks(in, decrypted.data(), g);
        Block last;
        std::memcpy(last.data(), in + (g - 1) * B, B);
        // Last block first: in place, out block j overwrites the cipher
        // block that block j + 1 still needs.
        for (std::size_t j = g - 1; j > 0; --j)
            Xor(out + j * B, decrypted.data() + j * B, in + (j - 1) * B, B);
        Xor(out, decrypted.data(), chain, B);
        std::memcpy(chain, last.data(), B);
        in += g * B;
        out += g * B;
        k -= g;
    }
}

template <std::size_t B>
void TVLM_blockcipherN<B>::EncryptModeCFB8bit(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    CheckKeyed();
    Block keystream;
    for (std::uint32_t i = 0; i < byteCount; ++i) {
        EncryptBlock(ChainVector.data(), keystream.data());
        out[i] = in[i] ^ keystream[0];
        // The chain is a shift register: the oldest byte drops out at the front and the new cipher
        // byte enters at the end. Each byte therefore costs a full block encryption.
        std::memmove(ChainVector.data(), ChainVector.data() + 1, B - 1);
        ChainVector[B - 1] = out[i];
    }
}

template <std::size_t B>
void TVLM_blockcipherN<B>::DecryptModeCFB8bit(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    CheckKeyed();
    Block keystream;
    for (std::uint32_t i = 0; i < byteCount; ++i) {
        // Kept aside because in place the write to out[i] replaces the cipher byte that the chain
        // still needs.
        const std::uint8_t c = in[i];
        EncryptBlock(ChainVector.data(), keystream.data());
        out[i] = c ^ keystream[0];
        std::memmove(ChainVector.data(), ChainVector.data() + 1, B - 1);
        ChainVector[B - 1] = c;
    }
}

template <std::size_t B>
void TVLM_blockcipherN<B>::EncryptModeCFBblock(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    CheckKeyed();
    for (std::uint32_t k = byteCount / B; k > 0; --k, in += B, out += B) {
        EncryptBlock(ChainVector.data(), ChainVector.data());
        Xor(out, in, ChainVector.data(), B);
        // The chain held the keystream for the XOR; now it takes the cipher block, which is the
        // input for the next one.
        std::memcpy(ChainVector.data(), out, B);
    }
    if (const std::uint32_t r = byteCount % B)
        FeedbackTail(in, out, r);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::DecryptModeCFBblock(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    CheckKeyed();
    constexpr std::size_t G = GroupBytes / B;
    // Keystream: as good as the plain text beside the cipher text.
    TGroupBuffer keystream(std::min<std::size_t>(byteCount / B, G) * B);
    for (std::size_t k = byteCount / B; k > 0;) {
        const std::size_t g = k < G ? k : G;
        // The keystream of block j is E(cipher block j - 1), CV before the first.
        std::memcpy(keystream.data(), ChainVector.data(), B);
        std::memcpy(keystream.data() + B, in, (g - 1) * B);
        std::memcpy(ChainVector.data(), in + (g - 1) * B, B);
        EncryptBlocks(keystream.data(), keystream.data(), g);
        Xor(out, in, keystream.data(), g * B);
        in += g * B;
        out += g * B;
        k -= g;
    }
    if (const std::uint32_t r = byteCount % B)
        FeedbackTail(in, out, r);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::EncryptModeOFB(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    CheckKeyed();
    for (std::uint32_t k = byteCount / B; k > 0; --k, in += B, out += B) {
        // The chain is encrypted over and over without taking in any data, so the keystream
        // depends only on the key and the starting vector.
        EncryptBlock(ChainVector.data(), ChainVector.data());
        Xor(out, in, ChainVector.data(), B);
    }
    if (const std::uint32_t r = byteCount % B)
        FeedbackTail(in, out, r);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::DecryptModeOFB(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    // Applying the same keystream twice restores the data, so both directions share one routine.
    EncryptModeOFB(in, out, byteCount);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::EncryptModeCTR(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    CheckKeyed();
    constexpr std::size_t G = GroupBytes / B;
    TGroupBuffer keystream(std::min<std::size_t>((byteCount + B - 1) / B, G) * B);
    // A tail takes a whole counter block, like a full one.
    for (std::size_t n = byteCount; n > 0;) {
        const std::size_t g = std::min<std::size_t>((n + B - 1) / B, G);
        for (std::size_t j = 0; j < g; ++j) {
            std::memcpy(keystream.data() + j * B, ChainVector.data(), B);
            IncrementCounter();
        }
        EncryptBlocks(keystream.data(), keystream.data(), g);
        const std::size_t bytes = n < g * B ? n : g * B;
        Xor(out, in, keystream.data(), bytes);
        in += bytes;
        out += bytes;
        n -= bytes;
    }
}

template <std::size_t B>
void TVLM_blockcipherN<B>::DecryptModeCTR(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    EncryptModeCTR(in, out, byteCount);
}

// The member bodies are defined in this source file, so each block size in use must be
// instantiated here. A further size would also have to divide GroupBytes evenly to fill the group
// buffers.
template class TVLM_blockcipherN<8>;
template class TVLM_blockcipherN<16>;
