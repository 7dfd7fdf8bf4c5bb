#include "desktop/fileentries.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace desktop {

namespace {

// An entry's file is one of the file managers' own, or (Thunar) a list of
// actions shared with the user's others, of which ours is one element.
enum class TKind { File, ThunarList };
enum class TBase { Data, Config };

struct TFormat {
    const char* fileManager;
    TKind kind;
    TBase base;
    const char* relative; // below the base folder, per user or system-wide
    const char* label;
    // Installed by the package below PREFIX/share, where the file manager reads it.
    bool systemWide;
    // False for a name an earlier version wrote per user: only ever removed.
    bool current;
    // Dolphin takes a user's service menu, and the file managers a script,
    // only when it is executable.
    bool runnable;
    std::string (*content)(const std::string& program, const std::string& label);
    std::string (*program)(const std::string& content);
};

const char* const ThunarId = "vellumor";
const char* const LegacyLabel = "Crypt";

// --- Quoting, and reading back what was quoted ---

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

std::string XmlText(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return out;
}

std::string XmlUnescaped(const std::string& s)
{
    static const std::pair<const char*, char> names[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        bool named = false;
        for (const auto& [name, c] : names) {
            if (s.compare(i, std::char_traits<char>::length(name), name) == 0) {
                out += c;
                i += std::char_traits<char>::length(name);
                named = true;
                break;
            }
        }
        if (!named)
            out += s[i++];
    }
    return out;
}

// The value of `key` as a desktop-entry reader sees it; empty when missing.
std::string KeyValue(const std::string& content, const std::string& key)
{
    const std::string start = "\n" + key + "=";
    const std::size_t at = ("\n" + content).find(start);
    if (at == std::string::npos)
        return {};
    std::string value;
    for (std::size_t i = at + start.size() - 1; i < content.size() && content[i] != '\n'; ++i) {
        if (content[i] != '\\' || i + 1 == content.size()) {
            value += content[i];
            continue;
        }
        const char c = content[++i];
        value += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 's' ? ' ' : c;
    }
    return value;
}

// The first word of a command line, as a POSIX shell reads the quoting
// written above: single quotes, or double quotes with backslashes.
std::string FirstWord(const std::string& command)
{
    std::string word;
    char quote = 0;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (c == '\\' && i + 1 < command.size()) {
            word += command[++i];
        } else if (c == '"') {
            quote = quote == '"' ? 0 : '"';
        } else if (c == '\'' && quote == 0) {
            quote = c;
        } else if ((c == ' ' || c == '\t') && quote == 0) {
            break;
        } else {
            word += c;
        }
    }
    return word;
}

std::string Undoubled(std::string s, char c)
{
    const std::string pair(2, c);
    for (std::size_t at = 0; (at = s.find(pair, at)) != std::string::npos; ++at)
        s.erase(at, 1);
    return s;
}

// --- The entries ---

// clang-format off
std::string DolphinMenu(const std::string& program, const std::string& label)
{
    return "[Desktop Entry]\n"
           "Type=Service\n"
           "ServiceTypes=KonqPopupMenu/Plugin\n"
           "MimeType=all/allfiles;\n"
           "Actions=vellumor;\n"
           "\n"
           "[Desktop Action vellumor]\n"
           "Name=" + KeyFileString(label) + "\n"
           "Icon=vellumor\n"
           "Exec=" + KeyFileString(ExecArgument(program)) + " %f\n";
}

std::string NemoAction(const std::string& program, const std::string& label)
{
    return "[Nemo Action]\n"
           "Name=" + KeyFileString(label) + "\n"
           "Icon-Name=vellumor\n"
           "Exec=" + KeyFileString(ShellWord(program)) + " %F\n"
           "Selection=s\n"
           "Extensions=any;\n";
}

// The file-manager actions PCManFM-Qt reads: one profile, one file.
std::string FileManagerAction(const std::string& program, const std::string& label)
{
    return "[Desktop Entry]\n"
           "Type=Action\n"
           "Name=" + KeyFileString(label) + "\n"
           "Icon=vellumor\n"
           "Profiles=vellumor;\n"
           "\n"
           "[X-Action-Profile vellumor]\n"
           "MimeTypes=all/allfiles;\n"
           "SelectionCount==1\n"
           "Exec=" + KeyFileString(ShellWord(program)) + " %f\n";
}

// Caja and GNOME Files hand over names relative to the current directory;
// made absolute they reach the program unchanged and never look like an
// option. The script's name is the menu's label.
std::string Script(const std::string& program, const std::string&)
{
    return "#!/bin/sh\n"
           "for f do\n"
           "    case $f in /*) ;; *) f=$PWD/$f ;; esac\n"
           "    set -- \"$@\" \"$f\"\n"
           "    shift\n"
           "done\n"
           "exec " + ShellWord(program) + " \"$@\"\n";
}

// One custom action, for every file that is not a folder.
std::string ThunarAction(const std::string& program, const std::string& label)
{
    return "<action>\n"
           "\t<icon>vellumor</icon>\n"
           "\t<name>" + XmlText(label) + "</name>\n"
           "\t<submenu></submenu>\n"
           "\t<unique-id>" + std::string(ThunarId) + "</unique-id>\n"
           "\t<command>" + XmlText(ShellWord(program)) + " %f</command>\n"
           "\t<description></description>\n"
           "\t<patterns>*</patterns>\n"
           "\t<audio-files/>\n"
           "\t<image-files/>\n"
           "\t<other-files/>\n"
           "\t<text-files/>\n"
           "\t<video-files/>\n"
           "</action>\n";
}
// clang-format on

std::string DolphinProgram(const std::string& content) { return Undoubled(FirstWord(KeyValue(content, "Exec")), '%'); }

std::string ExecProgram(const std::string& content) { return FirstWord(KeyValue(content, "Exec")); }

std::string ScriptProgram(const std::string& content)
{
    const std::size_t at = content.rfind("\nexec ");
    return at == std::string::npos ? std::string() : FirstWord(content.substr(at + 6));
}

// Where our action lies in a Thunar list: [begin, end), or nothing.
std::optional<std::pair<std::size_t, std::size_t>> ThunarSpan(const std::string& list)
{
    const std::size_t id = list.find("<unique-id>" + std::string(ThunarId) + "</unique-id>");
    if (id == std::string::npos)
        return std::nullopt;
    const std::size_t begin = list.rfind("<action>", id);
    std::size_t end = list.find("</action>", id);
    if (begin == std::string::npos || end == std::string::npos)
        throw std::runtime_error("not a list of Thunar's custom actions");
    end += std::char_traits<char>::length("</action>");
    return std::pair(begin, end < list.size() && list[end] == '\n' ? end + 1 : end);
}

// Thunar rewrites its list as it likes, so our action is read by its id.
std::string ThunarProgram(const std::string& list)
{
    const auto span = ThunarSpan(list);
    if (!span)
        return {};
    const std::string action = list.substr(span->first, span->second - span->first);
    const std::size_t begin = action.find("<command>");
    const std::size_t end = action.find("</command>");
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return {};
    return FirstWord(XmlUnescaped(action.substr(begin + 9, end - begin - 9)));
}

std::string ThunarListWithout(std::string list)
{
    if (const auto span = ThunarSpan(list))
        list.erase(span->first, span->second - span->first);
    return list;
}

std::string ThunarListWith(const std::string& list, const std::string& action)
{
    std::string rest = ThunarListWithout(list);
    if (rest.find_first_not_of(" \t\r\n") == std::string::npos)
        rest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";
    const std::size_t close = rest.rfind("</actions>");
    if (close == std::string::npos)
        throw std::runtime_error("not a list of Thunar's custom actions");
    return rest.insert(close, action);
}

// clang-format off
const TFormat Formats[] = {
    {"Dolphin", TKind::File, TBase::Data, "kio/servicemenus/vellumor.desktop", EntryLabel, true, true, true, DolphinMenu, DolphinProgram},
    {"Nemo", TKind::File, TBase::Data, "nemo/actions/vellumor.nemo_action", EntryLabel, true, true, false, NemoAction, ExecProgram},
    {"PCManFM-Qt", TKind::File, TBase::Data, "file-manager/actions/vellumor.desktop", EntryLabel, true, true, false, FileManagerAction, ExecProgram},
    {"Thunar", TKind::ThunarList, TBase::Config, "Thunar/uca.xml", EntryLabel, false, true, false, ThunarAction, ThunarProgram},
    {"Caja", TKind::File, TBase::Config, "caja/scripts/Encrypt or decrypt with Vellumor", EntryLabel, false, true, true, Script, ScriptProgram},
    {"GNOME Files", TKind::File, TBase::Data, "nautilus/scripts/Encrypt or decrypt with Vellumor", EntryLabel, false, true, true, Script, ScriptProgram},
    // What earlier versions wrote at every start, labelled "Crypt".
    {"Dolphin", TKind::File, TBase::Data, "kio/servicemenus/vellumor-Crypt.desktop", LegacyLabel, false, false, true, DolphinMenu, DolphinProgram},
    {"Nemo", TKind::File, TBase::Data, "nemo/actions/vellumor-Crypt.nemo_action", LegacyLabel, false, false, false, NemoAction, ExecProgram},
    {"GNOME Files", TKind::File, TBase::Data, "nautilus/scripts/Crypt", LegacyLabel, false, false, true, Script, ScriptProgram},
};
// clang-format on

// --- The folders ---

fs::path AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && fs::path(value).is_absolute() ? fs::path(value) : fs::path();
}

fs::path UserBase(TBase base)
{
    const fs::path xdg = AbsoluteVariable(base == TBase::Data ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME");
    if (!xdg.empty())
        return xdg;
    const fs::path home = AbsoluteVariable("HOME");
    if (home.empty())
        return {};
    return base == TBase::Data ? home / ".local" / "share" : home / ".config";
}

// The system-wide folders in the order a reader looks in them; relative
// ones are ignored, as readers ignore them.
std::vector<fs::path> SystemBases(TBase base)
{
    const char* name = base == TBase::Data ? "XDG_DATA_DIRS" : "XDG_CONFIG_DIRS";
    const char* value = std::getenv(name);
    std::string list = value && *value ? value : base == TBase::Data ? "/usr/local/share:/usr/share" : "/etc/xdg";
    std::vector<fs::path> bases;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const fs::path dir = list.substr(start, end - start);
        if (dir.is_absolute())
            bases.push_back(dir);
        start = end + 1;
    }
    return bases;
}

// --- Reading and writing ---

std::optional<std::string> ReadIfThere(const fs::path& file)
{
    std::error_code error;
    if (!fs::exists(file, error))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw fs::filesystem_error("read", file, std::error_code(errno ? errno : EIO, std::generic_category()));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file in one step, so that a file manager never reads half of
// it; what fails leaves no temporary behind.
void WriteFile(const fs::path& file, const std::string& content, fs::perms mode)
{
    fs::create_directories(file.parent_path());
    const fs::path temp = file.string() + ".tmp";
    try {
        errno = 0;
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        if (!out)
            throw fs::filesystem_error("write", temp,
                                       std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
        fs::permissions(temp, mode);
        fs::rename(temp, file);
    } catch (const fs::filesystem_error&) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
}

const fs::perms Readable =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
const fs::perms Runnable = Readable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

fs::perms UserMode(const TFormat& f) { return f.runnable ? Runnable : Readable; }

bool IsExecutable(const fs::path& program)
{
    std::error_code error;
    const fs::file_status status = fs::status(program, error);
    return fs::is_regular_file(status) && (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec |
                                                                   fs::perms::others_exec)) != fs::perms::none;
}

bool SameProgram(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    const fs::path ca = fs::weakly_canonical(a, error);
    const fs::path cb = fs::weakly_canonical(b, error);
    return (ca.empty() ? a : ca) == (cb.empty() ? b : cb);
}

// The program an entry of ours starts; empty for a file that is not ours,
// even under our name.
std::string ProgramOf(const TFormat& f, const std::string& content)
{
    const std::string program = f.program(content);
    if (program.empty() || f.kind == TKind::ThunarList)
        return program;
    return f.content(program, f.label) == content ? program : std::string();
}

// An entry this program may rewrite or remove: its own, or one whose program
// is gone or was never installed.
bool Owns(const std::string& entryProgram, const fs::path& program)
{
    return SameProgram(entryProgram, program) || !IsInstalledProgram(entryProgram);
}

bool SystemEntryServes(const TFormat& f)
{
    for (const fs::path& base : SystemBases(TBase::Data)) {
        const std::optional<std::string> content = ReadIfThere(base / f.relative);
        if (content && IsExecutable(ProgramOf(f, *content)))
            return true;
    }
    return false;
}

// Thunar without a list of its own or the system's is not there: a list of
// ours alone would hide the system's default actions once it is installed.
std::optional<std::string> ThunarStart(const TFormat& f, const std::optional<std::string>& user)
{
    if (user)
        return user;
    for (const fs::path& base : SystemBases(TBase::Config))
        if (auto seed = ReadIfThere(base / f.relative))
            return seed;
    return std::nullopt;
}

void Remove(const TFormat& f, const fs::path& file, const std::string& content)
{
    if (f.kind == TKind::ThunarList)
        WriteFile(file, ThunarListWithout(content), fs::status(file).permissions());
    else
        fs::remove(file);
}

std::string Reason(const std::exception& e)
{
    const auto* fsError = dynamic_cast<const fs::filesystem_error*>(&e);
    return fsError ? fsError->code().message() : e.what();
}

std::string Described(const TFormat& f, const fs::path& file)
{
    return std::string(f.fileManager) + " entry " + file.string();
}

// One user entry brought in line with what `program` should have there.
void Update(const TFormat& f, const fs::path& file, const fs::path& program)
{
    const std::optional<std::string> existing = ReadIfThere(file);
    const std::string theirs = existing ? ProgramOf(f, *existing) : std::string();
    if (!f.current || (f.systemWide && SystemEntryServes(f))) {
        if (!theirs.empty() && Owns(theirs, program))
            Remove(f, file, *existing);
        return;
    }
    if (!theirs.empty() && !Owns(theirs, program))
        return;
    std::string wanted;
    if (f.kind == TKind::ThunarList) {
        const std::optional<std::string> start = ThunarStart(f, existing);
        if (!start)
            return;
        wanted = ThunarListWith(*start, f.content(program.string(), f.label));
    } else {
        // A file of someone else's under our name stays.
        if (existing && theirs.empty())
            return;
        wanted = f.content(program.string(), f.label);
    }
    if (existing != wanted)
        WriteFile(file, wanted, existing && f.kind == TKind::ThunarList ? fs::status(file).permissions() : UserMode(f));
}

} // namespace

bool IsInstalledProgram(const fs::path& program)
{
    const fs::path bin = program.parent_path();
    std::error_code error;
    return bin.filename() == "bin" && IsExecutable(program) &&
           fs::is_regular_file(bin.parent_path() / "share" / "applications" / "vellumor.desktop", error);
}

// Each format's file in the user's folders (where the user has that
// folder), handed to `act`; what it raises becomes a note, `failure`
// leading it ("skipped the ...: why").
template <class TAct>
std::vector<TEntryNote> ForEachUserEntry(const char* failure, TAct act)
{
    std::vector<TEntryNote> notes;
    for (const TFormat& f : Formats) {
        const fs::path base = UserBase(f.base);
        if (base.empty())
            continue;
        const fs::path file = base / f.relative;
        try {
            act(f, file, notes);
        } catch (const std::exception& e) {
            notes.push_back({true, std::string(failure) + " the " + Described(f, file) + ": " + Reason(e)});
        }
    }
    return notes;
}

std::vector<TEntryNote> UpdateUserEntries(const fs::path& program)
{
    if (!IsInstalledProgram(program))
        return {};
    return ForEachUserEntry(
        "skipped", [&](const TFormat& f, const fs::path& file, std::vector<TEntryNote>&) { Update(f, file, program); });
}

std::vector<TEntryNote> RemoveUserEntries(const fs::path& program)
{
    return ForEachUserEntry(
        "could not remove", [&](const TFormat& f, const fs::path& file, std::vector<TEntryNote>& notes) {
            const std::optional<std::string> existing = ReadIfThere(file);
            const std::string theirs = existing ? ProgramOf(f, *existing) : std::string();
            if (theirs.empty())
                return;
            if (!Owns(theirs, program)) {
                notes.push_back({false, "kept the " + Described(f, file) + ": it starts " + theirs});
                return;
            }
            Remove(f, file, *existing);
            notes.push_back({false, "removed the " + Described(f, file)});
        });
}

void WriteSystemEntries(const fs::path& dataDir, const fs::path& program)
{
    for (const TFormat& f : Formats)
        if (f.systemWide)
            WriteFile(dataDir / f.relative, f.content(program.string(), f.label), Readable);
}

} // namespace desktop
