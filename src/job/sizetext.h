// Byte counts as people read them in a message.
#pragma once

#include <cstdint>
#include <string>

// "part of whole": exact bytes below 1 KiB ("100 of 101 bytes"), otherwise in
// KiB, MiB or GiB with one decimal ("216.0 MiB of 2.0 GiB"), followed by the
// exact counts where the rounded ones would read alike.
std::string PartOfWholeText(std::uint64_t part, std::uint64_t whole);
