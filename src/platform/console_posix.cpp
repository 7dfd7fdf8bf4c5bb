/*
 * Copies standard input or output into a TPosixFile, and tells terminals by isatty, for a name
 * after a brief open of its own.
 */
#include "platform/console.h"

#include "platform/files_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<IOutputFile> AdoptStandard(TStandardStream stream)
{
    return stream == TStandardStream::Input ? TPosixFile::Adopt(STDIN_FILENO, "standard input")
                                            : TPosixFile::Adopt(STDOUT_FILENO, "standard output");
}

bool IsTerminal(const std::string& name)
{
    struct stat st {};
    // Checked before the open, so that a FIFO or regular file is turned away unopened; stat
    // follows links, as /dev/stdout needs.
    if (::stat(name.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // Opening a terminal without O_NOCTTY could make it the controlling one.
    const int fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // /dev/null is a character device too, so isatty decides.
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    return terminal;
}

bool IsTerminal(TStandardStream stream)
{
    return ::isatty(stream == TStandardStream::Input    ? STDIN_FILENO
                    : stream == TStandardStream::Output ? STDOUT_FILENO
                                                        : STDERR_FILENO);
}
