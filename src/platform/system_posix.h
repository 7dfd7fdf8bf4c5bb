// What POSIX systems do each their own way, one call each: system_linux.cpp
// has Linux's forms, system_posix.cpp what any POSIX system can do instead.
#pragma once

#include <cstddef>
#include <optional>

#include <sys/types.h>

// Fills `data` from the system's random source without blocking; false
// where it could not.
bool FillRandom(char* data, std::size_t length) noexcept;

// renameat(2) that never replaces a file at `to` (-1 with EEXIST then). -1
// with EINVAL or ENOSYS where the system or the file system cannot promise
// that: the caller then falls back to what it can do.
int RenameNoReplace(int fromDir, const char* from, int toDir, const char* to) noexcept;

// The process's file mode creation mask, where the system tells it without
// setting it.
std::optional<mode_t> UmaskUnchanged();

// Keeps other processes of the same user (debuggers) away from the
// process's memory, where the system has a switch for it.
void KeepFromDebuggers() noexcept;
