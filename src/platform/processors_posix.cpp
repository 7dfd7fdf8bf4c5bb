#include "platform/processors.h"

#include <unistd.h>

unsigned Processors()
{
    // Those online; a system without affinity masks has no smaller set.
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
}
