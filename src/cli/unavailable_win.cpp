// What the Windows build does not offer yet: the batch commands, whose walk
// and interrupt handling are POSIX. They are refused plainly rather than
// left out of the command line.
#include "cli/commands.h"
#include "cli/usage.h"

int RunBatchCommand(const TOptions& o, TFileJobDirection)
{
    throw EUsage(o.command + " is not available on Windows yet");
}
