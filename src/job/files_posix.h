// File streams on POSIX systems. Exclusive use comes from flock(2), which is
// advisory: it keeps out other programs that lock, and the job's own second
// opening of the same file.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <sys/types.h>

#include "job/files.h"

class TPosixFile final : public IFileStream {
public:
    // An existing regular file, locked for exclusive use.
    static std::unique_ptr<TPosixFile> OpenRead(const std::string& name);
    // Created, or truncated when replaceExisting; a regular file is locked and
    // refused, before it is truncated, when it is the file `input` holds.
    static std::unique_ptr<TPosixFile> Create(const std::string& name, const IFileStream& input, bool replaceExisting);
    // A copy of an inherited descriptor such as standard input or output,
    // neither locked nor truncated; `name` is used in messages only.
    static std::unique_ptr<TPosixFile> Adopt(int fd, const std::string& name);

    ~TPosixFile() override;
    TPosixFile(const TPosixFile&) = delete;
    TPosixFile& operator=(const TPosixFile&) = delete;

    // Reads until count bytes or the end of the file; raises on an error.
    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) override;
    // Writes all count bytes or raises (a full disk included).
    std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count) override;
    // The current size of a regular file, 0 for anything else.
    std::uint64_t Size() override;
    void Close() override;

    const std::string& Name() const { return name_; }
    // The identity of the file as opened, whatever its name designates now.
    dev_t Device() const { return device_; }
    ino_t Inode() const { return inode_; }
    bool IsRegular() const;
    // True when both streams are open on the same file (device and inode).
    bool SameFileAs(const IFileStream& other) const;

private:
    TPosixFile(int fd, const std::string& name) : fd_(fd), name_(name) {}
    // Owns fd from the start, so that a failure closes it.
    static std::unique_ptr<TPosixFile> Wrap(int fd, const std::string& name);
    [[noreturn]] void Fail(int error) const;

    int fd_;
    std::string name_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    mode_t mode_ = 0;
};

class TPosixFileSystem final : public IFileSystem {
public:
    // Without replaceExisting, Create refuses a name that already exists.
    explicit TPosixFileSystem(bool replaceExisting = true) : replaceExisting_(replaceExisting) {}

    std::unique_ptr<IFileStream> OpenRead(const std::string& name) override;
    std::unique_ptr<IFileStream> Create(const std::string& name, const IFileStream& input) override;

private:
    bool replaceExisting_;
};
