// Preloaded into vellumor-cli by tests (LD_PRELOAD), it makes chosen system
// calls fail as a failing disk or a file the system will not let go would:
// VLM_FAULTS holds items "CALL:N" separated by spaces, and the Nth call of
// CALL (from 1, counted over the whole process) fails with EIO; with
// "CALL:N:stop" the process stops itself there (SIGSTOP) instead, and the
// call goes through once it is continued. CALL is fsync-dir or fsync-file
// (fsync of a directory or of anything else), unlink, renameat2, read (of
// a regular file that has bytes: not /proc's, whose files tell no size) or
// write (to a regular file), which fails with ENOSPC as on a full disk.
// The fortified headers define read as an inline function of their own,
// which this file's read would redefine.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

enum TCall { FsyncDir, FsyncFile, Unlink, Renameat2, Read, Write, Calls };
const char* const Names[Calls] = {"fsync-dir", "fsync-file", "unlink", "renameat2", "read", "write"};
std::atomic<long> counts[Calls];

// True when this call of `call` is to fail; stops the process first where asked.
bool Fails(TCall call)
{
    const long n = ++counts[call];
    const char* faults = std::getenv("VLM_FAULTS");
    const std::size_t length = std::strlen(Names[call]);
    for (const char* p = faults; p && (p = std::strstr(p, Names[call])); p += length) {
        if ((p != faults && p[-1] != ' ') || p[length] != ':')
            continue;
        char* end = nullptr;
        if (std::strtol(p + length + 1, &end, 10) != n)
            continue;
        if (std::strncmp(end, ":stop", 5) != 0)
            return true;
        ::raise(SIGSTOP);
        return false;
    }
    return false;
}

template <class Function>
Function* Next(const char* name)
{
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd)
{
    struct stat st {};
    const bool dir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (Fails(dir ? FsyncDir : FsyncFile)) {
        errno = EIO;
        return -1;
    }
    return Next<int(int)>("fsync")(fd);
}

extern "C" ssize_t read(int fd, void* buffer, size_t count)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && Fails(Read)) {
        errno = EIO;
        return -1;
    }
    return Next<ssize_t(int, void*, size_t)>("read")(fd, buffer, count);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Fails(Write)) {
        errno = ENOSPC;
        return -1;
    }
    return Next<ssize_t(int, const void*, size_t)>("write")(fd, buffer, count);
}

extern "C" int unlink(const char* path)
{
    if (Fails(Unlink)) {
        errno = EIO;
        return -1;
    }
    return Next<int(const char*)>("unlink")(path);
}

extern "C" int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned flags)
{
    if (Fails(Renameat2)) {
        errno = EIO;
        return -1;
    }
    return Next<int(int, const char*, int, const char*, unsigned)>("renameat2")(olddirfd, oldpath, newdirfd, newpath,
                                                                                flags);
}
