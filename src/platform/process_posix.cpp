#include "platform/process.h"

#include <sys/resource.h>

#include "platform/system_posix.h"

void ProtectProcessMemory() noexcept
{
    KeepFromDebuggers();
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}
