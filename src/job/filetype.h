// Names file types from their contents, with libmagic where the build has it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// libmagic's description of the bytes; empty where it names no type (its
// "data"), fails, or the build has no libmagic. Safe on any thread.
std::string DescribeFileType(std::span<const std::uint8_t> bytes);

// Whether this build names types with libmagic.
bool HaveFileTypeLibrary();
