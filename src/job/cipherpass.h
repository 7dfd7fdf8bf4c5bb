// The heart of a file run: key the cipher, stream the whole input through
// it, wipe it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "cipher/cipher.h"
#include "job/direction.h"
#include "job/key.h"

// A read or write that moved fewer bytes than it should have.
class EFileJobShort : public std::runtime_error {
public:
    enum class TSide { Input, Output };
    EFileJobShort(TSide side, const std::string& message) : std::runtime_error(message), Side(side) {}
    TSide Side;
};

// Memory ran out even for the least a pass needs (one chunk, on one
// thread): says so, and which way the pass went, where a bare
// std::bad_alloc would name nothing.
class ENotEnoughMemory : public std::runtime_error {
public:
    explicit ENotEnoughMemory(TFileJobDirection direction)
        : std::runtime_error(std::string("not enough memory to ") +
                             (direction == TFileJobDirection::Encrypt ? "encrypt" : "decrypt"))
    {
    }
};

// Called after each slice with the count of bytes processed so far; raises
// to stop the run.
using TFileJobProgress = std::function<void(std::uint64_t done)>;

// The pass reads, ciphers and writes chunks of this many bytes (the last one
// shorter): a whole number of the stream operation's chunks, so that the
// chunking does not show in the result.
inline constexpr std::uint32_t PassChunkSize = 1 << 20;

// The largest block of any cipher, in bytes.
inline constexpr std::size_t MaxBlockBytes = 16;

// The most threads a pass takes: past this many the memory's speed is the
// limit, and each costs a chunk of memory.
inline constexpr unsigned PassMaxThreads = 16;

// What a pass makes of each chunk after the cipher, on the thread that
// ciphered it, so that it runs on as many at once: the age writer seals it.
class IChunkSealer {
public:
    virtual ~IChunkSealer() = default;
    // The most that `size` bytes can become.
    virtual std::size_t SealedSize(std::size_t size) const = 0;
    // Turns the `size` bytes at `data` (the input's from `offset`, a
    // multiple of PassChunkSize, and its end where `last`) into what is
    // written in their place, in the same buffer, which has room for
    // SealedSize(size); returns its size. Called once for each chunk, in any
    // order and on any thread.
    virtual std::size_t Seal(std::uint64_t offset, std::uint8_t* data, std::size_t size, bool last) = 0;
};

// A buffer for a chunk, aligned as the pass's own are, that grows on demand
// and is wiped as it goes: it holds plain text.
class TChunkBuffer final {
public:
    TChunkBuffer() = default;
    ~TChunkBuffer();
    TChunkBuffer(TChunkBuffer&& other) noexcept;
    TChunkBuffer& operator=(TChunkBuffer&&) = delete;

    // Room for `size` bytes; what it held before may be lost.
    std::uint8_t* Reserve(std::uint32_t size);

private:
    void Release() noexcept;

    std::uint8_t* data_ = nullptr;
    std::uint32_t capacity_ = 0;
};

// Reads an input in the pass's chunks, with the pass's checks: a read short
// of byteCount, or an input longer than it, raises EFileJobShort.
class TChunkReader final {
public:
    TChunkReader(TVLM_stream& input, std::optional<std::uint64_t> byteCount, std::uint32_t chunkSize = PassChunkSize)
        : input_(input), byteCount_(byteCount), chunkSize_(chunkSize)
    {
    }

    // The size of the next chunk (chunkSize, less at byteCount's end).
    std::uint32_t Next() const;
    // Reads the next chunk into data, which has room for Next(), setting
    // `size` and, for the input's last chunk, `last` (also before it raises).
    // Without byteCount the first short read ends the input.
    void Read(std::uint8_t* data, std::uint32_t& size, bool& last);
    // Bytes read so far.
    std::uint64_t Done() const { return done_; }

private:
    TVLM_stream& input_;
    const std::optional<std::uint64_t> byteCount_;
    const std::uint32_t chunkSize_;
    std::uint64_t done_ = 0;
};

// Writes `size` bytes, raising EFileJobShort where fewer went (the stream
// operation ignores what a write reports).
void WriteChunk(TVLM_stream& output, const std::uint8_t* data, std::uint32_t size);

// Keys `cipher` from `key` and runs byteCount bytes of the input through it
// into the output, as one CBC pass of any length; an input with more than
// byteCount bytes is an error. Without byteCount it reads to the input's
// end, which the input must then report with its first short read. Raises
// on any failure, a short read or write included, as a pass that read,
// ciphered and wrote in turn would; the cipher is wiped on every path.
//
// With `threads` above 1 (at most PassMaxThreads; 0: as many as
// PassThreads finds for the cipher and the processors this process may use)
// reading, ciphering and writing overlap, and CBC decryption (whose chunks
// need nothing of each other but the cipher block before each) runs on
// `threads` threads at once, on copies of `cipher` keyed alike; the result
// is the same. The
// input is read in order on a thread of its own; the output is written in
// order, and `progress` called, on the calling thread. Without byteCount (a
// stream) the pass runs on the calling thread alone. Where memory or threads
// are short it runs with fewer chunks in flight and fewer threads, down to
// one chunk on the calling thread; below that it raises ENotEnoughMemory.
// With `sealer` each chunk is written as it makes it; `progress` still
// counts the input's bytes.
void CipherPass(TFileJobDirection direction, TVLM_cipher& cipher, const TPassphraseKey& key, TVLM_stream& input,
                TVLM_stream& output, std::optional<std::uint64_t> byteCount, const TFileJobProgress& progress = {},
                unsigned threads = 1, IChunkSealer* sealer = nullptr);
