// Single DES (FIPS 46-3) in the table-driven form: permutations by masked
// bit exchanges, halves in a rotated working bit order, and combined
// S-box-and-P lookups per round.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cipher/blockciphers.h"
#include "cipher/wipe.h"

class TVLM_customdes : public TVLM_blockcipher64 {
public:
    using TVLM_blockcipher64::TVLM_blockcipher64;

    // Sixteen round subkeys, two words each, in the layout the round consumes.
    static constexpr std::size_t ScheduleWords = 32;

protected:
    // K1..K16 from 8 key bytes; the parity bits are ignored.
    static void ComputeDesSubkeys(const std::uint8_t* key, std::uint32_t* schedule);
    static void DesEncryptWithSchedule(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* schedule);
    static void DesDecryptWithSchedule(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* schedule);
    // `blocks` independent blocks, through the kernel chosen for this processor.
    static void DesCryptBlocksWithSchedule(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                                           const std::uint32_t* schedule, bool decrypt);
};

class TVLM_des final : public TVLM_customdes {
public:
    explicit TVLM_des(TComponent* owner = nullptr) : TVLM_customdes(owner) {}

    static std::uint32_t QueryId();
    static std::string QueryAlgorithm();
    static std::uint32_t QueryMaxKeySize();
    static bool RunSelfTest();
    const TVLM_cipherclass& ClassType() const override { return CipherClassOf<TVLM_des>(); }

    void Wipe() override;
    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) override;
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) override;
    void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;
    void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;
    // Whole blocks in CBC through the kernel's key per lane; anything else
    // as each object decrypts it.
    void DecryptUnderEach(std::span<TVLM_cipher* const> ciphers, const std::uint8_t* in, std::uint8_t* out,
                          std::uint32_t byteCount) override;

    // All zero while unkeyed.
    const SecureArray<std::uint32_t, ScheduleWords>& KeySchedule() const { return keySchedule_; }

protected:
    // Uses the first keyBits/8 whole bytes, padded with zero bytes to 8.
    void ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits) override;

private:
    SecureArray<std::uint32_t, ScheduleWords> keySchedule_{};
};
