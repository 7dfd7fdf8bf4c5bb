// What the command-line tool needs of the platform besides the job's file
// streams: the standard streams, whether they are terminals, and a look at
// an output name before the run. One platform_<platform>.cpp each.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "job/files_win.h"
using TCliFile = TWinFile;
#else
#include "job/files_posix.h"
using TCliFile = TPosixFile;
#endif

// How a walk joins a directory and a name, and what may end a directory's
// part of a name.
#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
inline constexpr std::string_view PathSeparators = "\\/:";
#else
inline constexpr char PathSeparator = '/';
inline constexpr std::string_view PathSeparators = "/";
#endif

enum class TStandardStream { Input, Output, Error };

// A copy of standard input or output for '-', binary (no line-end or
// end-of-file translation), named "standard input" or "standard output".
std::unique_ptr<TCliFile> AdoptStandard(TStandardStream stream);
bool IsTerminal(TStandardStream stream);
// Whether anything at all is there under `name`, a symbolic link included.
bool NameTaken(const std::string& name);
// Whether `name` is an existing device, FIFO or socket, which is written
// directly rather than through a temporary file.
bool WrittenDirectly(const std::string& name);
