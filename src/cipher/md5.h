// MD5, RFC 1321.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "cipher/hash.h"
#include "cipher/wipe.h"

// MD5 as a TVLM_hash: the static queries describe the algorithm without an instance, the overrides
// do the hashing on the private state.
class TVLM_md5 final : public TVLM_hash {
public:
    explicit TVLM_md5(TComponent* owner = nullptr);
    ~TVLM_md5() override;

    static std::uint32_t QueryId();
    static std::string QueryAlgorithm();
    // Counted in bits: the four 32-bit words of digestState_ make 128, so the digest takes 16
    // bytes.
    static std::uint32_t QueryHashSize() { return 128; }
    static bool RunSelfTest();
    // The same class value that HashClasses lists, reached here from an instance.
    const TVLM_hashclass& ClassType() const override { return HashClassOf<TVLM_md5>(); }

    void Start() override;
    void Finish(std::uint8_t* digest) override;
    void Wipe() override;
    void Absorb(const std::uint8_t* buffer, std::uint32_t byteCount) override;

    // The working state, readable for checks; only the hash's own operations
    // write it, as Absorb indexes BlockBuffer by BlockFill.
    std::uint32_t BitCountHigh() const { return bitCountHigh_; }
    std::uint32_t BitCountLow() const { return bitCountLow_; }
    std::int32_t BlockFill() const { return blockFill_; }
    const std::array<std::uint32_t, 4>& DigestState() const { return digestState_; }
    const std::array<std::uint8_t, 64>& BlockBuffer() const { return blockBuffer_; }

private:
    void CompressBlock();

    // MD5 ends its padding with the message length in bits as a 64-bit number, hence two 32-bit
    // halves.
    std::uint32_t bitCountHigh_ = 0;
    std::uint32_t bitCountLow_ = 0;
    std::int32_t blockFill_ = 0;
    std::array<std::uint32_t, 4> digestState_{};
    std::array<std::uint8_t, 64> blockBuffer_{};
};

// MD5 of up to Md5Lanes messages of at most Md5ShortMessage bytes each (one
// block with its padding), one message in each lane of vector registers:
// digests[i] is the MD5 of messages[i]. With AVX-512, two chains of sixteen
// lanes at about the cost of one message; eight lanes at a time otherwise.
// What held the messages here is wiped; the caller wipes the registers
// (WipeVectorRegisters) and the stack below it (WipeStackBelow) once done.
inline constexpr std::size_t Md5Lanes = 32;
inline constexpr std::size_t Md5ShortMessage = 55;
void Md5OfShortMessages(std::span<const std::string_view> messages, std::array<std::uint8_t, 16>* digests);
