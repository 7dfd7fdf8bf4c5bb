// A small keyed permutation of a block, for testing the block layer without
// a real algorithm. It records the key it was scheduled with.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "cipher/blockciphers.h"

namespace vlm::test {

// Block cipher of B bytes whose four rounds are built only from byte additions and rotations, all
// undone exactly by DecryptBlock. Both directions use the same 16-byte schedule, and CheckKeyed
// runs before either one touches its input.
template <std::size_t B>
class TestCipher final : public TVLM_blockcipherN<B> {
public:
    explicit TestCipher(TComponent* owner = nullptr) : TVLM_blockcipherN<B>(owner) { Wipe(); }

    static std::uint32_t QueryId() { return 99; }
    static std::string QueryAlgorithm() { return "Test"; }
    // In bits: 64 for an 8-byte block, 128 for any other block size.
    static std::uint32_t QueryMaxKeySize() { return B == 8 ? 64 : 128; }
    static bool RunSelfTest() { return true; }
    const TVLM_cipherclass& ClassType() const override { return CipherClassOf<TestCipher>(); }

    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) override
    {
        this->CheckKeyed();
        std::uint8_t x[B];
        std::memcpy(x, in, B);
        // Bytes are replaced in place from first to last, so each one mixes in the neighbour
        // before it already updated in this round. Byte 0 has no such neighbour and takes the last
        // byte as the previous round left it.
        for (int r = 0; r < 4; ++r)
            for (std::size_t i = 0; i < B; ++i)
                x[i] = Rotl(std::uint8_t(x[i] + keySchedule_[(i + r) % 16] + x[(i + B - 1) % B]));
        std::memcpy(out, x, B);
    }

    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) override
    {
        this->CheckKeyed();
        std::uint8_t x[B];
        std::memcpy(x, in, B);
        // Rounds and bytes run backwards. When byte i is undone, byte i - 1 still holds the value
        // encryption added; for byte 0 the last byte is already restored, which is again what
        // encryption saw.
        for (int r = 3; r >= 0; --r)
            for (std::size_t i = B; i-- > 0;)
                x[i] = std::uint8_t(Rotr(x[i]) - keySchedule_[(i + r) % 16] - x[(i + B - 1) % B]);
        std::memcpy(out, x, B);
    }

    void Wipe() override
    {
        // The constructor also calls Wipe, so a new object and a wiped one hold the same 0xA5
        // pattern.
        keySchedule_.fill(0xA5);
        TVLM_blockcipherN<B>::Wipe();
    }

    // What the object holds, for checks of the wiped state.
    std::vector<std::uint8_t> InitVectorBytes() const { return {this->InitVector.begin(), this->InitVector.end()}; }
    std::vector<std::uint8_t> ChainVectorBytes() const { return {this->ChainVector.begin(), this->ChainVector.end()}; }

    const std::array<std::uint8_t, 16>& KeySchedule() const { return keySchedule_; }
    // The key bytes from the latest ScheduleKey call; Wipe leaves them in place.
    std::vector<std::uint8_t> ScheduledKey;

protected:
    void ScheduleKey(const std::uint8_t* key, std::uint32_t keyBits) override
    {
        // A size in bits is rounded up to whole bytes: 12 bits copy (12 + 7) / 8 = 2 bytes.
        ScheduledKey.assign(key, key + (keyBits + 7) / 8);
        // Positions that a short key does not reach stay 0x3C; a key byte 0x01 turns its position
        // into 0x3D.
        keySchedule_.fill(0x3C);
        for (std::size_t i = 0; i < ScheduledKey.size(); ++i)
            keySchedule_[i % 16] ^= ScheduledKey[i];
    }

private:
    // Rotates left by 3: 0x81 becomes 0x0C, and Rotr brings it back.
    static std::uint8_t Rotl(std::uint8_t v) { return std::uint8_t(v << 3 | v >> 5); }
    static std::uint8_t Rotr(std::uint8_t v) { return std::uint8_t(v >> 3 | v << 5); }

    std::array<std::uint8_t, 16> keySchedule_{};
};

} // namespace vlm::test
