/*
 * Gathers small reads and writes in one buffer in front of the platform's calls. The buffer holds
 * either read-ahead or pending writes, never both: Read flushes first, and Write first hands
 * unread bytes back, so the file position is right when the direction changes.
 */
#include "platform/bufferedfile.h"

#include <algorithm>
#include <cstring>

#include "cipher/wipe.h"

// Cannot flush: the derived class that implements WriteAll is already destroyed by now.
TBufferedFile::~TBufferedFile() { ReleaseBuffer(); }

std::uint8_t* TBufferedFile::Buffer()
{
    if (!buffer_)
        buffer_.reset(new std::uint8_t[BufferSize]);
    return buffer_.get();
}

void TBufferedFile::ReleaseBuffer() noexcept
{
    // Goes by used_ because the other positions drop back to 0 while old bytes stay in the buffer.
    if (buffer_)
        SecureZero(buffer_.get(), used_);
    buffer_.reset();
    readPos_ = readEnd_ = writeEnd_ = used_ = 0;
}

void TBufferedFile::Flush()
{
    const std::uint32_t n = writeEnd_;
    writeEnd_ = 0; // written or failed: not to be written twice
    if (n > 0)
        WriteAll(buffer_.get(), n);
}

void TBufferedFile::ReturnReadAhead()
{
    if (readPos_ == readEnd_)
        return;
    const std::uint32_t back = readEnd_ - readPos_;
    // With 1000 bytes read ahead and 300 taken, the file moves back 700. Clearing the positions
    // first keeps a failed SeekBack from being repeated.
    readPos_ = readEnd_ = 0;
    SeekBack(back);
}

std::uint32_t TBufferedFile::Read(std::uint8_t* buffer, std::uint32_t count)
{
    Flush();
    std::uint32_t done = 0;
    while (done < count) {
        if (readPos_ == readEnd_) {
            if (count - done >= DirectSize) {
                const std::uint32_t n = ReadOnce(buffer + done, count - done);
                if (n == 0)
                    break;
                done += n;
                continue;
            }
            readPos_ = 0;
            readEnd_ = ReadOnce(Buffer(), BufferSize);
            used_ = std::max(used_, readEnd_);
            if (readEnd_ == 0)
                break;
        }
        const std::uint32_t n = std::min(count - done, readEnd_ - readPos_);
        std::memcpy(buffer + done, buffer_.get() + readPos_, n);
        readPos_ += n;
        done += n;
    }
    return done;
}

std::uint32_t TBufferedFile::Write(const std::uint8_t* buffer, std::uint32_t count)
{
    ReturnReadAhead();
    // Only with nothing pending, or the large block would overtake earlier bytes.
    if (writeEnd_ == 0 && count >= DirectSize) {
        WriteAll(buffer, count);
        return count;
    }
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min(count - done, BufferSize - writeEnd_);
        std::memcpy(Buffer() + writeEnd_, buffer + done, n);
        writeEnd_ += n;
        used_ = std::max(used_, writeEnd_);
        done += n;
        // Emptied as soon as it is full, so the next round has room and n is never 0.
        if (writeEnd_ == BufferSize)
            Flush();
    }
    return count;
}
