// A cipher run over data handed over in pieces of any size, giving exactly
// what one pass over the whole would (the file format's CBC): whole blocks
// as they complete, the part of a block that is left held back, and the tail
// rule applied to it at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

#include "cipher/cipher.h"
#include "cipher/wipe.h"
#include "job/direction.h"
#include "job/key.h"

// A piece after the final one.
class EStreamFinished : public std::logic_error {
public:
    EStreamFinished() : std::logic_error("the stream has ended") {}
};

class TCipherStream final {
public:
    // The most bytes a stream holds back between calls: a block less one.
    static constexpr std::size_t MaxHeld = 15;

    // Keys a new cipher of `algorithm` from `key`; the stream holds no
    // reference to either.
    TCipherStream(TFileJobDirection direction, const TVLM_cipherclass& algorithm, const TPassphraseKey& key);
    ~TCipherStream();
    TCipherStream(const TCipherStream&) = delete;
    TCipherStream& operator=(const TCipherStream&) = delete;

    // Ciphers `in` into `out` and returns the count written: the whole
    // blocks completed so far, up to in.size() + Held() bytes, which `out`
    // must have room for. `out` is in.data() or a buffer disjoint from it.
    std::size_t Update(std::span<const std::uint8_t> in, std::uint8_t* out);
    // Ciphers what is held back by the tail rule into `out` (room for
    // Held() bytes) and returns its count; the cipher is wiped, and any
    // further call raises EStreamFinished.
    std::size_t Final(std::uint8_t* out);

    std::size_t Held() const { return held_; }
    bool Finished() const { return finished_; }
    std::size_t BlockSize() const { return blockSize_; }

private:
    // One cipher call after another, each well within its 32-bit count and
    // a whole number of blocks, except for the tail.
    void Run(const std::uint8_t* in, std::uint8_t* out, std::size_t count);
    void CheckOpen() const;

    std::unique_ptr<TVLM_cipher> cipher_;
    void (TVLM_cipher::*op_)(const std::uint8_t*, std::uint8_t*, std::uint32_t);
    std::size_t blockSize_ = 1;
    SecureArray<std::uint8_t, MaxHeld + 1> heldBytes_;
    std::size_t held_ = 0;
    bool finished_ = false;
};
