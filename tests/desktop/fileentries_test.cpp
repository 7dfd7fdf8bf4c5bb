/*
 * Checks the per-user file manager entries by writing them into a throwaway folder tree and
 * looking at the files and notes that result. SetUp points the XDG variables into that tree, so it
 * has to come before any call into desktop. Program puts a shell script where the real program
 * would be, and the first test starts it through the commands read back from the entries. The
 * script leaves its arguments in the file VLM_ARGS_OUT names, where Run collects them. Tests
 * create and delete whole prefixes, because what happens to an entry depends on whether its
 * program is still there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "desktop/fileentries.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a test that needs the file to exist
// has to check that separately.
std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the folders above the file first and replaces what the file held. Binary mode keeps the
// bytes as given, so a later Read can be compared exactly.
void Write(const fs::path& file, const std::string& content)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// The value of a key as a desktop-entry reader sees it.
std::string KeyValue(const fs::path& file, const std::string& key)
{
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // rfind from position 0 matches only at the start of the line, so asking for Name does not
        // pick up Icon-Name=vellumor. The first matching line wins, whatever group it is in.
        if (line.rfind(key + "=", 0) != 0)
            continue;
        std::string value;
        for (std::size_t i = key.size() + 1; i < line.size(); ++i) {
            // A backslash that ends the line has nothing to escape and is kept as it is.
            if (line[i] != '\\' || i + 1 == line.size()) {
                value += line[i];
                continue;
            }
            // Stepping onto the escaped character here keeps it from being read again: two
            // backslashes and an n give one backslash and an n, not a line break.
            const char c = line[++i];
            value += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 's' ? ' ' : c;
        }
        return value;
    }
    return {};
}

// How file managers hand a clicked file to a command line.
std::string Quoted(const std::string& s)
{
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and opens it again: a'b becomes 'a'\''b'.
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Between(const std::string& s, const std::string& open, const std::string& close)
{
    const std::size_t begin = s.find(open);
    // If the opening text is missing, begin is npos and this search finds nothing either.
    // Otherwise, for <a>x</a> with its two tags, begin is 0 and end is 4, and one character from
    // position 3 is returned.
    const std::size_t end = s.find(close, begin);
    return begin == std::string::npos || end == std::string::npos
               ? std::string()
               : s.substr(begin + open.size(), end - begin - open.size());
}

std::string XmlUnescaped(std::string s)
{
    // The ampersand has to come last: &amp;lt; stands for the text &lt; and would end up as < if
    // it were replaced first. Moving on by one after each replacement keeps a new & from being
    // read as the start of another entity.
    for (const auto& [name, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (std::size_t at = 0; (at = s.find(name, at)) != std::string::npos; ++at)
            s.replace(at, std::string(name).size(), c);
    return s;
}

// The same label is the Name of the entries, the name in Thunar's list and the file name of the
// Caja and GNOME Files scripts.
const std::string Label = desktop::EntryLabel;
// A list with one action that is not the program's. It serves as the system-wide list and, byte
// for byte, as what has to be left once the program's own action is removed.
const char* const ThunarDefaults = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n"
                                   "\t<name>Open Terminal Here</name>\n\t<unique-id>1-1</unique-id>\n"
                                   "\t<command>exo-open %f</command>\n</action>\n</actions>\n";

// The per-user entries, by file manager.
struct TUserEntries {
    // SetUp fills these by position, so their order here and in its initializer must stay the
    // same.
    fs::path dolphin, nemo, pcmanfm, thunar, caja, nautilus;
    std::vector<fs::path> All() const { return {dolphin, nemo, pcmanfm, thunar, caja, nautilus}; }
    // The entries that a file at the same relative path under a system data folder can replace.
    // The other three are written for the user in any case.
    std::vector<fs::path> SystemServed() const { return {dolphin, nemo, pcmanfm}; }
};

// Gives each test its own root with nothing under home yet, and the six paths where entries are
// expected. The environment variables are process-wide and outlive a test, so SetUp sets them
// again each time.
class FileEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vellumor-entries-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // Neither folder is created here. A test can therefore tell that nothing was written by
        // checking that home does not exist.
        data = root / "home/data";
        config = root / "home/config";
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "system/share").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root / "system/xdg").c_str(), 1);
        // The started script inherits this variable through fork and execv, and so knows where to
        // leave its arguments.
        setenv("VLM_ARGS_OUT", (root / "args").c_str(), 1);
        // The user has no Thunar list at the start, only this system-wide one; with neither, no
        // Thunar entry is written.
        Write(root / "system/xdg/Thunar/uca.xml", ThunarDefaults);
        user = {data / "kio/servicemenus/vellumor.desktop",
                data / "nemo/actions/vellumor.nemo_action",
                data / "file-manager/actions/vellumor.desktop",
                config / "Thunar/uca.xml",
                config / "caja/scripts" / Label,
                data / "nautilus/scripts" / Label};
    }

    void TearDown() override { fs::remove_all(root); }

    // A stand-in program that records the arguments it was started with,
    // at PREFIX/bin/vellumor; installed, it has the desktop entry beside it.
    fs::path Program(const std::string& prefix, bool installed = true)
    {
        const fs::path program = root / prefix / "bin/vellumor";
        // Ends each argument with a NUL, the one character an argument cannot contain, so blanks,
        // quotes and line breaks in it stay unambiguous.
        Write(program, "#!/bin/sh\nfor a do printf '%s\\0' \"$a\"; done > \"$VLM_ARGS_OUT\"\n");
        fs::permissions(program, fs::perms::owner_all);
        // This file is what makes the copy count as installed: without it IsInstalledProgram
        // returns false and UpdateUserEntries writes nothing.
        if (installed)
            Write(root / prefix / "share/applications/vellumor.desktop", "[Desktop Entry]\n");
        return program;
    }

    // Runs argv in `cwd` and returns what the stand-in recorded.
    std::vector<std::string> Run(const std::vector<std::string>& argv, const fs::path& cwd)
    {
        // Drops the record of the previous run, so that a program that never starts gives an empty
        // result and not the old arguments.
        fs::remove(root / "args");
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            // Reached again only if the folder change or the start failed. _exit then ends the
            // child without running the test process's exit handlers or flushing its copied
            // buffers, and 127 fails the status check in the parent.
            if (chdir(cwd.c_str()) == 0)
                execv(args[0], args.data());
            _exit(127);
        }
        int status = 0;
        // The record is complete only once the child has ended, so this wait has to come before
        // the Read below.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argv.back();
        std::vector<std::string> recorded;
        const std::string all = Read(root / "args");
        // Each NUL closes one argument, so an empty argument is kept as an empty string, and a
        // missing record gives an empty list.
        for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            recorded.push_back(all.substr(start, end - start));
        return recorded;
    }

    // Joins the notes into one string, a line for each, with FAILED before those that report a
    // failure. No notes give an empty string, which the tests compare with to see that nothing was
    // said.
    static std::string Texts(const std::vector<desktop::TEntryNote>& notes)
    {
        std::string all;
        for (const auto& note : notes)
            all += (note.failed ? "FAILED " : "") + note.text + "\n";
        return all;
    }

    fs::path root, data, config;
    TUserEntries user;
};

// Each round installs a copy under an awkward folder name, writes the entries and starts each
// command as its file manager would. The script must receive exactly the clicked path, whatever
// quoting the entry needed.
TEST_F(FileEntriesTest, EveryFileManagerStartsTheProgramWithTheClickedFileWhateverItsPath)
{
    // Between them these names hold characters special to the shell, to desktop entries and to
    // XML. The commands run in root, so a touch that got expanded would leave a file named pwned
    // there.
    const std::string prefixes[] = {
        "plain",
        "with blank",
        "quote's \"double\"",
        "$(touch pwned) `touch pwned` ${HOME}",
        "back\\slash 100%f %% %F",
        "new\nline\ttab",
        "semi;colon & amp | pipe > gt < lt #hash *star ?mark ~tilde",
    };
    // No file of this name is created; the script only records what it is given, so the name alone
    // matters.
    const std::string clicked = "clicked file's $(touch pwned).txt";
    for (const std::string& prefix : prefixes) {
        SCOPED_TRACE(prefix);
        const fs::path program = Program(prefix);
        EXPECT_EQ(Texts(desktop::UpdateUserEntries(program)), "");
        const std::vector<std::string> expected{(root / clicked).string()};

        EXPECT_NE(Read(user.dolphin).find("\nMimeType=all/allfiles;\n"), std::string::npos);
        for (const fs::path& entry : {user.dolphin, user.nemo, user.pcmanfm})
            EXPECT_EQ(KeyValue(entry, "Name"), Label) << entry;
        // Inside double quotes a desktop Exec key escapes exactly what a POSIX
        // shell does, so the shell can stand in for the file manager.
        std::string exec = KeyValue(user.dolphin, "Exec");
        ASSERT_EQ(exec.substr(exec.size() - 3), " %f");
        exec.resize(exec.size() - 3);
        // Turns each %% into the single % it stands for. Going on behind the kept one makes %%%%
        // into %% and not into a single %.
        for (std::size_t at = 0; (at = exec.find("%%", at)) != std::string::npos; ++at)
            exec.erase(at, 1);
        EXPECT_EQ(Run({"/bin/sh", "-c", exec + " " + Quoted(expected[0])}, root), expected);

        // Nemo, PCManFM-Qt and Thunar put the file in quoted, and split the
        // line as a shell does.
        const std::string thunar = Between(Read(user.thunar), "<icon>vellumor</icon>", "</action>");
        EXPECT_NE(thunar.find("<name>" + Label + "</name>"), std::string::npos) << thunar;
        // Only Thunar's command sits in XML and needs unescaping; the other two have had their
        // desktop-entry escapes undone by KeyValue.
        for (std::string line : {KeyValue(user.nemo, "Exec"), KeyValue(user.pcmanfm, "Exec"),
                                 XmlUnescaped(Between(thunar, "<command>", "</command>"))}) {
            ASSERT_EQ(line[line.size() - 2], '%') << line;
            // Swaps the two-character field code at the end for the quoted path, whichever letter
            // the code has.
            line.replace(line.size() - 2, 2, Quoted(expected[0]));
            EXPECT_EQ(Run({"/bin/sh", "-c", line}, root), expected);
        }

        // Caja and GNOME Files pass names relative to the folder they run the
        // script in.
        for (const fs::path& script : {user.caja, user.nautilus}) {
            EXPECT_EQ(Run({script.string(), clicked}, root), expected);
            // A name that starts with a dash could be taken for an option. With the folder put
            // before it, the program gets a plain path, and the order of the files is kept.
            EXPECT_EQ(Run({script.string(), clicked, "-reverse"}, root),
                      (std::vector<std::string>{expected[0], (root / "-reverse").string()}));
        }
        for (const fs::path& runnable : {user.dolphin, user.caja, user.nautilus})
            EXPECT_NE(fs::status(runnable).permissions() & fs::perms::owner_exec, fs::perms::none) << runnable;
        EXPECT_FALSE(fs::exists(root / "pwned"));
        // The next copy started replaces the entries of one no longer there.
        fs::remove_all(root / prefix);
    }
}

// First the system entries work, so three of the user's go and the other three are still written.
// Then their program is deleted, and all six are written for another copy.
TEST_F(FileEntriesTest, WhereASystemWideEntryServesNoneIsWrittenForTheUser)
{
    const fs::path program = Program("usr");
    desktop::WriteSystemEntries(root / "system/share", program);
    // Ones an earlier start wrote, before the system's were there, go.
    for (const fs::path& entry : user.SystemServed()) {
        // Takes the part of the path below the user's data folder, such as
        // nemo/actions/vellumor.nemo_action, and looks for the same path under the system folder.
        const fs::path system = root / "system/share" / entry.lexically_relative(data);
        Write(entry, Read(system));
    }
    EXPECT_EQ(Texts(desktop::UpdateUserEntries(program)), "");
    for (const fs::path& entry : user.SystemServed())
        EXPECT_FALSE(fs::exists(entry)) << entry;
    for (const fs::path& entry : {user.thunar, user.caja, user.nautilus})
        EXPECT_NE(Read(entry).find(program.string()), std::string::npos) << entry;

    // A system-wide entry whose program has gone serves nobody.
    const fs::path other = Program("local");
    // Deletes the program but leaves the system entries in place, so they now name a file that
    // does not exist.
    fs::remove_all(root / "usr");
    EXPECT_EQ(Texts(desktop::UpdateUserEntries(other)), "");
    for (const fs::path& entry : user.All())
        EXPECT_NE(Read(entry).find(other.string()), std::string::npos) << entry;
}

TEST_F(FileEntriesTest, AProgramNotInstalledWritesNothing)
{
    const fs::path built = Program("build", false);
    EXPECT_FALSE(desktop::IsInstalledProgram(built));
    EXPECT_TRUE(desktop::IsInstalledProgram(Program("usr")));
    EXPECT_EQ(Texts(desktop::UpdateUserEntries(built)), "");
    EXPECT_FALSE(fs::exists(root / "home"));
}

// Two cases in which an update must leave a file alone: it belongs to another installed copy, or
// the program did not write it at all.
TEST_F(FileEntriesTest, AnEntryOfAnotherInstalledCopyOrNotOursStays)
{
    const fs::path other = Program("opt");
    desktop::UpdateUserEntries(other);
    std::vector<std::string> before;
    for (const fs::path& entry : user.All())
        before.push_back(Read(entry));
    const fs::path program = Program("usr");
    EXPECT_EQ(Texts(desktop::UpdateUserEntries(program)), "");
    // All lists the paths in a fixed order, so an index into before names the same entry here.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(Read(user.All()[i]), before[i]) << user.All()[i];

    // A file of the user's own under one of our names, or an earlier
    // version's name, is not ours to replace or remove.
    fs::remove_all(root / "home");
    const std::string own = "#!/bin/sh\nexec /usr/bin/gpg \"$@\"\n";
    for (const fs::path& entry : {user.nautilus, data / "nautilus/scripts/Crypt"})
        Write(entry, own);
    desktop::UpdateUserEntries(program);
    EXPECT_EQ(Read(user.nautilus), own);
    EXPECT_EQ(Read(data / "nautilus/scripts/Crypt"), own);
    // A foreign script gets no note of any kind, not even that it was kept.
    EXPECT_EQ(Texts(desktop::RemoveUserEntries(program)).find("nautilus"), std::string::npos);
    EXPECT_EQ(Read(data / "nautilus/scripts/Crypt"), own);
}

TEST_F(FileEntriesTest, TheCryptEntriesOfEarlierVersionsGoWhenTheirProgramIsThisOrGone)
{
    // As earlier versions wrote them at every start, from a build folder too.
    const fs::path built = Program("build", false);
    const std::string exec = "Exec=\"" + built.string() + "\" %f\n";
    // Each pass appends the absolute form of one argument and drops the oldest, so the list ends
    // up absolute and in its old order: in /d, the arguments a and /b become /d/a and /b.
    const std::string script = "#!/bin/sh\nfor f do\n    case $f in /*) ;; *) f=$PWD/$f ;; esac\n"
                               "    set -- \"$@\" \"$f\"\n    shift\ndone\nexec '" +
                               built.string() + "' \"$@\"\n";
    const fs::path legacy[] = {data / "kio/servicemenus/vellumor-Crypt.desktop",
                               data / "nemo/actions/vellumor-Crypt.nemo_action", data / "nautilus/scripts/Crypt"};
    Write(legacy[0], "[Desktop Entry]\nType=Service\nServiceTypes=KonqPopupMenu/Plugin\nMimeType=all/allfiles;\n"
                     "Actions=vellumor;\n\n[Desktop Action vellumor]\nName=Crypt\nIcon=vellumor\n" +
                         exec);
    Write(legacy[1], "[Nemo Action]\nName=Crypt\nIcon-Name=vellumor\nExec='" + built.string() +
                         "' %F\nSelection=s\nExtensions=any;\n");
    Write(legacy[2], script);
    // The build copy these entries start still exists but is not installed. That is enough for an
    // update by a different, installed copy to remove them.
    desktop::UpdateUserEntries(Program("usr"));
    for (const fs::path& entry : legacy)
        EXPECT_FALSE(fs::exists(entry)) << entry;
}

TEST_F(FileEntriesTest, ThunarsOtherActionsStayAndOursIsThereOnce)
{
    const fs::path program = Program("usr");
    desktop::UpdateUserEntries(program);
    const std::string list = Read(user.thunar);
    EXPECT_EQ(
        list.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n\t<name>Open Terminal Here", 0), 0)
        << list;
    // The closing tag with its line break is 11 characters long, so this compares the very end of
    // the list.
    EXPECT_EQ(list.substr(list.size() - 11), "</actions>\n");
    // Rewritten where it is, once, after the user reordered the list.
    const fs::path moved = Program("usr2");
    // With the first copy gone its action is stale, and the second copy may take it over.
    fs::remove_all(root / "usr");
    desktop::UpdateUserEntries(moved);
    const std::string again = Read(user.thunar);
    // Equal first and last positions rule out a second action of ours; the next check shows that
    // the list names the moved program.
    EXPECT_EQ(again.find("vellumor</unique-id>"), again.rfind("vellumor</unique-id>"));
    EXPECT_NE(again.find(moved.string()), std::string::npos);

    EXPECT_EQ(Texts(desktop::RemoveUserEntries(moved)).find("FAILED"), std::string::npos);
    EXPECT_EQ(Read(user.thunar), ThunarDefaults);

    // Without a list of Thunar's anywhere, Thunar is not there.
    fs::remove_all(root / "home");
    fs::remove_all(root / "system/xdg");
    desktop::UpdateUserEntries(moved);
    EXPECT_FALSE(fs::exists(user.thunar));
}

// Removal has to report each entry it takes and, for one that starts another installed copy, that
// it stays and which program it starts.
TEST_F(FileEntriesTest, RemoveEntriesTakesItsOwnAndStaleOnesAndSaysWhatItKept)
{
    const fs::path program = Program("usr");
    desktop::UpdateUserEntries(program);
    const fs::path kept = data / "kio/servicemenus/vellumor-Crypt.desktop";
    const fs::path other = Program("opt");
    Write(kept, "[Desktop Entry]\nType=Service\nServiceTypes=KonqPopupMenu/Plugin\nMimeType=all/allfiles;\n"
                "Actions=vellumor;\n\n[Desktop Action vellumor]\nName=Crypt\nIcon=vellumor\nExec=\"" +
                    other.string() + "\" %f\n");

    const std::string said = Texts(desktop::RemoveUserEntries(program));
    for (const fs::path& entry : {user.dolphin, user.nemo, user.pcmanfm, user.caja, user.nautilus}) {
        EXPECT_FALSE(fs::exists(entry)) << entry;
        // The line break right after the path shows that the note ends there, without a reason
        // such as a kept or skipped entry has.
        EXPECT_NE(said.find(" entry " + entry.string() + "\n"), std::string::npos) << said;
    }
    EXPECT_NE(said.find("removed the Thunar entry " + user.thunar.string()), std::string::npos) << said;
    EXPECT_NE(said.find("kept the Dolphin entry " + kept.string() + ": it starts " + other.string()), std::string::npos)
        << said;
    EXPECT_TRUE(fs::exists(kept));
    // From a build folder, stale entries go as well.
    fs::remove_all(root / "opt");
    // Removal works for a copy that is not installed, unlike an update. Comparing the whole text
    // shows that this one entry was all that was left to take.
    EXPECT_EQ(Texts(desktop::RemoveUserEntries(Program("build", false))),
              "removed the Dolphin entry " + kept.string() + "\n");
}

TEST_F(FileEntriesTest, AnEntryThatCannotBeWrittenIsSkippedAndSaidTheOthersAreWritten)
{
    // A file where a folder should be, as a folder left to root would be.
    Write(data / "nemo/actions", "");
    // The folder is not empty, so neither a rename nor a plain remove can put a file in its place.
    fs::create_directories(user.nautilus / "inside"); // an entry name taken by a folder
    const std::string said = Texts(desktop::UpdateUserEntries(Program("usr")));

    EXPECT_TRUE(fs::is_regular_file(user.dolphin));
    EXPECT_TRUE(fs::is_regular_file(user.caja));
    // Checks the note up to the colon only, since the reason after it is left to the code that
    // reports it.
    for (const auto& [manager, skipped] : {std::pair{"Nemo", user.nemo}, {"GNOME Files", user.nautilus}})
        EXPECT_NE(said.find("FAILED skipped the " + std::string(manager) + " entry " + skipped.string() + ": "),
                  std::string::npos)
            << said;
    // A failed write must not leave its temporary file in the scripts folder.
    EXPECT_FALSE(fs::exists(user.nautilus.string() + ".tmp"));
}

} // namespace
