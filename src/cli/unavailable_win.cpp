// What the Windows build does not offer yet: the batch commands, whose walk
// and interrupt handling are POSIX, and named character sets, which come from
// iconv. Both are refused plainly rather than left out of the command line.
#include "cli/commands.h"
#include "cli/encoding.h"
#include "cli/usage.h"

int RunBatchCommand(const TOptions& o, TFileJobDirection)
{
    throw EUsage(o.command + " is not available on Windows yet");
}

void CheckPassphraseEncoding(const std::string&)
{
    throw EUsage("--passphrase-encoding is not available on Windows yet");
}

void EncodePassphrase(std::string&, const std::string&)
{
    throw EUsage("--passphrase-encoding is not available on Windows yet");
}
