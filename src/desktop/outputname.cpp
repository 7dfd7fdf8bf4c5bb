/*
 * Derives an output name by adding or stripping the extension, and picks a browse dialog's folder.
 * Both work on the text alone, without looking at the disk.
 */
#include "desktop/outputname.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view Extension = ".vlm";
#ifdef _WIN32
// With the colon, "C:name" gives the folder "C:".
constexpr const char* Separators = "\\/:";
#else
constexpr const char* Separators = "/";
#endif

// ASCII only and independent of the locale; other bytes pass unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

} // namespace

std::string SuggestedOutputName(const std::string& input)
{
    // ".vlm" alone, or a folder's "dir/.vlm", names no file without it.
    const bool encrypted = input.size() > Extension.size() && std::equal(Extension.begin(), Extension.end(),
                                                                         input.end() - std::ptrdiff_t(Extension.size()),
                                                                         [](char e, char c) { return e == Lower(c); });
    // The size check above guarantees a byte before the extension.
    const char before = encrypted ? input[input.size() - Extension.size() - 1] : '\0';
    if (encrypted && before != '/' && before != '\\')
        return input.substr(0, input.size() - Extension.size());
    // "a.VLM" has returned "a" by now; "dir/.vlm" becomes "dir/.vlm.vlm".
    return input + std::string(Extension);
}

std::string BrowseFolder(const std::string& name, const std::string& input)
{
    // input counts only when name holds no separator.
    for (const std::string* candidate : {&name, &input}) {
        const std::size_t end = candidate->find_last_of(Separators);
        if (end != std::string::npos)
            return candidate->substr(0, end + 1);
    }
    return {};
}
