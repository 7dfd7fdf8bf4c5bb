// Rijndael with a 128-bit block: AES for keys of 128, 192 and 256 bits; other
// key sizes are padded with zero bytes up to the next of these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cipher/blockciphers.h"
#include "cipher/wipe.h"

class TVLM_rijndael final : public TVLM_blockcipher128 {
public:
    explicit TVLM_rijndael(TComponent* owner = nullptr);

    static std::uint32_t QueryId();
    static std::string QueryAlgorithm();
    static std::uint32_t QueryMaxKeySize();
    static bool RunSelfTest();
    const TVLM_cipherclass& ClassType() const override { return CipherClassOf<TVLM_rijndael>(); }

    void Wipe() override;
    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) override;
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) override;
    // With AES instructions where the processor has them (chosen once; the
    // tables otherwise, or when the portable code is forced).
    void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;
    void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;
    void EncryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain) override;
    void DecryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain) override;

    // Row r holds round key r in columns 0 to 3; columns 4 to 7 stay zero.
    using Schedule = SecureArray<std::array<std::uint32_t, 8>, 15>;

    // 10, 12 or 14 while keyed; 0 when unkeyed.
    std::uint32_t Rounds() const { return rounds_; }
    const Schedule& KeySchedule() const { return keySchedule_; }
    // The decryption round keys of the equivalent inverse cipher.
    const Schedule& InverseKeySchedule() const { return inverseKeySchedule_; }

protected:
    void ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits) override;

private:
    void EraseKey();

    // Written by ScheduleKey and EraseKey only: the rounds index the schedules.
    std::uint32_t rounds_ = 0;
    Schedule keySchedule_;
    Schedule inverseKeySchedule_;
};
