// The Linux file managers' context-menu entry "Encrypt or decrypt with
// Vellumor", which starts the desktop program with the clicked file: a
// Dolphin service menu, a Nemo action, a PCManFM-Qt action, a Thunar custom
// action, and a Caja and a GNOME Files script.
//
// The package installs the first three for every user (WriteSystemEntries),
// so that they go with it. The program itself writes, per user, only what no
// system-wide entry serves, only when it runs installed, and never over an
// entry of another installed copy (UpdateUserEntries); RemoveUserEntries
// takes back what it wrote.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace desktop {

inline constexpr const char* EntryLabel = "Encrypt or decrypt with Vellumor";

// One line about an entry, for the caller to show; `failed` when something
// could not be done.
struct TEntryNote {
    bool failed;
    std::string text;
};

// A program is installed when it sits in PREFIX/bin beside the desktop entry
// that installing put in PREFIX/share/applications; a build folder has none.
bool IsInstalledProgram(const std::filesystem::path& program);

// At a start of `program`: brings the user's entries in line (written where
// no system-wide entry serves that file manager, removed where one does, as
// are the entries earlier versions wrote), when `program` is installed.
// Each entry that cannot be written is skipped, and said.
std::vector<TEntryNote> UpdateUserEntries(const std::filesystem::path& program);

// Removes the user's entries that start `program`, or a program no longer
// installed; one note for each removed, kept or failed.
std::vector<TEntryNote> RemoveUserEntries(const std::filesystem::path& program);

// The system-wide entries, below the data folder `dataDir` (PREFIX/share),
// each starting `program`. Raises when one cannot be written.
void WriteSystemEntries(const std::filesystem::path& dataDir, const std::filesystem::path& program);

} // namespace desktop
