// CAST-128 (RFC 2144): 64-bit blocks, keys of up to 128 bits, 12 rounds for
// keys of 80 bits or less and 16 above.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cipher/blockciphers.h"
#include "cipher/wipe.h"

class TVLM_cast128 final : public TVLM_blockcipher64 {
public:
    explicit TVLM_cast128(TComponent* owner = nullptr);

    static std::uint32_t QueryId();
    static std::string QueryAlgorithm();
    static std::uint32_t QueryMaxKeySize();
    static bool RunSelfTest();
    const TVLM_cipherclass& ClassType() const override { return CipherClassOf<TVLM_cast128>(); }

    void Wipe() override;
    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) override;
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) override;
    void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;
    void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;
    void EncryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain) override;

    // Words 0-15: masking subkeys Km1-Km16; words 16-31: rotation subkeys
    // Kr1-Kr16, already reduced to 0-31. All 0xFF bytes while unkeyed.
    const SecureArray<std::uint32_t, 32>& KeySchedule() const { return keySchedule_; }
    // 12 or 16 once keyed, 0 while unkeyed.
    std::int32_t Rounds() const { return rounds_; }

protected:
    void ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits) override;

private:
    void EraseKey();

    SecureArray<std::uint32_t, 32> keySchedule_;
    std::int32_t rounds_ = 0;
};
