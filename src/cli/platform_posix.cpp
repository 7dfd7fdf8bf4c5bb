/*
 * Answers questions about standard streams and output names through descriptors and file status; a
 * status call that fails counts as "no".
 */
#include "cli/platform.h"

#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<TCliFile> AdoptStandard(TStandardStream stream)
{
    return stream == TStandardStream::Input ? TPosixFile::Adopt(STDIN_FILENO, "standard input")
                                            : TPosixFile::Adopt(STDOUT_FILENO, "standard output");
}

bool IsTerminal(TStandardStream stream)
{
    return ::isatty(stream == TStandardStream::Input    ? STDIN_FILENO
                    : stream == TStandardStream::Output ? STDOUT_FILENO
                                                        : STDERR_FILENO);
}

bool NameTaken(const std::string& name)
{
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link still counts as taken.
    return ::lstat(name.c_str(), &st) == 0;
}

bool WrittenDirectly(const std::string& name)
{
    struct stat st {};
    // stat follows links, so a link to a device is judged as the device.
    return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}
