// The command as a KDE service menu, a Nemo action and a GNOME Files script,
// all below $XDG_DATA_HOME (by default ~/.local/share).
#include "desktop/shellverb.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
#include <vector>

#include "cipher/textcase.h"

namespace fs = std::filesystem;

struct TVerbRegistry::TKey {
    fs::path root;
    std::string verb;
};

namespace {

struct TEntry {
    fs::path file;
    std::string content;
    fs::perms mode;
};

fs::path DataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && fs::path(xdg).is_absolute())
        return xdg;
    const char* home = std::getenv("HOME");
    if (home && fs::path(home).is_absolute())
        return fs::path(home) / ".local" / "share";
    return {};
}

std::vector<std::string> SplitKey(const std::string& key)
{
    std::vector<std::string> parts(1);
    for (char c : key) {
        if (c == '\\')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The escapes of a desktop-entry string value.
std::string KeyFileString(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// One argument of a desktop-entry Exec key: always quoted, with the four
// characters that stay special inside quotes escaped, and % doubled so that
// it is never read as a field code.
std::string ExecArgument(const std::string& arg)
{
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
        if (c == '%')
            out += '%';
    }
    return out + '"';
}

// Single quotes keep every byte literal in a POSIX shell and in GLib's
// command-line parser alike.
std::string ShellWord(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + '\'';
}

std::vector<TEntry> Entries(const fs::path& root, const std::string& verb, const std::string& program)
{
    const std::string name = KeyFileString(verb);
    const std::string stem = "vellumor-" + verb;
    const auto executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;
    const auto readable =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    // clang-format off
    return {
        {root / "kio" / "servicemenus" / (stem + ".desktop"),
         "[Desktop Entry]\n"
         "Type=Service\n"
         "ServiceTypes=KonqPopupMenu/Plugin\n"
         "MimeType=all/allfiles;\n"
         "Actions=vellumor;\n"
         "\n"
         "[Desktop Action vellumor]\n"
         "Name=" + name + "\n"
         "Icon=vellumor\n"
         "Exec=" + KeyFileString(ExecArgument(program)) + " %f\n",
         executable},
        {root / "nemo" / "actions" / (stem + ".nemo_action"),
         "[Nemo Action]\n"
         "Name=" + name + "\n"
         "Icon-Name=vellumor\n"
         "Exec=" + KeyFileString(ShellWord(program)) + " %F\n"
         "Selection=s\n"
         "Extensions=any;\n",
         readable},
        // GNOME Files hands over names relative to the current directory;
        // made absolute they reach the program unchanged and never look
        // like an option.
        {root / "nautilus" / "scripts" / verb,
         "#!/bin/sh\n"
         "for f do\n"
         "    case $f in /*) ;; *) f=$PWD/$f ;; esac\n"
         "    set -- \"$@\" \"$f\"\n"
         "    shift\n"
         "done\n"
         "exec " + ShellWord(program) + " \"$@\"\n",
         executable},
    };
    // clang-format on
}

// Replaces the file in one step, so that a file manager never reads half of
// it; what fails leaves no temporary behind.
void WriteEntry(const TEntry& e)
{
    fs::create_directories(e.file.parent_path());
    const fs::path temp = e.file.string() + ".tmp";
    try {
        errno = 0;
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << e.content;
        out.close();
        if (!out)
            throw fs::filesystem_error("write", temp,
                                       std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
        fs::permissions(temp, e.mode);
        fs::rename(temp, e.file);
    } catch (const fs::filesystem_error&) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
}

} // namespace

TVerbRegistry::TVerbRegistry() = default;

TVerbRegistry::~TVerbRegistry() = default;

bool TVerbRegistry::OpenKey(const std::string& key, bool canCreate)
{
    CloseKey();
    const std::vector<std::string> parts = SplitKey(key);
    const fs::path root = DataHome();
    if (parts.size() != 4 || parts[0] != "*" || !SameTextIgnoringCase(parts[1], "Shell") || parts[2].empty() ||
        !SameTextIgnoringCase(parts[3], "command") || root.empty())
        return false;
    // Each file manager's folder is made as its entry is written, so that
    // one that cannot be made costs that entry alone.
    std::error_code error;
    if (!canCreate && !fs::is_directory(root, error))
        return false;
    key_ = std::make_unique<TKey>(TKey{root, parts[2]});
    return true;
}

void TVerbRegistry::WriteCommand(const std::string& name, const std::string& program)
{
    // The file managers know one command per verb: the default value.
    if (!key_ || !name.empty())
        FailWrite(name);
    // A folder left unwritable (a file manager once run as root, say) must
    // not cost the others their entry: each that fails is skipped, and said.
    bool written = false;
    for (const TEntry& e : Entries(key_->root, key_->verb, program)) {
        try {
            WriteEntry(e);
            written = true;
        } catch (const fs::filesystem_error& error) {
            std::cerr << "vellumor: skipped the file manager entry " << e.file.string() << ": "
                      << error.code().message() << '\n';
        }
    }
    if (!written)
        FailWrite(name);
}

void TVerbRegistry::CloseKey() { key_.reset(); }
