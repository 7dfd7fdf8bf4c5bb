#include "cipher/blockciphers.h"

#include <cstring>

#include "cipher/wipe.h"

namespace {

// out := a ^ b over one block, a word at a time: the algorithms load their
// input as words, and byte stores just before that stall the loads.
template <std::size_t B>
inline void XorBlock(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b)
{
    for (std::size_t i = 0; i < B; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        x ^= y;
        std::memcpy(out + i, &x, 8);
    }
}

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
    for (std::size_t i = B; i-- > 0;)
        if (++ChainVector[i] != 0)
            break;
}

template <std::size_t B>
void TVLM_blockcipherN<B>::FeedbackTail(const std::uint8_t* in, std::uint8_t* out, std::uint32_t r)
{
    EncryptBlock(ChainVector.data(), ChainVector.data());
    for (std::uint32_t i = 0; i < r; ++i)
        out[i] = in[i] ^ ChainVector[i];
}

template <std::size_t B>
void TVLM_blockcipherN<B>::EncryptModeCBC(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    CheckKeyed();
    // Chain from the previous output block where it lies, rather than through
    // a copy in ChainVector per block: one store-to-load hop less per block.
    const std::uint8_t* previous = ChainVector.data();
    for (std::uint32_t k = byteCount / B; k > 0; --k, in += B, out += B) {
        XorBlock<B>(out, in, previous);
        EncryptBlock(out, out);
        previous = out;
    }
    if (previous != ChainVector.data())
        std::memcpy(ChainVector.data(), previous, B);
    if (const std::uint32_t r = byteCount % B)
        FeedbackTail(in, out, r);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::DecryptModeCBC(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    CheckKeyed();
    Block saved;
    for (std::uint32_t k = byteCount / B; k > 0; --k, in += B, out += B) {
        std::memcpy(saved.data(), in, B);
        if (out != in)
            std::memcpy(out, in, B);
        DecryptBlock(out, out);
        XorBlock<B>(out, out, ChainVector.data());
        ChainVector = saved;
    }
    if (const std::uint32_t r = byteCount % B)
        FeedbackTail(in, out, r);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::EncryptModeCFB8bit(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    CheckKeyed();
    Block keystream;
    for (std::uint32_t i = 0; i < byteCount; ++i) {
        EncryptBlock(ChainVector.data(), keystream.data());
        out[i] = in[i] ^ keystream[0];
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
        XorBlock<B>(out, in, ChainVector.data());
        std::memcpy(ChainVector.data(), out, B);
    }
    if (const std::uint32_t r = byteCount % B)
        FeedbackTail(in, out, r);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::DecryptModeCFBblock(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    CheckKeyed();
    Block saved;
    for (std::uint32_t k = byteCount / B; k > 0; --k, in += B, out += B) {
        std::memcpy(saved.data(), in, B);
        EncryptBlock(ChainVector.data(), ChainVector.data());
        XorBlock<B>(out, in, ChainVector.data());
        ChainVector = saved;
    }
    if (const std::uint32_t r = byteCount % B)
        FeedbackTail(in, out, r);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::EncryptModeOFB(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    CheckKeyed();
    for (std::uint32_t k = byteCount / B; k > 0; --k, in += B, out += B) {
        EncryptBlock(ChainVector.data(), ChainVector.data());
        XorBlock<B>(out, in, ChainVector.data());
    }
    if (const std::uint32_t r = byteCount % B)
        FeedbackTail(in, out, r);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::DecryptModeOFB(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    EncryptModeOFB(in, out, byteCount);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::EncryptModeCTR(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    CheckKeyed();
    Block keystream;
    auto step = [&](std::uint32_t n) {
        EncryptBlock(ChainVector.data(), keystream.data());
        IncrementCounter();
        for (std::uint32_t i = 0; i < n; ++i)
            out[i] = in[i] ^ keystream[i];
    };
    for (std::uint32_t k = byteCount / B; k > 0; --k, in += B, out += B)
        step(B);
    if (const std::uint32_t r = byteCount % B)
        step(r);
}

template <std::size_t B>
void TVLM_blockcipherN<B>::DecryptModeCTR(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    EncryptModeCTR(in, out, byteCount);
}

template class TVLM_blockcipherN<8>;
template class TVLM_blockcipherN<16>;
