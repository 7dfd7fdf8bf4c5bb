// Byte counts as people read them in a message.
#pragma once

#include <cstdint>
#include <string>

// A byte count alone: exact below 1 KiB ("1023 bytes"), otherwise in KiB,
// MiB, GiB or TiB with one decimal ("1.0 MiB" from 1,048,525 bytes on).
std::string SizeText(std::uint64_t bytes);

// "part of whole": exact bytes below 1 KiB ("100 of 101 bytes"), otherwise in
// KiB, MiB or GiB with one decimal ("216.0 MiB of 2.0 GiB"), followed by the
// exact counts where the rounded ones would read alike.
std::string PartOfWholeText(std::uint64_t part, std::uint64_t whole);
