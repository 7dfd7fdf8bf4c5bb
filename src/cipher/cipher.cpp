/*
 * Holds the parts of a cipher that do not depend on the algorithm: keying from raw bits, a digest
 * or a pass phrase, and running the byte operations over streams and Base64 text. These reach the
 * algorithm through virtual calls, so a derived class supplies the real work. For block ciphers it
 * also picks the chaining mode from CipherMode and gives one-block-at-a-time defaults for the
 * multi-block operations. An object must be keyed before it processes data, and its chain value
 * moves on with each call, so the order of calls matters.
 */
#include "cipher/cipher.h"

#include <cstring>
#include <memory>

#include "cipher/base64.h"
#include "cipher/wipe.h"

void XorBuffer(std::uint8_t* dest, const std::uint8_t* src, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
        dest[i] ^= src[i];
}

void TVLM_cipher::Setup(const std::uint8_t*, std::uint32_t keyBits, const std::uint8_t*)
{
    // The wipe comes before the size check, so a refused size leaves a formerly keyed object
    // unkeyed rather than still under its old key.
    if (IsKeyed())
        Wipe();
    // The unit is bits: 56 passes if the class allows that many, 58 is refused because 58 % 4 is
    // 2.
    if (keyBits == 0 || keyBits % 4 != 0 || keyBits > QueryMaxKeySize())
        throw EVLM_cipher("Invalid key size");
    keyed_ = true;
}

// Clears only the flag that CheckKeyed tests. Derived layers erase their own state and then call
// down to this one.
void TVLM_cipher::Wipe() { keyed_ = false; }

void TVLM_cipher::SetupFromPassphrase(std::string_view passphrase, const TVLM_hashclass& hashClass)
{
    // Done before hashing, so the old key is gone even if the digest cannot be made.
    if (IsKeyed())
        Wipe();

    // The digest is key material: filled with 0xFF before release, on every path.
    struct Digest {
        Digest() = default;
        ~Digest()
        {
            // bytes is still null if the allocation threw, and size is set by then, so the test
            // has to be on the pointer.
            if (bytes)
                SecureFill(bytes.get(), size, 0xFF);
        }
        Digest(const Digest&) = delete;
        Digest& operator=(const Digest&) = delete;

        std::unique_ptr<std::uint8_t[]> bytes;
        std::uint32_t size = 0;
    } digest;

    try {
        const std::uint32_t d = hashClass.QueryHashSize();
        digest.size = d / 8;
        digest.bytes = std::make_unique<std::uint8_t[]>(digest.size);
        {
            // The inner scope ends the hash object's life before the cipher is keyed; only the
            // digest lives on.
            TVLM_hash& hash = hashClass.Create(*this);
            std::unique_ptr<TVLM_hash> owned(&hash); // destroyed here, whatever happens
            hash.Start();
            hash.AbsorbText(passphrase);
            hash.Finish(digest.bytes.get());
        }
        SetupFromDigest(digest.bytes.get(), d);
    } catch (...) {
        throw EVLM_cipher("Unable to allocate sufficient memory for hash digest");
    }
}

void TVLM_cipher::SetupFromDigest(const std::uint8_t* digest, std::uint32_t digestBits)
{
    // Takes the smaller size: a 256-bit digest for a class limited to 128 bits keys from its first
    // 16 bytes. With the null iv, TVLM_blockcipherN derives the vector by encrypting a zero block.
    Setup(digest, QueryMaxKeySize() < digestBits ? QueryMaxKeySize() : digestBits, nullptr);
}

std::uint32_t TVLM_cipher::ProcessStream(TVLM_stream& source, TVLM_stream& target, std::uint32_t byteCount, BufferOp op)
{
    // Holds plain text on one side or the other: erased on every way out.
    SecureArray<std::uint8_t, StreamChunkSize> buffer;
    // For 20000 bytes this makes two chunks of 8192 and one of 3616. The chunk size must stay a
    // multiple of the block size: a full chunk then never triggers the block modes' rule for a
    // partial last block, and the chain value kept in the object makes the pieces equal to one
    // long call.
    std::uint32_t total = 0;
    auto chunk = [&](std::uint32_t want) {
        // A short read is processed and written at its real length n, and only n is added to the
        // total.
        const std::uint32_t n = source.Read(buffer.data(), want);
        // Runs in place, so every operation passed as op has to accept the same buffer for input
        // and output.
        total += n;
        (this->*op)(buffer.data(), buffer.data(), n);
        target.Write(buffer.data(), n);
    };
    for (std::uint32_t i = byteCount / StreamChunkSize; i > 0; --i)
        chunk(StreamChunkSize);
    if (const std::uint32_t r = byteCount % StreamChunkSize; r > 0)
        chunk(r);
    return total;
}

std::uint32_t TVLM_cipher::EncryptFromStream(TVLM_stream& source, TVLM_stream& target, std::uint32_t byteCount)
{
    // A pointer to a virtual member still dispatches on the object, so this runs the derived
    // class's EncryptBuffer.
    return ProcessStream(source, target, byteCount, &TVLM_cipher::EncryptBuffer);
}

std::uint32_t TVLM_cipher::DecryptFromStream(TVLM_stream& source, TVLM_stream& target, std::uint32_t byteCount)
{
    return ProcessStream(source, target, byteCount, &TVLM_cipher::DecryptBuffer);
}

void TVLM_cipher::DecryptUnderEach(std::span<TVLM_cipher* const> ciphers, const std::uint8_t* in, std::uint8_t* out,
                                   std::uint32_t byteCount)
{
    // Results lie one after another in the order of `ciphers`: three of them and 16 bytes fill 48
    // bytes of out. Each pass reads `in` afresh, and each cipher's own chain value advances.
    for (TVLM_cipher* cipher : ciphers) {
        cipher->DecryptBuffer(in, out, byteCount);
        out += byteCount;
    }
}

namespace {

// Text operations: run the byte operation over a copy, Base64 on the cipher side.
// The Base64 length limit also keeps the byte counts within 32 bits.
template <class Op>
std::string EncryptTextWith(const std::string& s, Op op)
{
    // Refused before the chain moves, not after the encryption.
    Base64EncodedLength(s.size());
    // The operation writes one byte for each byte read, so the result is sized like the input and
    // only the Base64 step lengthens it.
    std::string r(s.size(), '\0');
    op(reinterpret_cast<const std::uint8_t*>(s.data()), reinterpret_cast<std::uint8_t*>(r.data()),
       static_cast<std::uint32_t>(s.size()));
    return Base64EncodeText(r);
}

template <class Op>
std::string DecryptTextWith(const std::string& text, Op op)
{
    // The decoder does not refuse malformed text, so such text comes back as wrong bytes and not
    // as an error.
    std::string r = Base64DecodeText(text);
    auto* p = reinterpret_cast<std::uint8_t*>(r.data());
    // Exact: a decoded text is at most 3/4 of a 32-bit character count.
    op(p, p, static_cast<std::uint32_t>(r.size()));
    return r;
}

} // namespace

std::string TVLM_cipher::EncryptText(const std::string& s)
{
    return EncryptTextWith(s, [this](auto... a) { EncryptBuffer(a...); });
}

std::string TVLM_cipher::DecryptText(const std::string& text)
{
    return DecryptTextWith(text, [this](auto... a) { DecryptBuffer(a...); });
}

void TVLM_blockcipher::EncryptBuffer(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    // CipherMode is a public field read on each call, so a change takes effect at the next buffer
    // and carries on from the current chain value. The default case catches a value cast from
    // outside the enumeration.
    switch (CipherMode) {
    case cmCBC: EncryptModeCBC(in, out, byteCount); break;
    case cmCFB8bit: EncryptModeCFB8bit(in, out, byteCount); break;
    case cmCFBblock: EncryptModeCFBblock(in, out, byteCount); break;
    case cmOFB: EncryptModeOFB(in, out, byteCount); break;
    case cmCTR: EncryptModeCTR(in, out, byteCount); break;
    default: throw EVLM_blockcipher("Invalid cipher mode");
    }
}

void TVLM_blockcipher::DecryptBuffer(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount)
{
    switch (CipherMode) {
    case cmCBC: DecryptModeCBC(in, out, byteCount); break;
    case cmCFB8bit: DecryptModeCFB8bit(in, out, byteCount); break;
    case cmCFBblock: DecryptModeCFBblock(in, out, byteCount); break;
    case cmOFB: DecryptModeOFB(in, out, byteCount); break;
    case cmCTR: DecryptModeCTR(in, out, byteCount); break;
    default: throw EVLM_blockcipher("Invalid cipher mode");
    }
}

// Text always runs in CFB-8, whatever CipherMode says.
std::string TVLM_blockcipher::EncryptText(const std::string& s)
{
    // Both text directions advance the same ChainVector, so an object that has just encrypted a
    // text needs a Rewind before it can decrypt it.
    return EncryptTextWith(s, [this](auto... a) { EncryptModeCFB8bit(a...); });
}

std::string TVLM_blockcipher::DecryptText(const std::string& text)
{
    return DecryptTextWith(text, [this](auto... a) { DecryptModeCFB8bit(a...); });
}

void TVLM_blockcipher::EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    // QueryBlockSize counts bits, so 128 gives a stride of 16 bytes.
    const std::size_t size = QueryBlockSize() / 8;
    for (std::size_t i = 0; i < blocks; ++i)
        EncryptBlock(in + i * size, out + i * size);
}

void TVLM_blockcipher::DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    const std::size_t size = QueryBlockSize() / 8;
    // Undoes the block operation only; the XOR with the previous cipher block that CBC needs is
    // left to DecryptBlocksCBC.
    for (std::size_t i = 0; i < blocks; ++i)
        DecryptBlock(in + i * size, out + i * size);
}

void TVLM_blockcipher::EncryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                                        std::uint8_t* chain)
{
    const std::size_t size = QueryBlockSize() / 8;
    // Chains from the previous output block where it lies rather than through
    // a copy per block, a word at a time (every block size is a multiple of
    // 8 bytes): byte stores just before the algorithm's word loads stall them.
    const std::uint8_t* previous = chain;
    // Computes C[i] = E(P[i] ^ C[i-1]), with the block at chain standing in for C[-1]. Each word
    // is loaded from in before out is written at the same offset, so working in place is fine.
    for (std::size_t i = 0; i < blocks; ++i, in += size, out += size) {
        for (std::size_t j = 0; j < size; j += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, in + j, 8);
            std::memcpy(&y, previous + j, 8);
            x ^= y;
            std::memcpy(out + j, &x, 8);
        }
        EncryptBlock(out, out);
        previous = out;
    }
    // With no blocks the chain value stays as it was; otherwise the last cipher block is stored
    // for the next call.
    if (blocks > 0)
        std::memcpy(chain, previous, size);
}
