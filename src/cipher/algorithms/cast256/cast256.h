// CAST-256 (RFC 2612): 128-bit blocks, 48 rounds, keys of up to 256 bits
// padded with zero bytes to 256.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cipher/blockciphers.h"
#include "cipher/wipe.h"

class TVLM_cast256 final : public TVLM_blockcipher128 {
public:
    explicit TVLM_cast256(TComponent* owner = nullptr);

    static std::uint32_t QueryId();
    static std::string QueryAlgorithm();
    static std::uint32_t QueryMaxKeySize();
    static bool RunSelfTest();
    const TVLM_cipherclass& ClassType() const override { return CipherClassOf<TVLM_cast256>(); }

    void Wipe() override;
    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) override;
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) override;
    void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;
    void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;

    using QuadKeys = std::array<std::uint32_t, 4>;
    // Per quad-round i: Kr(i,0..3), each 0-31, and Km(i,0..3).
    // All 0xFF bytes while unkeyed.
    const SecureArray<QuadKeys, 12>& RotationKeys() const { return rotationKeys_; }
    const SecureArray<QuadKeys, 12>& MaskingKeys() const { return maskingKeys_; }

protected:
    void ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits) override;

private:
    void EraseKey();

    SecureArray<QuadKeys, 12> rotationKeys_;
    SecureArray<QuadKeys, 12> maskingKeys_;
};
