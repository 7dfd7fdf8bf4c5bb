#include "platform/processors.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

#include <windows.h>

unsigned Processors()
{
    // Zero when the process spans several processor groups.
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(std::uint64_t(process)));
    return std::max(1u, std::thread::hardware_concurrency());
}
