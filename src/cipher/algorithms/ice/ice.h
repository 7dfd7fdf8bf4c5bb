// ICE (Information Concealment Engine): 64-bit Feistel cipher with a keyed
// bit permutation. TVLM_customice runs any ICE level; TVLM_ice is level 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cipher/blockciphers.h"
#include "cipher/wipe.h"

class TVLM_customice : public TVLM_blockcipher64 {
public:
    // Four 10-bit-input S-boxes, each entry already shifted into its byte and
    // passed through the P-box, so a round is the OR of four lookups.
    using SBoxTable = std::array<std::array<std::uint32_t, 1024>, 4>;

    // Word 0 keys the left expanded half, word 1 the right, word 2 is the salt.
    using Subkey = std::array<std::uint32_t, 3>;

    explicit TVLM_customice(TComponent* owner = nullptr);

    void Wipe() override;
    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) override;
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) override;
    void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;
    void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;

    // 8 rounds at level 0, 16·level otherwise; 0 while unkeyed.
    std::uint32_t Rounds() const { return rounds_; }
    // Room for levels 0 to 2; all zero while unkeyed.
    const SecureArray<Subkey, 32>& KeySchedule() const { return keySchedule_; }

protected:
    // Level 0 to 2. Uses the first keyBits/8 whole bytes of the key, padded
    // with zero bytes to 8·max(level, 1) bytes.
    void SetIceKey(const std::uint8_t* key, std::uint32_t keyBits, std::uint32_t level);

private:
    // Filled once per process, by the first construction.
    static SBoxTable IceSBoxes;
    static bool BuildIceSBoxes();

    static std::uint32_t IceF(std::uint32_t p, const Subkey& k);
    template <std::size_t N>
    void Crypt(const std::uint8_t* in, std::uint8_t* out, bool decrypt) const;
    void CryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, bool decrypt);

    // Written by SetIceKey and Wipe only: the rounds index keySchedule_, and
    // a subkey word indexes the S-boxes.
    std::uint32_t rounds_ = 0;
    SecureArray<Subkey, 32> keySchedule_{};
};

class TVLM_ice final : public TVLM_customice {
public:
    explicit TVLM_ice(TComponent* owner = nullptr) : TVLM_customice(owner) {}

    static std::uint32_t QueryId();
    static std::string QueryAlgorithm();
    static std::uint32_t QueryMaxKeySize();
    static bool RunSelfTest();
    const TVLM_cipherclass& ClassType() const override { return CipherClassOf<TVLM_ice>(); }

protected:
    void ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits) override;
};
