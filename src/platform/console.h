// The standard streams: copies of them as file streams, and whether they are
// terminals. One console_<platform>.cpp each.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

enum class TStandardStream { Input, Output, Error };

// A copy of standard input or output, binary (no line-end or end-of-file
// translation), named "standard input" or "standard output"; neither locked
// nor truncated.
std::unique_ptr<IOutputFile> AdoptStandard(TStandardStream stream);
bool IsTerminal(TStandardStream stream);
// Whether the file `name` designates is a terminal (a console on Windows),
// whatever the name: /dev/tty, /dev/stdout, CON. False where it cannot be
// opened to tell.
bool IsTerminal(const std::string& name);
