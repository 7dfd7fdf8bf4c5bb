// The abstract cipher, the abstract block cipher and their exceptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cipher/classvalue.h"
#include "cipher/component.h"
#include "cipher/hash.h"
#include "cipher/stream.h"

class TVLM_cipher;

class EVLM_cipher : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EVLM_blockcipher : public EVLM_cipher {
public:
    using EVLM_cipher::EVLM_cipher;
};

struct TVLM_cipherclass : TVLM_classvalue<TVLM_cipher> {
    std::uint32_t (*QueryMaxKeySize)();
    std::uint32_t (*QueryBlockSize)();
};

template <class T>
const TVLM_cipherclass& CipherClassOf()
{
    static const TVLM_cipherclass value{{&T::QueryId, &T::QueryAlgorithm, &T::RunSelfTest,
                                         [](TComponent* owner) -> TVLM_cipher* { return new T(owner); }},
                                        &T::QueryMaxKeySize,
                                        &T::QueryBlockSize};
    return value;
}

// dest[i] ^= src[i] for i in [0, count).
void XorBuffer(std::uint8_t* dest, const std::uint8_t* src, std::uint32_t count);

class TVLM_cipher : public TComponent {
public:
    // A new object is unkeyed; each layer puts its own state in the wiped form.
    explicit TVLM_cipher(TComponent* owner = nullptr) : TComponent(owner) {}

    virtual const TVLM_cipherclass& ClassType() const = 0;

    // Class-level queries asked of an object answer for its class.
    std::uint32_t QueryId() const { return ClassType().QueryId(); }
    std::string QueryAlgorithm() const { return ClassType().QueryAlgorithm(); }
    std::uint32_t QueryMaxKeySize() const { return ClassType().QueryMaxKeySize(); }

    // Identity properties read the class constants; writes are discarded.
    std::int32_t Id() const { return static_cast<std::int32_t>(QueryId()); }
    void SetId(std::int32_t) {}
    std::string Algorithm() const { return QueryAlgorithm(); }
    void SetAlgorithm(const std::string&) {}
    std::int32_t MaxKeySize() const { return static_cast<std::int32_t>(QueryMaxKeySize()); }
    void SetMaxKeySize(std::int32_t) {}

protected:
    // The base step of every layer's Setup: wipes a keyed object, checks
    // keyBits (a positive multiple of 4, at most QueryMaxKeySize) and marks
    // the object keyed. Not public: on its own it would mark an object keyed
    // whose key schedule was never built.
    virtual void Setup(const std::uint8_t* key, std::uint32_t keyBits, const std::uint8_t* iv = nullptr);

public:
    virtual void Wipe();
    virtual void Rewind() = 0;
    virtual void EncryptBuffer(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) = 0;
    virtual void DecryptBuffer(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) = 0;
    // DecryptBuffer of the same bytes under each of `ciphers`, objects of this
    // one's class (this one among them or not): out, disjoint from in, holds
    // byteCount bytes for each in turn. The default runs DecryptBuffer on
    // each; an algorithm overrides it to run several keys' blocks at once,
    // for a search that tries a few blocks under many keys.
    virtual void DecryptUnderEach(std::span<TVLM_cipher* const> ciphers, const std::uint8_t* in, std::uint8_t* out,
                                  std::uint32_t byteCount);
    virtual std::string EncryptText(const std::string& s);
    virtual std::string DecryptText(const std::string& text);

    // Keys from the first min(QueryMaxKeySize, HashSize) bits of the digest of
    // the pass phrase's bytes.
    void SetupFromPassphrase(std::string_view passphrase, const TVLM_hashclass& hashClass);
    // The same from a digest already taken, of digestBits bits, so that one
    // digest can key many objects.
    void SetupFromDigest(const std::uint8_t* digest, std::uint32_t digestBits);

    // Both process byteCount bytes in 8192-byte chunks from the streams'
    // current positions and return the count actually read.
    std::uint32_t EncryptFromStream(TVLM_stream& source, TVLM_stream& target, std::uint32_t byteCount);
    std::uint32_t DecryptFromStream(TVLM_stream& source, TVLM_stream& target, std::uint32_t byteCount);

    bool IsKeyed() const { return keyed_; }

    static constexpr std::uint32_t StreamChunkSize = 8192;

private:
    bool keyed_ = false;

    using BufferOp = void (TVLM_cipher::*)(const std::uint8_t*, std::uint8_t*, std::uint32_t);
    std::uint32_t ProcessStream(TVLM_stream& source, TVLM_stream& target, std::uint32_t byteCount, BufferOp op);
};

enum TVLM_ciphermode : std::uint8_t { cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR };

// One of the CBC chains TVLM_blockcipher::EncryptChainsCBC advances: byteCount
// bytes from in to out (the same buffer or disjoint), from the block at
// chain, which on return holds what EncryptModeCBC would leave as its chain
// value.
struct TVLM_cbcchain {
    const std::uint8_t* in;
    std::uint8_t* out;
    std::uint32_t byteCount;
    std::uint8_t* chain;
};

class TVLM_blockcipher : public TVLM_cipher {
public:
    explicit TVLM_blockcipher(TComponent* owner = nullptr) : TVLM_cipher(owner) {}

    std::uint32_t QueryBlockSize() const { return ClassType().QueryBlockSize(); }
    std::int32_t BlockSize() const { return static_cast<std::int32_t>(QueryBlockSize()); }
    void SetBlockSize(std::int32_t) {}

    void EncryptBuffer(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) override;
    void DecryptBuffer(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) override;
    std::string EncryptText(const std::string& s) override;
    std::string DecryptText(const std::string& text) override;

    // The public keying of every block cipher, over the base step. iv may be
    // null (derive it from the key).
    void Setup(const std::uint8_t* key, std::uint32_t keyBits, const std::uint8_t* iv = nullptr) override = 0;
    virtual void LoadIV(const std::uint8_t* iv) = 0;
    virtual void ReadChain(std::uint8_t* out) = 0;
    // One block; in and out are the same buffer or disjoint.
    virtual void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) = 0;
    virtual void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) = 0;
    // `blocks` independent blocks, each as EncryptBlock/DecryptBlock would
    // do it; in and out are the same buffer or disjoint. The defaults run the
    // one-block operation; an algorithm overrides them to keep several
    // blocks in flight.
    virtual void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);
    virtual void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);
    // CBC encryption of `blocks` blocks: chain holds one block, on entry the
    // previous cipher block and on return the last one written. The default
    // runs EncryptBlock; an algorithm overrides it to keep its round keys in
    // registers across the serial run.
    virtual void EncryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain);
    // CBC encryption of several chains under this key, each exactly as
    // EncryptModeCBC from its own chain value would do it, tail rule
    // included. One chain is serial, bound by the algorithm's latency; step
    // i takes block i of every chain into one EncryptBlocks call, so that
    // independent chains fill its lanes. The chains' buffers do not overlap
    // one another.
    virtual void EncryptChainsCBC(std::span<const TVLM_cbcchain> chains) = 0;

    virtual void EncryptModeCBC(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) = 0;
    virtual void DecryptModeCBC(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) = 0;
    virtual void EncryptModeCFB8bit(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) = 0;
    virtual void DecryptModeCFB8bit(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) = 0;
    virtual void EncryptModeCFBblock(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) = 0;
    virtual void DecryptModeCFBblock(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) = 0;
    virtual void EncryptModeOFB(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) = 0;
    virtual void DecryptModeOFB(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) = 0;
    virtual void EncryptModeCTR(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) = 0;
    virtual void DecryptModeCTR(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) = 0;

    TVLM_ciphermode CipherMode = cmCBC;

protected:
    // Called by Setup after the size check; may assume a valid keyBits.
    virtual void ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits) = 0;

    // For the algorithms' EncryptBlock/DecryptBlock.
    void CheckKeyed() const
    {
        if (!IsKeyed())
            throw EVLM_blockcipher("Cipher not initialized");
    }
};
