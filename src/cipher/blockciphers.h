// The block layer for a block of B bytes: vectors, keying and the five
// chaining modes. TVLM_blockcipher64 and TVLM_blockcipher128 are its two sizes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "cipher/cipher.h"

template <std::size_t B>
class TVLM_blockcipherN : public TVLM_blockcipher {
public:
    using Block = std::array<std::uint8_t, B>;

    explicit TVLM_blockcipherN(TComponent* owner = nullptr);
    ~TVLM_blockcipherN() override;

    static std::uint32_t QueryBlockSize() { return std::uint32_t(B * 8); }

    void Setup(const std::uint8_t* key, std::uint32_t keyBits, const std::uint8_t* iv = nullptr) override;
    void Wipe() override;
    void Rewind() override;
    void LoadIV(const std::uint8_t* iv) override;
    void ReadChain(std::uint8_t* out) override;

    void EncryptModeCBC(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) override;
    void DecryptModeCBC(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) override;
    void EncryptModeCFB8bit(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) override;
    void DecryptModeCFB8bit(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) override;
    void EncryptModeCFBblock(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) override;
    void DecryptModeCFBblock(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) override;
    void EncryptModeOFB(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) override;
    void DecryptModeOFB(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) override;
    void EncryptModeCTR(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) override;
    void DecryptModeCTR(const std::uint8_t* in, std::uint8_t* out, std::uint32_t byteCount) override;
    void EncryptChainsCBC(std::span<const TVLM_cbcchain> chains) override;

    // ChainVector += 1 as a big-endian number; the carry out of byte 0 is lost.
    void IncrementCounter();

    // CBC decryption of `blocks` blocks: chain holds one block, on entry the
    // cipher block before in[0] and on return in's last one. The default runs
    // DecryptBlocks over groups of blocks; an algorithm overrides it to fold
    // the XOR into its rounds.
    virtual void DecryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain);

protected:
    Block InitVector;
    Block ChainVector;

private:
    // The tail rule shared by CBC, CFB-block and OFB: CV := E(CV), then
    // out[0..r) := in[0..r) ^ CV[0..r).
    void FeedbackTail(const std::uint8_t* in, std::uint8_t* out, std::uint32_t r);
    // EncryptChainsCBC over at most MaxChains chains.
    void EncryptChainGroup(std::span<const TVLM_cbcchain> group);
};

extern template class TVLM_blockcipherN<8>;
extern template class TVLM_blockcipherN<16>;

using TVLM_blockcipher64 = TVLM_blockcipherN<8>;
using TVLM_blockcipher128 = TVLM_blockcipherN<16>;
