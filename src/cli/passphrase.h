// Where the pass phrase comes from: a file, a descriptor, the environment or
// the terminal. It is never echoed, printed or logged.
#pragma once

#include <string>

struct TPassphraseSource {
    enum class TKind { Terminal, File, Descriptor, Environment } kind = TKind::Terminal;
    std::string value; // file name, descriptor number or variable name
};

// Raises EUsage when the source cannot be read (no terminal included) or
// ends before its first byte, and a plain error when the two entries on the
// terminal differ or input ends.
std::string ReadPassphrase(const TPassphraseSource& source, bool confirm);
