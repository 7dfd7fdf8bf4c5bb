#include "job/filetype.h"

// Builds without libmagic (Windows, where Debian has none) name types from
// the signatures and the text test alone.
std::string DescribeFileType(std::span<const std::uint8_t>) { return {}; }

bool HaveFileTypeLibrary() { return false; }
