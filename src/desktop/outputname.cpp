#include "desktop/outputname.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view Extension = ".vlm";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

} // namespace

std::string SuggestedOutputName(const std::string& input)
{
    // ".vlm" alone, or a folder's "dir/.vlm", names no file without it.
    const bool encrypted = input.size() > Extension.size() && std::equal(Extension.begin(), Extension.end(),
                                                                         input.end() - std::ptrdiff_t(Extension.size()),
                                                                         [](char e, char c) { return e == Lower(c); });
    const char before = encrypted ? input[input.size() - Extension.size() - 1] : '\0';
    if (encrypted && before != '/' && before != '\\')
        return input.substr(0, input.size() - Extension.size());
    return input + std::string(Extension);
}
