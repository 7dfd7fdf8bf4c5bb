/*
 * Checks that RegisterExplorerVerb, on a system with XDG folders, writes file manager entries that
 * start the given program with the clicked file. Each test gets its own root with XDG_DATA_HOME
 * inside it, so SetUp has to come before the call. Stub creates a script in place of the program,
 * the entries are read back with KeyValue or run as scripts, and Run collects the arguments the
 * script recorded. The last two tests block some or all of the entry paths, to tell a skipped
 * entry from a complete failure.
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

#include "desktop/shellverb.h"

namespace fs = std::filesystem;

namespace {

// Gives an empty string for a file that cannot be opened, which Run relies on when nothing was
// recorded.
std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value of a key as a desktop-entry reader sees it.
std::string KeyValue(const fs::path& file, const std::string& key)
{
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // Matches the key only at the start of a line, so Icon-Name= is not mistaken for Name=.
        if (line.rfind(key + "=", 0) != 0)
            continue;
        std::string value;
        for (std::size_t i = key.size() + 1; i < line.size(); ++i) {
            if (line[i] != '\\' || i + 1 == line.size()) {
                value += line[i];
                continue;
            }
            // Moves past the backslash, so that an escaped backslash is not read again as the
            // start of another escape.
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
    // Each single quote inside ends the quoted string, adds an escaped quote and starts a new one,
    // so a'b becomes 'a'\''b'.
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Keeps what a test writes under one temporary root. Tests may point XDG_DATA_HOME elsewhere, as
// SetUp sets it again for the next one.
class ShellVerbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vellumor-verb-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
        setenv("VLM_ARGS_OUT", (root / "args").c_str(), 1);
    }

    void TearDown() override { fs::remove_all(root); }

    // A stand-in program that records the arguments it was started with.
    fs::path Stub(const std::string& dirName)
    {
        const fs::path dir = root / dirName;
        fs::create_directories(dir);
        const fs::path program = dir / "vellumor";
        // Writes a NUL after each argument, which no argument can contain, so Run can split the
        // record whatever the names hold.
        std::ofstream(program) << "#!/bin/sh\nfor a do printf '%s\\0' \"$a\"; done > \"$VLM_ARGS_OUT\"\n";
        fs::permissions(program, fs::perms::owner_all);
        return program;
    }

    // Runs argv in `cwd` and returns what the stub recorded.
    std::vector<std::string> Run(const std::vector<std::string>& argv, const fs::path& cwd)
    {
        // Without this, a program that failed to start would seem to have received the previous
        // run's arguments.
        fs::remove(root / "args");
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            if (chdir(cwd.c_str()) == 0)
                execv(args[0], args.data());
            // Reached only when the folder change or the start failed; the parent then sees a
            // status other than 0 and reports it.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argv.back();
        std::vector<std::string> recorded;
        const std::string all = Read(root / "args");
        // Takes the text before each NUL as one argument, so empty arguments are kept.
        for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            recorded.push_back(all.substr(start, end - start));
        return recorded;
    }

    fs::path root;
};

// Registers one program after another without removing the earlier entries, so each round also
// needs the new call to replace what the last one wrote.
TEST_F(ShellVerbTest, EveryFileManagerStartsTheProgramWithTheClickedFileWhateverItsPath)
{
    // The names carry shell, field code and line break characters. Expanding a touch would create
    // pwned in root, where the commands run.
    const std::string programDirs[] = {
        "plain",
        "with blank",
        "quote's \"double\"",
        "$(touch pwned) `touch pwned` ${HOME}",
        "back\\slash 100%f %% %F",
        "new\nline\ttab",
        "semi;colon & amp | pipe > gt < lt #hash *star ?mark ~tilde",
    };
    const std::string clicked = "clicked file's $(touch pwned).txt";
    const fs::path data = root / "xdg";
    for (const std::string& dir : programDirs) {
        SCOPED_TRACE(dir);
        const fs::path program = Stub(dir);
        RegisterExplorerVerb(program.string());
        const std::vector<std::string> expected{(root / clicked).string()};

        const fs::path kde = data / "kio/servicemenus/vellumor-Crypt.desktop";
        EXPECT_NE(Read(kde).find("\nMimeType=all/allfiles;\n"), std::string::npos);
        EXPECT_EQ(KeyValue(kde, "Name"), "Crypt");
        // Inside double quotes a desktop Exec key escapes exactly what a POSIX
        // shell does, so the shell can stand in for the file manager.
        std::string exec = KeyValue(kde, "Exec");
        ASSERT_EQ(exec.substr(exec.size() - 3), " %f");
        exec.resize(exec.size() - 3);
        // Reduces %% to % and continues behind it, so %%%% gives %%.
        for (std::size_t at = 0; (at = exec.find("%%", at)) != std::string::npos; ++at)
            exec.erase(at, 1);
        EXPECT_EQ(Run({"/bin/sh", "-c", exec + " " + Quoted(expected[0])}, root), expected);

        const fs::path nemo = data / "nemo/actions/vellumor-Crypt.nemo_action";
        EXPECT_EQ(KeyValue(nemo, "Name"), "Crypt");
        exec = KeyValue(nemo, "Exec");
        ASSERT_EQ(exec.substr(exec.size() - 3), " %F");
        // Replaces only the field code and leaves the blank before it, so the path stays a
        // separate argument.
        exec.replace(exec.size() - 2, 2, Quoted(expected[0]));
        EXPECT_EQ(Run({"/bin/sh", "-c", exec}, root), expected);

        // GNOME Files passes names relative to the folder it runs the script in.
        const fs::path script = data / "nautilus/scripts/Crypt";
        // Runs the script once through the shell and below by itself, which also needs its first
        // line and its execute permission.
        EXPECT_EQ(Run({"/bin/sh", script.string(), clicked}, root), expected);
        // The dash would make the second name look like an option, so it too must arrive with its
        // folder in front.
        EXPECT_EQ(Run({script.string(), clicked, "-reverse"}, root),
                  (std::vector<std::string>{expected[0], (root / "-reverse").string()}));

        for (const fs::path& runnable : {kde, script})
            EXPECT_NE(fs::status(runnable).permissions() & fs::perms::owner_exec, fs::perms::none) << runnable;
        EXPECT_FALSE(fs::exists(root / "pwned"));
    }
}

// Blocks two of the three entries. The call must still write the third and return without an
// exception, naming each skipped path on standard error.
TEST_F(ShellVerbTest, AnEntryThatCannotBeWrittenIsSkippedAndSaidTheOthersAreWritten)
{
    // A file where a folder should be, as a folder left to root would be.
    const fs::path data = root / "xdg";
    fs::create_directories(data / "nemo");
    // Creates an empty file under the folder's name, so no entry can be written below it, even by
    // root.
    std::ofstream(data / "nemo/actions");
    fs::create_directories(data / "nautilus/scripts/Crypt/inside"); // an entry name taken by a folder

    testing::internal::CaptureStderr();
    RegisterExplorerVerb("/usr/bin/vellumor");
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(fs::is_regular_file(data / "kio/servicemenus/vellumor-Crypt.desktop"));
    for (const fs::path& skipped : {data / "nemo/actions/vellumor-Crypt.nemo_action", data / "nautilus/scripts/Crypt"})
        EXPECT_NE(said.find("vellumor: skipped the file manager entry " + skipped.string() + ": "), std::string::npos)
            << said;
    // Checks that the failed attempt left no temporary file beside the entry.
    EXPECT_FALSE(fs::exists(data / "nautilus/scripts/Crypt.tmp"));
}

TEST_F(ShellVerbTest, NoEntryWrittenRaisesTheRegistryMessage)
{
    // A regular file as the parent of the data folder keeps all three entries from being written,
    // and only then does the call throw.
    std::ofstream(root / "plain");
    setenv("XDG_DATA_HOME", (root / "plain/below").c_str(), 1);
    testing::internal::CaptureStderr();
    try {
        RegisterExplorerVerb("/usr/bin/vellumor");
        // Reached when nothing was thrown; without it the test would pass on a call that wrongly
        // succeeded.
        ADD_FAILURE() << "accepted";
    } catch (const EVerbRegistry& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for ''");
    }
    // Ends the capture and drops its text, since this test is about the exception alone.
    testing::internal::GetCapturedStderr();
}

} // namespace
