// The little a cipher needs of a byte stream.
#pragma once

#include <cstdint>

class TVLM_stream {
public:
    virtual ~TVLM_stream() = default;
    // Both return the count actually moved, which may be short.
    virtual std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) = 0;
    virtual std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count) = 0;
    virtual std::uint64_t Size() = 0;
};
