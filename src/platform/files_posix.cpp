#include "platform/files_posix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/system_posix.h"

namespace {

[[noreturn]] void Raise(const std::string& name, const std::string& reason) { throw EFileError(name + ": " + reason); }

[[noreturn]] void RaiseErrno(const std::string& name, int error) { Raise(name, std::system_category().message(error)); }

// The process's file mode creation mask, read once: it is process-wide, and
// reading it through umask(2) means setting it for a moment.
mode_t ProcessUmask()
{
    static const mode_t mask = [] {
        if (const std::optional<mode_t> known = UmaskUnchanged())
            return *known;
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    const auto end = path.find_last_not_of('/', slash);
    return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

std::string BaseOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link the kernel's protected_symlinks rule (on by default) would not
// follow: in a sticky folder anyone may write to (/tmp), owned neither by us
// nor by the folder's owner. Applied whatever the system's setting: an
// output is never written through a stranger's link planted there.
bool StrangersLink(const std::string& path, const struct stat& link)
{
    struct stat dir {};
    return ::stat(DirectoryOf(path).c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH) &&
           link.st_uid != ::geteuid() && link.st_uid != dir.st_uid;
}

// Follows symbolic links from `path` to what is not one (or to nothing);
// false when nothing is there. As the kernel does, it refuses a stranger's
// link in a sticky world-writable folder.
bool Resolve(const std::string& name, std::string& path, struct stat& st)
{
    for (int hops = 0;; ++hops) {
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT)
                RaiseErrno(name, errno);
            return false;
        }
        if (!S_ISLNK(st.st_mode))
            return true;
        if (hops == 40)
            RaiseErrno(name, ELOOP);
        if (StrangersLink(path, st))
            Raise(name,
                  "symbolic link of another user in a shared sticky folder, not followed (fs.protected_symlinks)");
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            RaiseErrno(name, errno);
        if (std::size_t(n) >= link.size())
            RaiseErrno(name, ENAMETOOLONG);
        link.resize(std::size_t(n));
        path = link.front() == '/' ? link : DirectoryOf(path) + "/" + link;
    }
}

// What an output may be besides a regular file: a terminal, or a device
// that keeps nothing (/dev/null, /dev/zero, /dev/full, under any name).
// Anything else is refused before it is opened: a FIFO or socket at the
// name may be another user's, planted in a shared folder to catch what is
// written, and a disk is no place for a stream.
void RefuseUnlessSink(const std::string& name, const std::string& path, const struct stat& st)
{
    if (S_ISCHR(st.st_mode)) {
        for (const char* sink : {"/dev/null", "/dev/zero", "/dev/full"}) {
            struct stat known {};
            if (::stat(sink, &known) == 0 && S_ISCHR(known.st_mode) && known.st_rdev == st.st_rdev)
                return;
        }
        if (IsTerminal(path))
            return;
    }
    const char* what = S_ISFIFO(st.st_mode)   ? "a named pipe (FIFO)"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                                              : "a device";
    throw ENotAFile(name + ": is " + what + ", not a file; an output goes only to a file, a terminal or /dev/null",
                    S_ISFIFO(st.st_mode));
}

} // namespace

std::string RandomSuffix(std::size_t length)
{
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string bytes(length, '\0');
    if (!FillRandom(bytes.data(), length)) {
        std::random_device device;
        for (char& b : bytes)
            b = static_cast<char>(device());
    }
    std::string suffix;
    for (const char b : bytes)
        suffix += Letters[static_cast<unsigned char>(b) % (sizeof Letters - 1)];
    return suffix;
}

TFileState StateOf(const struct stat& st)
{
    constexpr std::int64_t Ns = 1'000'000'000;
    return {std::uint64_t(st.st_size), std::int64_t(st.st_mtim.tv_sec) * Ns + st.st_mtim.tv_nsec,
            std::int64_t(st.st_ctim.tv_sec) * Ns + st.st_ctim.tv_nsec};
}

std::unique_ptr<TPosixFile> TPosixFile::Wrap(int fd, const std::string& name)
{
    if (fd < 0)
        RaiseErrno(name, errno);
    std::unique_ptr<TPosixFile> file;
    try {
        file.reset(new TPosixFile(fd, name));
    } catch (...) {
        ::close(fd);
        throw;
    }
    file->Identify();
    return file;
}

void TPosixFile::Identify()
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        Fail(errno);
    device_ = st.st_dev;
    inode_ = st.st_ino;
    mode_ = st.st_mode;
    opened_ = StateOf(st);
}

std::unique_ptr<TPosixFile> TPosixFile::OpenRead(const std::string& name)
{
    // Non-blocking, so that naming a FIFO fails below instead of waiting for a writer.
    auto file = Wrap(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK), name);
    if (S_ISDIR(file->mode_))
        file->Fail(EISDIR);
    if (!file->IsRegular())
        Raise(name, "not a regular file");
    if (::flock(file->fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            Raise(name, "in use by another program");
        file->Fail(errno);
    }
    if (::fcntl(file->fd_, F_SETFL, ::fcntl(file->fd_, F_GETFL) & ~O_NONBLOCK) != 0)
        file->Fail(errno);
    return file;
}

std::unique_ptr<TPosixFile> TPosixFile::Create(const std::string& name, const IFileStream& input, bool replaceExisting)
{
    const auto* in = dynamic_cast<const TPosixFile*>(&input);
    const bool inputRegular = in && in->IsRegular();
    const auto isInput = [&](const struct stat& st) {
        return inputRegular && S_ISREG(st.st_mode) && st.st_dev == in->device_ && st.st_ino == in->inode_;
    };

    std::string target = name;
    struct stat st {};
    if (!replaceExisting && ::lstat(name.c_str(), &st) == 0)
        RaiseErrno(name, EEXIST); // a symbolic link of that name included
    const bool exists = Resolve(name, target, st);
    if (exists && S_ISDIR(st.st_mode))
        RaiseErrno(name, EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // A sink or a terminal, written directly; opened without waiting, as
        // a FIFO put there meanwhile would have it, and checked once more.
        RefuseUnlessSink(name, target, st);
        auto file = Wrap(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK), name);
        struct stat opened {};
        if (::fstat(file->fd_, &opened) != 0)
            file->Fail(errno);
        if (!S_ISCHR(opened.st_mode) || opened.st_rdev != st.st_rdev)
            Raise(name, "changed while it was opened");
        if (::fcntl(file->fd_, F_SETFL, ::fcntl(file->fd_, F_GETFL) & ~O_NONBLOCK) != 0)
            file->Fail(errno);
        return file;
    }
    const std::string base = BaseOf(target);
    if (base.empty() || base == "." || base == "..")
        RaiseErrno(name, EISDIR);

    // The file of that name now: the input under another name is refused,
    // and it is held locked until the end, as the file itself once was.
    int lockFd = -1;
    struct stat replaced {};
    if (exists) {
        lockFd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
        if (lockFd < 0)
            RaiseErrno(name, errno);
        struct stat held {};
        int error = 0;
        if (::fstat(lockFd, &held) != 0)
            error = errno;
        else if (!S_ISREG(held.st_mode))
            error = EBUSY; // replaced by something else meanwhile
        if (error == 0 && isInput(held)) {
            ::close(lockFd);
            Raise(name, "is the input file");
        }
        if (error == 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            error = errno;
            if (error == EWOULDBLOCK) {
                ::close(lockFd);
                Raise(name, "in use by another program");
            }
        }
        if (error != 0) {
            ::close(lockFd);
            RaiseErrno(name, error);
        }
        replaced = held;
    }

    std::unique_ptr<TPosixFile> file;
    try {
        file.reset(new TPosixFile(-1, name));
    } catch (...) {
        if (lockFd >= 0)
            ::close(lockFd);
        throw;
    }
    file->lockFd_ = lockFd;
    file->replaceExisting_ = replaceExisting;
    file->targetName_ = base;
    file->inputRegular_ = inputRegular;
    if (inputRegular) {
        file->inputDevice_ = in->device_;
        file->inputInode_ = in->inode_;
    }
    // A replaced file keeps its permission bits, as cp does: a private file
    // does not become readable because the input was. A new one takes the
    // input's, less the umask.
    if (exists)
        file->finalMode_ = replaced.st_mode & 0777;
    else
        file->finalMode_ = (inputRegular && !in->adopted_ ? (in->mode_ & 0777) : 0666) & ~ProcessUmask();

    file->dirFd_ = ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file->dirFd_ < 0)
        RaiseErrno(name, errno);
    // ".NAME.vellumor-XXXXXX", NAME shortened to fit in a file name.
    const std::string shown = base.substr(0, std::min<std::size_t>(base.size(), NAME_MAX - 17));
    const TInterruptsHeld held;
    for (int attempt = 0;; ++attempt) {
        const std::string candidate = "." + shown + ".vellumor-" + RandomSuffix(6);
        const int fd = ::openat(file->dirFd_, candidate.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            file->fd_ = fd;
            struct stat created {};
            if (::fstat(fd, &created) != 0) {
                const int error = errno;
                ::unlinkat(file->dirFd_, candidate.c_str(), 0);
                RaiseErrno(name, error);
            }
            file->device_ = created.st_dev;
            file->inode_ = created.st_ino;
            file->mode_ = created.st_mode;
            if (exists && (replaced.st_uid != created.st_uid || replaced.st_gid != created.st_gid))
                file->owner_ = {replaced.st_uid, replaced.st_gid};
            file->tempName_ = candidate; // from here Discard removes it
            file->watch_ = vlm::platform::WatchTemporary(
                {file->dirFd_, file->tempName_.c_str(), std::uint64_t(created.st_dev), std::uint64_t(created.st_ino)});
            break;
        }
        if (errno != EEXIST || attempt == 100)
            RaiseErrno(name, errno);
    }
    return file;
}

std::unique_ptr<TPosixFile> TPosixFile::Adopt(int fd, const std::string& name)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        RaiseErrno(name, errno);
    auto file = Wrap(copy, name);
    file->adopted_ = true;
    return file;
}

TPosixFile::~TPosixFile()
{
    Discard();
    if (fd_ >= 0)
        ::close(fd_);
    if (lockFd_ >= 0)
        ::close(lockFd_);
    if (dirFd_ >= 0)
        ::close(dirFd_);
}

void TPosixFile::Fail(int error) const { RaiseErrno(name_, error); }

bool TPosixFile::IsRegular() const { return S_ISREG(mode_); }

std::optional<TFileId> TPosixFile::Id() const
{
    // Only a regular file can be overwritten under its reader.
    if (!IsRegular())
        return std::nullopt;
    return TFileId{std::uint64_t(device_), std::uint64_t(inode_)};
}

std::optional<TFileState> TPosixFile::State() const
{
    if (!IsRegular())
        return std::nullopt;
    return opened_;
}

std::uint32_t TPosixFile::ReadOnce(std::uint8_t* buffer, std::uint32_t count)
{
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, count);
        if (n >= 0)
            return static_cast<std::uint32_t>(n);
        if (errno != EINTR)
            Fail(errno);
    }
}

void TPosixFile::WriteAll(const std::uint8_t* buffer, std::uint32_t count)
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
}

void TPosixFile::SeekBack(std::uint32_t count)
{
    if (::lseek(fd_, -off_t(count), SEEK_CUR) < 0)
        Fail(errno);
}

std::uint64_t TPosixFile::Size()
{
    Flush();
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        Fail(errno);
    return S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::optional<std::uint64_t> TPosixFile::Length()
{
    if (adopted_ || !IsRegular())
        return std::nullopt;
    return Size();
}

void TPosixFile::Close()
{
    if (fd_ < 0)
        return;
    Flush();
    ReleaseBuffer();
    const int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR)
        Fail(errno);
}

void TPosixFile::Commit()
{
    if (!HasTemporary()) {
        Close();
        return;
    }
    if (fd_ < 0)
        Fail(EBADF); // closed before it was committed: nothing to vouch for
    Flush();
    KeepOwner();
    if (::fchmod(fd_, finalMode_) != 0 || ::fsync(fd_) != 0)
        Fail(errno);
    Close();
    // The name may designate the input by now (a link put in its place).
    struct stat st {};
    if (::fstatat(dirFd_, targetName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && inputRegular_ && S_ISREG(st.st_mode) &&
        st.st_dev == inputDevice_ && st.st_ino == inputInode_)
        Raise(name_, "is the input file");
    {
        // An interrupt from here waits until the output is in place and the
        // run is let finish: it then flushes the folder and succeeds.
        const TInterruptsHeld held;
        if (replaceExisting_) {
            if (::renameat(dirFd_, tempName_.c_str(), dirFd_, targetName_.c_str()) != 0)
                Fail(errno);
        } else if (RenameNoReplace(dirFd_, tempName_.c_str(), dirFd_, targetName_.c_str()) != 0) {
            if (errno != EINVAL && errno != ENOSYS)
                Fail(errno);
            // No rename that refuses to replace: a link is never made over a file.
            if (::linkat(dirFd_, tempName_.c_str(), dirFd_, targetName_.c_str(), 0) != 0)
                Fail(errno);
            ::unlinkat(dirFd_, tempName_.c_str(), 0);
        }
        committed_ = true;
        vlm::platform::UnwatchTemporary(std::exchange(watch_, -1));
        FinishWithoutInterrupts();
    }
    if (::fsync(dirFd_) != 0 && errno != EINVAL)
        throw EFileNotDurable(name_ + ": the new file is in place, but its folder may not be on the disk yet (" +
                              std::system_category().message(errno) + ")");
}

void TPosixFile::KeepOwner()
{
    if (!owner_)
        return;
    // Root sets both; another user may set the group where they are in it.
    // What we may not set stays ours: that is no failure.
    if (::fchown(fd_, owner_->first, owner_->second) == 0)
        return;
    if (errno == EPERM && (::fchown(fd_, uid_t(-1), owner_->second) == 0 || errno == EPERM))
        return;
    Fail(errno);
}

bool TPosixFile::Discard() noexcept
{
    if (!HasTemporary())
        return false;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Only the file this run created, not another put under its name.
    struct stat st {};
    bool removed = ::fstatat(dirFd_, tempName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device_ &&
                   st.st_ino == inode_ && ::unlinkat(dirFd_, tempName_.c_str(), 0) == 0;
    vlm::platform::UnwatchTemporary(std::exchange(watch_, -1));
    tempName_.clear();
    return removed;
}

void TPosixFileSystem::CheckOutput(const std::string& name, const IFileStream& input)
{
    std::string target = name;
    struct stat st {};
    if (Resolve(name, target, st)) {
        if (S_ISDIR(st.st_mode))
            RaiseErrno(name, EISDIR);
        if (!S_ISREG(st.st_mode))
            RefuseUnlessSink(name, target, st);
        else if (input.Id() == TFileId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)})
            Raise(name, "is the input file");
        return;
    }
    const std::string folder = DirectoryOf(target);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        Raise(name, "the folder " + folder + " does not exist");
}

std::unique_ptr<IFileStream> TPosixFileSystem::OpenRead(const std::string& name) { return TPosixFile::OpenRead(name); }

std::unique_ptr<IOutputFile> TPosixFileSystem::Create(const std::string& name, const IFileStream& input)
{
    return TPosixFile::Create(name, input, replaceExisting_);
}

bool TPosixFileSystem::Exists(const std::string& name, bool followLinks)
{
    std::string target = name;
    if (!followLinks) {
        struct stat st {};
        return ::lstat(name.c_str(), &st) == 0;
    }
    struct stat st {};
    return Resolve(name, target, st);
}

std::size_t OpenFilesLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    return static_cast<std::size_t>(limit.rlim_cur);
}

std::unique_ptr<IFileSystem> CreateFileSystem(bool replaceExisting)
{
    return std::make_unique<TPosixFileSystem>(replaceExisting);
}
