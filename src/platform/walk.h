// Names as a walk over folders sees them, and the removal of an input once
// it is done with. One walk_<platform>.cpp each.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

// How a walk joins a directory and a name, and what may end a directory's
// part of a name.
#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
inline constexpr std::string_view PathSeparators = "\\/:";
#else
inline constexpr char PathSeparator = '/';
inline constexpr std::string_view PathSeparators = "/";
#endif

// A name that could not be looked at or removed. The message is the reason
// alone: the caller names the file.
class ENameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TNameInfo {
    // A symbolic link counts as Link, and so does any reparse point
    // (junctions included).
    enum class TKind { Directory, Regular, Link, Other };
    TKind kind = TKind::Other;
    TFileId id;
    std::uint64_t size = 0; // of a regular file
};

// The names in `dir`, without "." and "..", in no particular order.
std::vector<std::string> DirectoryNames(const std::string& dir);
// What `name` designates; with `follow`, what a link leads to (never Link).
TNameInfo LookAt(const std::string& name, bool follow);

// The identity of the regular file `name` leads to, where it leads to one.
inline std::optional<TFileId> RegularFileId(const std::string& name)
{
    try {
        const TNameInfo info = LookAt(name, true);
        if (info.kind == TNameInfo::TKind::Regular)
            return info.id;
    } catch (const ENameError&) {
    }
    return std::nullopt;
}

// Removes the input `name`, read as the file `input` identifies and released
// since, when the name still leads to that very file, is not a link, and the
// file is in the `state` it was opened in; raises ENameError with the reason
// otherwise. A file that takes the name meanwhile is never removed. Where
// the removal itself fails, the input is put back under its name, or the
// reason names where it is kept.
void RemoveInput(const std::string& name, const TFileId& input, const TFileState& state);
