#include "platform/process.h"

// Windows Error Reporting's dumps are set for the whole system, and a
// process of the same user may always read another's memory.
void ProtectProcessMemory() noexcept {}
