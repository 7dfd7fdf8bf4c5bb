#include "job/sizetext.h"

#include <array>
#include <cstdio>

namespace {

std::string RoundedSize(std::uint64_t bytes)
{
    static constexpr std::array<const char*, 4> Units{"KiB", "MiB", "GiB", "TiB"};
    double size = double(bytes) / 1024;
    std::size_t unit = 0;
    // What one decimal would round up to 1024 is shown in the next unit.
    while (size >= 1023.95 && unit + 1 < Units.size()) {
        size /= 1024;
        ++unit;
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f %s", size, Units[unit]);
    return text.data();
}

} // namespace

std::string SizeText(std::uint64_t bytes)
{
    return bytes < 1024 ? std::to_string(bytes) + " bytes" : RoundedSize(bytes);
}

std::string PartOfWholeText(std::uint64_t part, std::uint64_t whole)
{
    const std::string exact = std::to_string(part) + " of " + std::to_string(whole) + " bytes";
    if (whole < 1024)
        return exact;
    // Below 1 KiB the part reads best in bytes even where the whole does not.
    const std::string partText = SizeText(part), wholeText = SizeText(whole);
    if (partText == wholeText)
        return partText + " of " + wholeText + " (" + exact + ")";
    return partText + " of " + wholeText;
}
