#include "platform/system_posix.h"

#include <cstdio>

#include <fcntl.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/random.h>

bool FillRandom(char* data, std::size_t length) noexcept
{
    return ::getrandom(data, length, GRND_NONBLOCK) == ssize_t(length);
}

int RenameNoReplace(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    return ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
}

std::optional<mode_t> UmaskUnchanged()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return std::nullopt;
    char line[256];
    unsigned value = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status))
        found = std::sscanf(line, "Umask: %o", &value) == 1;
    std::fclose(status);
    if (!found)
        return std::nullopt;
    return static_cast<mode_t>(value & 0777);
}

void KeepFromDebuggers() noexcept
{
    // Not dumpable: ptrace and /proc/PID/mem only for processes allowed to
    // trace any (root), and no core file either.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
