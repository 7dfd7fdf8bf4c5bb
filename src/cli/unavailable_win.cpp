// What the Windows build does not offer yet: named character sets, which
// come from iconv. They are refused plainly rather than left out of the
// command line.
#include "cli/encoding.h"
#include "cli/usage.h"

void CheckPassphraseEncoding(const std::string&)
{
    throw EUsage("--passphrase-encoding is not available on Windows yet");
}

void EncodePassphrase(std::string&, const std::string&)
{
    throw EUsage("--passphrase-encoding is not available on Windows yet");
}
