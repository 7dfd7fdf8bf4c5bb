#include "platform/console.h"

#include "platform/files_posix.h"

#include <unistd.h>

std::unique_ptr<IOutputFile> AdoptStandard(TStandardStream stream)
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
