// Twofish: 128-bit block, 16 rounds, keys of 128, 192 and 256 bits; other key
// sizes are padded with zero bytes up to the next of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cipher/algorithms/twofish/kernels.h"
#include "cipher/blockciphers.h"

class TVLM_twofish final : public TVLM_blockcipher128 {
public:
    // The first construction in the process builds the shared MDS tables.
    explicit TVLM_twofish(TComponent* owner = nullptr);

    static std::uint32_t QueryId();
    static std::string QueryAlgorithm();
    static std::uint32_t QueryMaxKeySize();
    static bool RunSelfTest();
    const TVLM_cipherclass& ClassType() const override { return CipherClassOf<TVLM_twofish>(); }

    void Wipe() override;
    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) override;
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) override;
    void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;
    void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;
    void DecryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain) override;

    const std::array<std::uint32_t, 40>& KeySchedule() const { return key_.schedule; }
    const std::array<std::uint32_t, 1024>& KeyedSBoxes() const { return key_.sboxes; }

protected:
    void ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits) override;

private:
    void EraseKey();

    vlm::twofish::TKeyTables key_;
};
