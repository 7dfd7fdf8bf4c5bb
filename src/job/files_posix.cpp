/*
 * Opens files through POSIX descriptors and gives them to the job as streams that raise
 * EFileError, with the file's name and the reason, on failure. Opening to read, opening to write
 * and adopting a descriptor all pass through Wrap, which takes ownership and records device, inode
 * and mode. The later checks for regular files and for input and output being one file rest on
 * that record. Regular files opened by name are also locked with flock until their descriptor is
 * closed.
 */
#include "job/files_posix.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Raise(const std::string& name, const std::string& reason) { throw EFileError(name + ": " + reason); }

[[noreturn]] void RaiseErrno(const std::string& name, int error) { Raise(name, std::system_category().message(error)); }

} // namespace

std::unique_ptr<TPosixFile> TPosixFile::Wrap(int fd, const std::string& name)
{
    // errno is still that of the call that produced fd, so nothing that may change it can come
    // before this.
    if (fd < 0)
        RaiseErrno(name, errno);
    std::unique_ptr<TPosixFile> file;
    // Until the object exists nothing owns fd, so a failed allocation must close it here;
    // afterwards the destructor does.
    try {
        file.reset(new TPosixFile(fd, name));
    } catch (...) {
        ::close(fd);
        throw;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        file->Fail(errno);
    file->device_ = st.st_dev;
    file->inode_ = st.st_ino;
    file->mode_ = st.st_mode;
    return file;
}

std::unique_ptr<TPosixFile> TPosixFile::OpenRead(const std::string& name)
{
    // Non-blocking, so that naming a FIFO fails below instead of waiting for a writer.
    auto file = Wrap(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK), name);
    // A read-only open of a directory succeeds, so it is refused here, with the system's own text.
    if (S_ISDIR(file->mode_))
        file->Fail(EISDIR);
    if (!file->IsRegular())
        Raise(name, "not a regular file");
    if (::flock(file->fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            Raise(name, "in use by another program");
        file->Fail(errno);
    }
    // O_NONBLOCK was needed only for the open; the other status flags are kept.
    if (::fcntl(file->fd_, F_SETFL, ::fcntl(file->fd_, F_GETFL) & ~O_NONBLOCK) != 0)
        file->Fail(errno);
    return file;
}

std::unique_ptr<TPosixFile> TPosixFile::Create(const std::string& name, const IFileStream& input, bool replaceExisting)
{
    // Opened without O_TRUNC: nothing is cut before the checks below pass.
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | (replaceExisting ? 0 : O_EXCL);
    auto file = Wrap(::open(name.c_str(), flags, 0666), name);
    // Must precede the lock: the input's own flock, held through another descriptor, would
    // otherwise make this report "in use by another program".
    if (file->SameFileAs(input))
        Raise(name, "is the input file");
    if (file->IsRegular()) {
        if (::flock(file->fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                Raise(name, "in use by another program");
            file->Fail(errno);
        }
        // Cut only once the lock is held, so a file locked elsewhere keeps its contents.
        if (::ftruncate(file->fd_, 0) != 0)
            file->Fail(errno);
    }
    return file;
}

std::unique_ptr<TPosixFile> TPosixFile::Adopt(int fd, const std::string& name)
{
    // The object closes only its duplicate; the caller's descriptor stays open, sharing the same
    // file offset.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        RaiseErrno(name, errno);
    return Wrap(copy, name);
}

TPosixFile::~TPosixFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TPosixFile::Fail(int error) const { RaiseErrno(name_, error); }

bool TPosixFile::IsRegular() const { return S_ISREG(mode_); }

bool TPosixFile::SameFileAs(const IFileStream& other) const
{
    // Only a regular file can be overwritten under its reader.
    const auto* o = dynamic_cast<const TPosixFile*>(&other);
    return o && IsRegular() && o->IsRegular() && device_ == o->device_ && inode_ == o->inode_;
}

// Repeats partial reads until count or the end: for 10 bytes, reads of 4 and 6 return 10, while 4
// and then 0 return 4.
std::uint32_t TPosixFile::Read(std::uint8_t* buffer, std::uint32_t count)
{
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, buffer + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::uint32_t>(n);
    }
    return done;
}

std::uint32_t TPosixFile::Write(const std::uint8_t* buffer, std::uint32_t count)
{
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, buffer + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (n == 0)
            Fail(EIO); // no progress: stop rather than spin
        done += static_cast<std::uint32_t>(n);
    }
    return done;
}

std::uint64_t TPosixFile::Size()
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        Fail(errno);
    return S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void TPosixFile::Close()
{
    if (fd_ < 0)
        return;
    const int fd = fd_;
    // Cleared before closing, so that neither the destructor nor a second Close closes a number
    // that may since have been reused.
    fd_ = -1;
    // Linux releases the descriptor even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR)
        Fail(errno);
}

std::unique_ptr<IFileStream> TPosixFileSystem::OpenRead(const std::string& name) { return TPosixFile::OpenRead(name); }

std::unique_ptr<IFileStream> TPosixFileSystem::Create(const std::string& name, const IFileStream& input)
{
    return TPosixFile::Create(name, input, replaceExisting_);
}

std::unique_ptr<IFileSystem> CreateFileSystem(bool replaceExisting)
{
    return std::make_unique<TPosixFileSystem>(replaceExisting);
}
