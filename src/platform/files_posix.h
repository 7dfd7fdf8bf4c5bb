// File streams on POSIX systems. Exclusive use comes from flock(2), which is
// advisory: it keeps out other programs that lock, and the job's own second
// opening of the same file.
//
// An output that is (or will be) a regular file is written to a temporary
// file `.NAME.vellumor-XXXXXX` beside it, created exclusively and readable
// by the owner only, and renamed over NAME by Commit after an fsync; the
// directory is synced after the rename. So the old NAME stays whole until
// the new one is complete, whatever happens to the process. Where NAME is a
// symbolic link, the file it leads to is replaced and the link kept.
// Terminals and the devices that keep nothing (/dev/null, /dev/zero,
// /dev/full) are written directly; other FIFOs, sockets and devices are
// refused.
//
// Reads and writes go through the buffer of TBufferedFile.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <sys/types.h>

#include "platform/bufferedfile.h"

struct stat;
// A file's state as stat(2) gives it.
TFileState StateOf(const struct stat& st);
// `length` letters and digits that nobody can guess ahead.
std::string RandomSuffix(std::size_t length);

class TPosixFile final : public TBufferedFile {
public:
    // An existing regular file, locked for exclusive use.
    static std::unique_ptr<TPosixFile> OpenRead(const std::string& name);
    // An output under `name` (see above). Refused, before anything is
    // created, when the regular file `name` designates is the file `input`
    // holds, or is locked by another program, or (without replaceExisting)
    // when `name` exists. A file replaced keeps its permission bits, and its
    // owner and group where the process may set them; a new file gets the
    // permission bits of a regular input opened by name, else 0666, less
    // the process's umask.
    static std::unique_ptr<TPosixFile> Create(const std::string& name, const IFileStream& input, bool replaceExisting);
    // A copy of an inherited descriptor such as standard input or output,
    // neither locked nor truncated; `name` is used in messages only.
    static std::unique_ptr<TPosixFile> Adopt(int fd, const std::string& name);

    // Removes a temporary file not committed.
    ~TPosixFile() override;
    TPosixFile(const TPosixFile&) = delete;
    TPosixFile& operator=(const TPosixFile&) = delete;

    // The current size of a regular file, what was written included; 0 for
    // anything else.
    std::uint64_t Size() override;
    // Writes out the buffer and closes the descriptor; a temporary file stays
    // until Commit or Discard.
    void Close() override;
    // For an output through a temporary file: fchown, fchmod, fsync, close, the
    // same-file check, rename over the target (without replaceExisting one
    // that does not exist: RENAME_NOREPLACE, or link and unlink), fsync of
    // the directory (EFileNotDurable where that fails). For anything else:
    // Close.
    void Commit() override;
    // Removes the temporary file of an output not committed; true when it
    // did. Does not raise.
    bool Discard() noexcept override;
    std::optional<std::uint64_t> Length() override;

    const std::string& Name() const override { return name_; }
    std::optional<TFileId> Id() const override;
    std::optional<TFileState> State() const override;
    bool IsRegular() const;

private:
    TPosixFile(int fd, const std::string& name) : fd_(fd), name_(name) {}
    // Owns fd from the start, so that a failure closes it.
    static std::unique_ptr<TPosixFile> Wrap(int fd, const std::string& name);
    void Identify();
    [[noreturn]] void Fail(int error) const;
    bool HasTemporary() const { return dirFd_ >= 0 && !tempName_.empty() && !committed_; }
    // Gives the temporary file the replaced file's owner and group, as far
    // as the process may.
    void KeepOwner();
    // One read(2), a loop of write(2) until all is written, lseek(2).
    std::uint32_t ReadOnce(std::uint8_t* buffer, std::uint32_t count) override;
    void WriteAll(const std::uint8_t* buffer, std::uint32_t count) override;
    void SeekBack(std::uint32_t count) override;

    int fd_;
    std::string name_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    mode_t mode_ = 0;
    TFileState opened_;
    bool adopted_ = false;
    // An output through a temporary file.
    int dirFd_ = -1;         // the directory of the target and of the temporary file
    int lockFd_ = -1;        // the replaced file, locked until the end
    std::string tempName_;   // in dirFd_
    int watch_ = -1;         // its slot in the interrupts' clean-up
    std::string targetName_; // in dirFd_
    mode_t finalMode_ = 0;
    std::optional<std::pair<uid_t, gid_t>> owner_; // the replaced file's, where not the temporary's
    bool replaceExisting_ = true;
    bool committed_ = false;
    bool inputRegular_ = false;
    dev_t inputDevice_ = 0;
    ino_t inputInode_ = 0;
};

class TPosixFileSystem final : public IFileSystem {
public:
    // Without replaceExisting, Create refuses a name that already exists.
    explicit TPosixFileSystem(bool replaceExisting = true) : replaceExisting_(replaceExisting) {}

    std::unique_ptr<IFileStream> OpenRead(const std::string& name) override;
    std::unique_ptr<IOutputFile> Create(const std::string& name, const IFileStream& input) override;
    void CheckOutput(const std::string& name, const IFileStream& input) override;
    bool Exists(const std::string& name, bool followLinks = true) override;

private:
    bool replaceExisting_;
};
