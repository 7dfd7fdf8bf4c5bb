#include "platform/process.h"

#include <sys/prctl.h>
#include <sys/resource.h>

void ProtectProcessMemory() noexcept
{
    // Not dumpable: no core file, and ptrace and /proc/PID/mem only for
    // processes allowed to trace any (root).
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}
