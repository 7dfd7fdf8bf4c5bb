#include "platform/processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

unsigned Processors()
{
    // The affinity mask, not the machine: a container or taskset may give
    // the process fewer processors than the system has.
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}
