#include "platform/system_posix.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

bool FillRandom(char* data, std::size_t length) noexcept
{
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd, data + done, length - done);
        if (n > 0)
            done += std::size_t(n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fd);
    return done == length;
}

int RenameNoReplace(int, const char*, int, const char*) noexcept
{
    errno = ENOSYS;
    return -1;
}

std::optional<mode_t> UmaskUnchanged() { return std::nullopt; }

// Beyond the core file size limit, which the caller sets, nothing portable.
void KeepFromDebuggers() noexcept {}
