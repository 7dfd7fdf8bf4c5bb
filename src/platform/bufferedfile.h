// The part of a platform's file stream that makes its system calls large.
//
// Reads and writes go through a buffer of BufferSize bytes, so that a fast
// cipher fed in small chunks does not spend its time in system calls:
// written data reaches the file when the buffer fills, and at Flush (which
// the platform's Close, Commit and Size call); a stream destroyed without
// them drops what is still in the buffer. The buffer is erased when released.
// A call of DirectSize bytes or more with nothing buffered goes straight to
// the file: it takes few system calls as it is, and a copy would cost more.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/files.h"

class TBufferedFile : public IOutputFile {
public:
    static constexpr std::uint32_t BufferSize = 1 << 20;
    static constexpr std::uint32_t DirectSize = 64 * 1024;

    ~TBufferedFile() override;

    // Reads until count bytes or the end of the file; raises on an error.
    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) final;
    // Takes all count bytes or raises (a full disk included), here or when
    // the buffer is written out.
    std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count) final;

protected:
    TBufferedFile() = default;
    TBufferedFile(const TBufferedFile&) = delete;
    TBufferedFile& operator=(const TBufferedFile&) = delete;

    // Writes out what is buffered for writing.
    void Flush();
    // Erases and frees the buffer; what it held is gone.
    void ReleaseBuffer() noexcept;

private:
    // The platform's calls: one read (0 at the end), all of a write, and a
    // move of the file position back by count bytes; each raises on an error.
    virtual std::uint32_t ReadOnce(std::uint8_t* buffer, std::uint32_t count) = 0;
    virtual void WriteAll(const std::uint8_t* buffer, std::uint32_t count) = 0;
    virtual void SeekBack(std::uint32_t count) = 0;

    std::uint8_t* Buffer();
    // Gives back to the file what was read ahead, before a write.
    void ReturnReadAhead();

    // Read ahead: bytes [readPos_, readEnd_); to write: bytes [0, writeEnd_).
    // used_ is how much of the buffer has ever held data, to erase.
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint32_t readPos_ = 0, readEnd_ = 0, writeEnd_ = 0, used_ = 0;
};
