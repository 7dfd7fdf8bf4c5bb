// encrypt-files and decrypt-files driven as a separate process: the walk,
// failures in the middle of a batch, parallel runs, input removal and
// interrupts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "support/faults.h"
#include "support/files.h"
#include "support/process.h"
#include "support/random.h"

using namespace vlm::test;
namespace fs = std::filesystem;

namespace {

// The runs' pass phrase, long enough for the tool not to warn of it.
const std::string Pass = "long pass phrase";

class BatchTest : public ::testing::Test {
protected:
    BatchTest() { WritePrivateFile(dir / "pass", Of(Pass + "\n")); }

    Outcome Run(std::vector<std::string> args) const
    {
        args.insert(args.begin() + 1, {"--passphrase-file", dir / "pass"});
        return RunCli(args);
    }

    // Every regular file below `root`, by path relative to it, with its bytes.
    static std::map<std::string, Bytes> Tree(const fs::path& root)
    {
        std::map<std::string, Bytes> files;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && !e.is_symlink())
                files[fs::relative(e.path(), root).string()] = ReadFile(e.path().string());
        return files;
    }

    // The single-file command's result for `name`.
    Bytes Single(const std::string& name) const
    {
        const std::string out = dir / "single.out";
        fs::remove(out);
        EXPECT_EQ(Run({"encrypt", name, out}).status, 0);
        return ReadFile(out);
    }

    TempDir dir;
};

// A tree with nested directories, links, a FIFO and names that cannot be
// read: the regular files are encrypted beside themselves, the rest is
// skipped or failed with its reason, and the whole tree comes back.
TEST_F(BatchTest, WalksATreeAndSaysWhatItLeftOut)
{
    const fs::path t = dir.path() / "t";
    fs::create_directories(t / "a" / "b");
    // Text: decrypted with --remove-input below, it must look like data.
    WriteFile(t / "top", RandomText(1000, 1));
    WriteFile(t / "a" / "one", RandomText(8 * 1024 + 3, 2));
    WriteFile(t / "a" / "b" / "two", {});
    WriteFile(t / "a" / "b" / "three", RandomText(30, 3)); // long enough to be strong evidence of text
    fs::create_symlink("../top", t / "a" / "filelink");
    fs::create_directory_symlink("b", t / "a" / "dirlink");
    fs::create_symlink("nowhere", t / "a" / "dangling");
    fs::create_directory_symlink("..", t / "a" / "b" / "loop");
    ASSERT_EQ(::mkfifo((t / "a" / "fifo").c_str(), 0600), 0);
    const auto original = Tree(t);

    const Outcome r = Run({"encrypt-files", "-r", "-q", t, dir / "pass" + "/under-a-file", t / "a" / "b" / "two"});
    EXPECT_EQ(r.status, 1) << r.err;
    for (const char* line : {"a/filelink: skipped: symbolic link, not followed (use --follow-links)",
                             "a/dangling: skipped: symbolic link, not followed", "a/fifo: skipped: not a regular file",
                             "pass/under-a-file: Not a directory", "a/b/two: skipped: named twice",
                             "a/b/loop: skipped: symbolic link", "4 done, 1 failed, 6 skipped"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    for (const char* name : {"top", "a/one", "a/b/two", "a/b/three"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(t / (std::string(name) + ".vlm")));
        EXPECT_EQ(ReadFile(t / (std::string(name) + ".vlm")), Single(t / name));
    }
    EXPECT_FALSE(fs::exists(t / "a" / "filelink.vlm"));

    // Links followed when asked: the link to a file is taken, the dangling
    // one fails, the one back up the tree is not walked again.
    const Outcome followed = Run({"encrypt-files", "-r", "--follow-links", t / "a"});
    EXPECT_EQ(followed.status, 1);
    EXPECT_NE(followed.err.find("a/dangling: symbolic link to nothing usable"), std::string::npos) << followed.err;
    EXPECT_NE(followed.err.find("a/b/loop: skipped: leads back to a directory being walked"), std::string::npos)
        << followed.err;
    EXPECT_TRUE(fs::exists(t / "a" / "filelink.vlm"));
    fs::remove(t / "a" / "filelink.vlm");

    // Back again: decrypting removes the encrypted files, and the tree is as it was.
    for (const char* name : {"top", "a/one", "a/b/two", "a/b/three"})
        fs::remove(t / name);
    const Outcome back = Run({"decrypt-files", "-r", "--remove-input", t});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(Tree(t), original);
}

// Run again over a tree, --skip-existing passes over the files whose output
// is there (counted as skipped, exit 0, the outputs kept) and runs the new
// ones; where every output is there it asks for no pass phrase.
TEST_F(BatchTest, SkipExistingRunsOnlyWhatIsNew)
{
    const fs::path t = dir.path() / "t";
    fs::create_directories(t);
    WriteFile(t / "old", RandomText(100, 1));
    ASSERT_EQ(Run({"encrypt-files", "-q", "-r", t}).status, 0);
    const Bytes kept = ReadFile(t / "old.vlm");
    WriteFile(t / "new", RandomText(100, 2));

    const Outcome r = Run({"encrypt-files", "-r", "--skip-existing", t});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("t/old: skipped: " + (t / "old.vlm").string() + " exists already"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("1 done, 0 failed, 2 skipped"), std::string::npos) << r.err; // old.vlm is not walked
    EXPECT_EQ(ReadFile(t / "old.vlm"), kept);
    EXPECT_EQ(ReadFile(t / "new.vlm"), Single(t / "new"));

    // Nothing left to do asks for nothing: here no pass phrase and no terminal.
    const Outcome none = RunCli({"decrypt-files", "--skip-existing", "--", t / "old.vlm", t / "new.vlm"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_NE(none.err.find("0 done, 0 failed, 2 skipped"), std::string::npos) << none.err;
    EXPECT_EQ(RunCli({"encrypt-files", "--skip-existing", "-f", t / "new"}).status, 2);
}

// --json: one object a line on standard output for each file, in order,
// with what the plain lines tell of it, and none of those lines.
TEST_F(BatchTest, JsonTellsOfEachFile)
{
    WriteFile(dir / "a", RandomText(3000, 1));
    WriteFile(dir / "b.vlm", {});
    ASSERT_EQ(Run({"encrypt-files", "-q", "--", dir / "a"}).status, 0);
    const Outcome r = Run({"decrypt-files", "--json", "-f", "--", dir / "a.vlm", dir / "b.vlm", dir / "c.vlm"});
    EXPECT_EQ(r.status, 1);
    const auto object = [this](const std::string& name, const std::string& outcome, const std::string& reason,
                               const std::string& chosen) {
        return "{\"file\":\"" + dir / name + ".vlm\",\"output\":\"" + dir / name + "\",\"outcome\":\"" + outcome +
               "\",\"reason\":\"" + reason + "\",\"chosen\":\"" + chosen + "\",\"verdict\":\"data\"}\n";
    };
    EXPECT_EQ(r.out, object("a", "done", "", "rijndael (ASCII text)") + object("b", "done", "", "") +
                         object("c", "failed", dir / "c.vlm: No such file or directory", ""));
    EXPECT_EQ(r.err, "vellumor-cli: 2 done, 1 failed, 0 skipped\n");
}

// A directory named like a file where a file is expected: its file fails,
// every other completes, exit 1, and with --remove-input only the inputs
// of complete outputs go.
TEST_F(BatchTest, AFailureInTheMiddleStopsOnlyItsFile)
{
    std::vector<std::string> names;
    for (int i = 0; i < 9; ++i) {
        const std::string name = dir / (std::to_string(i) + "f");
        WriteFile(name, RandomText(5000 + i, 10 + i));
        names.push_back(name);
    }
    std::vector<std::string> args{"encrypt-files", "-j", "2"};
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_EQ(Run(args).status, 0);
    std::map<std::string, Bytes> plain;
    for (const std::string& n : names) {
        plain[n] = ReadFile(n);
        fs::remove(n);
    }
    fs::create_directory(names[4]);

    args = {"decrypt-files", "--force", "--remove-input", "-j", "2"};
    for (const std::string& n : names)
        args.push_back(n + ".vlm");
    const Outcome r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vellumor-cli: " + names[4] + ".vlm: " + names[4] + ": Is a directory\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("8 done, 1 failed, 0 skipped"), std::string::npos) << r.err;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(fs::exists(names[i] + ".vlm"), i == 4);
        if (i != 4) {
            EXPECT_EQ(ReadFile(names[i]), plain[names[i]]);
        }
    }
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

// --remove-input takes away the name that was read, never what it leads
// to: an input named as a symbolic link is encrypted and kept, with the
// file behind it, and the run counts as failed.
TEST_F(BatchTest, RemoveInputKeepsASymbolicLinkAndItsFile)
{
    const std::string file = dir / "file", link = dir / "link";
    WriteFile(file, RandomBytes(3000, 71));
    fs::create_symlink(file, link);
    const Outcome r = Run({"encrypt-files", "--remove-input", link});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(link + ": output written, input kept: it is a symbolic link"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(file), RandomBytes(3000, 71));
    EXPECT_EQ(ReadFile(link + ".vlm"), Single(file));
}

// Decrypting, an encrypted file is often the only copy: --remove-input keeps
// every input whose output looks like noise (a mistyped pass phrase; refused
// unless accepted) or is too short to tell, and counts it as failed; the pass
// phrase is then asked twice on a terminal. Derived names are files, never
// standard output.
TEST_F(BatchTest, RemoveInputKeepsWhatAWrongPassphraseDecrypted)
{
    WriteFile(dir / "letter", RandomText(3000, 1));
    WriteFile(dir / "tiny", Of("short"));
    WriteFile(dir / "-", RandomText(100, 2));
    ASSERT_EQ(Run({"encrypt-files", "-q", "--remove-input", dir / "letter", dir / "tiny", dir / "-"}).status, 0);

    WriteFile(dir / "wrong", Of("wrong\n"));
    Outcome r = RunCli({"decrypt-files", "-q", "-a", "rijndael", "--remove-input", "--passphrase-file", dir / "wrong",
                        dir / "letter.vlm", dir / "tiny.vlm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir / "letter.vlm: decrypted, it looks like random noise"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "letter"));
    EXPECT_NE(r.err.find(dir / "tiny.vlm: output written, input kept: too short to tell (5 bytes, 16 needed)"),
              std::string::npos)
        << r.err;
    r = RunCli({"decrypt-files", "-q", "-a", "rijndael", "--accept-noise", "--remove-input", "--passphrase-file",
                dir / "wrong", dir / "letter.vlm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir / "letter.vlm: output written, input kept: the output looks like random noise"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(dir / "letter.vlm"));
    EXPECT_TRUE(fs::exists(dir / "tiny.vlm"));

    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    r = RunOnTerminal({"decrypt-files", "-f", "--remove-input", "--", "-.vlm", "letter.vlm"}, {Pass, Pass});
    fs::current_path(cwd);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Repeat pass phrase: "), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir / "-"), RandomText(100, 2));
    EXPECT_EQ(ReadFile(dir / "letter"), RandomText(3000, 1));
    EXPECT_FALSE(fs::exists(dir / "-.vlm"));
    EXPECT_FALSE(fs::exists(dir / "letter.vlm"));
}

// Only strong evidence removes an input. A 21-byte letter encrypted with
// ICE under "right": decrypted under "wrong-2600" (found by trying
// "wrong-0" on), its noise has byte counts as uneven as data's, which noise
// that short has once in 5000 tries; under the right pass phrase, 21 bytes
// of text are too few to tell from noise. Both inputs stay, failed with why.
TEST_F(BatchTest, RemoveInputNeedsStrongEvidence)
{
    const Bytes letter = Of("meet me at noon, Ann\n");
    WriteFile(dir / "letter", letter);
    WritePrivateFile(dir / "right", Of("right\n"));
    WritePrivateFile(dir / "wrong", Of("wrong-2600\n"));
    ASSERT_EQ(RunCli({"encrypt-files", "-q", "-a", "ice", "--passphrase-file", dir / "right", dir / "letter"}).status,
              0);
    const Bytes encrypted = ReadFile(dir / "letter.vlm");
    for (const auto& [pass, reason] :
         {std::pair{"wrong", "only uneven byte counts, which noise of 21 bytes gives too often (128 bytes needed)"},
          std::pair{"right", "only 21 bytes of text (22 needed)"}}) {
        SCOPED_TRACE(pass);
        const Outcome r = RunCli({"decrypt-files", "-f", "-a", "ice", "--remove-input", "--passphrase-file", dir / pass,
                                  dir / "letter.vlm"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(dir / "letter.vlm: output written, input kept: " + reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("0 done, 1 failed"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err; // not called noise
        EXPECT_EQ(ReadFile(dir / "letter.vlm"), encrypted);
    }
    EXPECT_EQ(ReadFile(dir / "letter"), letter);
}

// Where no thread can be started (here: too little address space for a
// thread's stack), the batch runs its files on the threads it has, or on
// its own, and still ends with its summary.
TEST_F(BatchTest, RunsWithTheThreadsItCanStart)
{
    WriteFile(dir / "a", RandomText(3000, 1));
    WriteFile(dir / "b", RandomText(3000, 2));
    Invocation text({"encrypt-text", "--passphrase-env", "P"});
    text.in = "x";
    text.env = {{"P", Pass}};
    // The least address space a run without threads needs.
    const rlim_t least = LeastAddressSpace(text);
    if (least == 0)
        GTEST_SKIP() << "needs more address space than a thread's stack can tell apart (sanitizers)";
    // Room for the files' buffers (2 MiB each run), not for an 8 MiB stack.
    Invocation files({"encrypt-files", "-j", "4", "--passphrase-env", "P", dir / "a", dir / "b"});
    files.env = text.env;
    files.addressSpaceLimit = least + (4 << 20);
    const Outcome r = RunCli(files);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "vellumor-cli: 2 done, 0 failed, 0 skipped\n");
    EXPECT_EQ(ReadFile(dir / "b.vlm"), Single(dir / "b"));
}

// Encrypting, the files' chains advance together on shared threads: a read
// or a write that fails in one file (an I/O error, a full disk) fails that
// file alone, its old output whole and no temporary left, and every other
// file is done with the single-file command's bytes.
TEST_F(BatchTest, AFailingReadOrWriteStopsOnlyItsFile)
{
    const struct {
        const char* fault;
        const char* reason;
    } cases[] = {{"read:7", "Input/output error"}, {"write:7", "No space left on device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const fs::path sub = dir.path() / std::string(c.fault).substr(0, 4);
        fs::create_directory(sub);
        // The pass phrase from the environment: its file's read would count.
        Invocation call({"encrypt-files", "--force", "--passphrase-env", "P"});
        for (int i = 0; i < 6; ++i) {
            const std::string name = sub / std::to_string(i);
            WriteFile(name, RandomBytes((3 << 20) + 1000 * std::size_t(i), 40 + i));
            WriteFile(name + ".vlm", {std::uint8_t(i)});
            call.args.push_back(name);
        }
        call.env = Faults(c.fault);
        call.env.emplace_back("P", Pass);
        const Outcome r = RunCli(call);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("5 done, 1 failed, 0 skipped"), std::string::npos) << r.err;
        int failed = 0;
        for (int i = 0; i < 6; ++i) {
            const std::string name = sub / std::to_string(i);
            SCOPED_TRACE(name);
            if (ReadFile(name + ".vlm") == Bytes{std::uint8_t(i)}) {
                ++failed;
                EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
            } else {
                EXPECT_EQ(ReadFile(name + ".vlm"), Single(name));
            }
        }
        EXPECT_EQ(failed, 1);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_TRUE(Temporaries(sub).empty());
    }
}

// Encrypting, a batch opens several files per processor at once, but no
// more than the process's descriptors allow: under a low limit every file
// is still done.
TEST_F(BatchTest, OpensNoMoreFilesThanTheLimitAllows)
{
    Invocation call({"encrypt-files", "--threads", "8", "--passphrase-env", "P"});
    for (int i = 0; i < 40; ++i) {
        const std::string name = dir / std::to_string(i);
        WriteFile(name, RandomBytes(3000, 60 + i));
        call.args.push_back(name);
    }
    call.env = {{"P", Pass}};
    call.openFilesLimit = 64;
    const Outcome r = RunCli(call);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "vellumor-cli: 40 done, 0 failed, 0 skipped\n");
    EXPECT_EQ(ReadFile(dir / "39.vlm"), Single(dir / "39"));
}

// One worker or two, and the single-file command: the same bytes.
TEST_F(BatchTest, ParallelRunsGiveTheSameFiles)
{
    std::map<std::string, Bytes> results[2];
    for (int jobs = 1; jobs <= 2; ++jobs) {
        const std::string sub = dir / (std::to_string(jobs) + "jobs");
        fs::create_directory(sub);
        std::vector<std::string> args{"encrypt-files", "-a", "cast128", "-j", std::to_string(jobs), "--suffix", ".x"};
        for (int i = 0; i < 12; ++i) {
            const std::string name = sub + "/" + std::to_string(i);
            WriteFile(name, RandomBytes(std::size_t(i) * 70001 % 300000, 100 + i));
            args.push_back(name);
        }
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "vellumor-cli: 12 done, 0 failed, 0 skipped\n");
        results[jobs - 1] = Tree(sub);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0].size(), 24u);
    const std::string name = dir / "1jobs/5";
    const std::string out = dir / "single";
    ASSERT_EQ(Run({"encrypt", "-a", "cast128", name, out}).status, 0);
    EXPECT_EQ(ReadFile(out), results[0]["5.x"]);
}

// What the batch commands refuse, and the single-file commands refuse of theirs.
TEST_F(BatchTest, UsageErrors)
{
    WriteFile(dir / "f", {1});
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"encrypt-files"}, "encrypt-files needs at least one FILE"},
        {{"decrypt-files", "-"}, "not standard input"},
        {{"encrypt-files", "-j", "0", dir / "f"}, "--jobs needs a number from 1 to 256, not '0'"},
        {{"encrypt-files", "-j", "257", dir / "f"}, "--jobs needs a number from 1 to 256, not '257'"},
        {{"encrypt-files", "--jobs=x", dir / "f"}, "--jobs needs a number"},
        {{"encrypt-files", "--suffix", "", dir / "f"}, "--suffix needs a suffix without '/'"},
        {{"encrypt-files", "--suffix", "a/b", dir / "f"}, "--suffix needs a suffix without '/'"},
        {{"encrypt", "-r", dir / "f", dir / "g"},
         "option -r is for encrypt-files, decrypt-files and export-age-files only"},
        {{"decrypt-text", "--remove-input"},
         "option --remove-input is for encrypt-files, decrypt-files, export-age and export-age-files only"},
        // A file a glob gave, named like an option, is not taken for one.
        {{"encrypt-files", dir / "f", "--remove-input"},
         "option --remove-input after a FILE: encrypt-files takes its options before the files"},
    };
    for (const auto& c : cases) {
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "f.vlm"));
    EXPECT_FALSE(fs::exists(dir / "g"));

    // A name without the suffix, or a folder without -r, fails on its own;
    // the others still run.
    fs::create_directory(dir / "folder");
    Outcome r = Run({"encrypt-files", "-q", dir / "folder", dir / "f"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir / "folder: is a directory (use -r to walk it)"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir / "f.vlm"));
    fs::remove(dir / "f.vlm");

    // A name is shown as printable text, never as what drives a terminal.
    r = Run({"encrypt-files", dir / "clear\x1b[2Jscreen\xff\xc2\x9b"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir / "clear\\x1b[2Jscreen\\xff\\xc2\\x9b: No such file"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);

    r = Run({"decrypt-files", dir / "f", dir / "missing.vlm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir / "f: name does not end in .vlm"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(dir / "missing.vlm: No such file or directory"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("0 done, 2 failed, 0 skipped"), std::string::npos) << r.err;
}

// On a terminal the pass phrase is asked once for all files (and confirmed
// when encrypting), and a progress line (after a second, here at once) shows
// the count of files.
TEST_F(BatchTest, AsksOnceOnATerminal)
{
    std::vector<std::string> args{"encrypt-files"};
    for (int i = 0; i < 4; ++i) {
        WriteFile(dir / std::to_string(i), {});
        fs::resize_file(dir / std::to_string(i), 4'000'000);
        args.push_back(dir / std::to_string(i));
    }
    ::setenv("VELLUMOR_PROGRESS_DELAY_MS", "0", 1);
    const Outcome r = RunOnTerminal(args, {Pass, Pass});
    ::unsetenv("VELLUMOR_PROGRESS_DELAY_MS");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Repeat pass phrase: "), std::string::npos);
    EXPECT_NE(r.out.find("/4 files  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("4 done, 0 failed, 0 skipped"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir / "3.vlm"), Single(dir / "3"));
}

// Interrupted, a batch removes every temporary file in flight, keeps every
// input and ends by the signal; so does a second interrupt that ends it at
// once, and every other signal that ends a process, at once too.
TEST_F(BatchTest, InterruptedBatchLeavesNoTemporaryFiles)
{
#ifdef __SANITIZE_THREAD__
    // ThreadSanitizer defers a signal to a point of its own in the thread
    // that took it; with two copies of this test at once, about one run in
    // five then ended with status 0 and every file done, the handler never
    // called. The other builds, ASan's included, run it.
    GTEST_SKIP() << "signal delivery is not reliable under ThreadSanitizer";
#endif
    const std::vector<int> cases[] = {{SIGINT},  {SIGTERM}, {SIGINT, SIGINT}, {SIGQUIT}, {SIGABRT},
                                      {SIGUSR1}, {SIGALRM}, {SIGPIPE},        {SIGXCPU}};
    for (const auto& signals : cases) {
        const int signal = signals.back();
        SCOPED_TRACE(std::to_string(signal) + " x" + std::to_string(signals.size()));
        // Rijndael, whose hardware path the sanitizers barely slow: a run
        // stops at its next 8 MiB. Two signals sent at once may arrive as
        // one, which must end the batch just as well.
        std::vector<std::string> args{
            "encrypt-files", "--passphrase-file", dir / "pass", "--remove-input", "-j", "3", "-a", "rijndael"};
        const fs::path sub = dir.path() / std::to_string(10 * signal + int(signals.size()));
        fs::create_directory(sub);
        for (int i = 0; i < 6; ++i) {
            const fs::path name = sub / std::to_string(i);
            WriteFile(name, {});
            fs::resize_file(name, 400'000'000); // far longer than the test waits
            args.push_back(name);
        }
        const pid_t pid = StartCli(args, STDIN_FILENO);
        bool running = false;
        for (int i = 0; i < 1000 && !running; ++i, ::usleep(10000))
            running = Temporaries(sub).size() == 3;
        ASSERT_TRUE(running);
        for (const int s : signals)
            ::kill(pid, s);
        // Each run stops at its next 8 MiB: seconds under a sanitizer on a busy machine.
        EXPECT_EQ(ExitStatusWithin(pid, 120), 128 + signal);
        EXPECT_TRUE(Temporaries(sub).empty());
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(fs::exists(sub / std::to_string(i)));
            EXPECT_FALSE(fs::exists(sub / (std::to_string(i) + ".vlm")));
        }
        fs::remove_all(sub);
    }
}

} // namespace

// Planned before anything runs, so with any -j and in any order: an output
// that is another input of the batch, the same file named twice and the
// pass phrase file among the files each leave every file as it was.
TEST_F(BatchTest, NoFileOfTheBatchDestroysAnother)
{
    const Bytes a = RandomText(500, 3), b = RandomText(700, 4);
    const std::string pass = dir / "pass";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    WriteFile(dir / "x", a);
    ASSERT_EQ(Run({"encrypt-files", "-q", dir / "x"}).status, 0);
    const Bytes encrypted = ReadFile(dir / "x.vlm");
    WriteFile(dir / "pass.vlm", b);
    const Case cases[] = {
        {"output is a later input",
         {"encrypt-files", "-f", "-j", "1", "--", dir / "x", dir / "x.vlm"},
         1,
         dir / "x: its output " + dir / "x.vlm is another input of this batch (" + dir / "x.vlm" +
             "); nothing written"},
        {"output is an earlier input",
         {"encrypt-files", "-f", "-j", "2", "--", dir / "x.vlm", dir / "x"},
         1,
         "is another input of this batch"},
        {"decrypting",
         {"decrypt-files", "-f", "--", dir / "x.vlm.vlm", dir / "x.vlm"},
         1,
         dir / "x.vlm.vlm: its output " + dir / "x.vlm" + " is another input of this batch"},
        {"named twice",
         {"encrypt-files", "-f", "--", dir / "x", dir / "./x"},
         0,
         dir / "./x: skipped: the same file as " + dir / "x"},
        {"walked into the pass phrase",
         {"encrypt-files", "-f", "--remove-input", "-r", dir.path()},
         0,
         pass + ": skipped: the pass phrase file"},
        {"named pass phrase", {"encrypt-files", "-f", "--", pass}, 1, pass + ": the pass phrase file"},
        {"output is the pass phrase",
         {"decrypt-files", "-f", "--", dir / "pass.vlm"},
         1,
         dir / "pass.vlm: its output " + pass + " is the pass phrase file; nothing written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "x", a);
        WriteFile(dir / "x.vlm", encrypted);
        WriteFile(dir / "x.vlm.vlm", b);
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(pass), Of(Pass + "\n"));
        EXPECT_EQ(ReadFile(dir / "x.vlm"), encrypted);
    }
}

// An output in place whose folder cannot be flushed is counted apart, done
// but maybe not on the disk yet (exit status 4), and its input is kept even
// with --remove-input; the other files go on as usual.
TEST_F(BatchTest, OutputNotOnTheDiskYetKeepsItsInput)
{
    WriteFile(dir / "a", RandomText(500, 3));
    WriteFile(dir / "b", RandomText(500, 4));
    Invocation call(
        {"encrypt-files", "-j", "1", "--remove-input", "--passphrase-file", dir / "pass", dir / "a", dir / "b"});
    call.env = Faults("fsync-dir:1");
    const Outcome r = RunCli(call);
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find(dir / "a.vlm: the new file is in place, but its folder may not be on the disk yet "
                               "(Input/output error); input kept"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("1 done, 0 failed, 0 skipped, 1 in place but maybe not on the disk yet"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(dir / "a"), RandomText(500, 3));
    EXPECT_TRUE(fs::exists(dir / "a.vlm"));
    EXPECT_FALSE(fs::exists(dir / "b"));
    EXPECT_EQ(ReadFile(dir / "b.vlm").size(), 500u);
}

// Names that fill a folder entry (255 bytes) are encrypted, decrypted and
// removed like any: the hidden output and the input moved aside for its
// removal take names that fit.
TEST_F(BatchTest, LongestNamesWorkEndToEnd)
{
    const std::string name = dir / std::string(251, 'n');
    WriteFile(name, RandomText(700, 5));
    Outcome r = Run({"encrypt-files", "-q", "--remove-input", name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(name));
    r = Run({"decrypt-files", "-q", "--remove-input", name + ".vlm"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(name), RandomText(700, 5));
    EXPECT_FALSE(fs::exists(name + ".vlm"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2) << "pass and the file, nothing aside";
}

// An input whose removal fails is kept under its own name, as the message
// says; where even that cannot be, the message names where it is.
TEST_F(BatchTest, InputWhoseRemovalFailsIsKeptWhereTheMessageSays)
{
    const struct {
        const char* faults; // the unlink of the input moved aside; the rename back (after the commit's and the move's)
        bool putBack;
    } cases[] = {{"unlink:1", true}, {"unlink:1 renameat2:3", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        const std::string input = dir / "input";
        fs::remove(input + ".vlm");
        WriteFile(input, RandomText(300, 6));
        Invocation call({"encrypt-files", "--remove-input", "--passphrase-file", dir / "pass", input});
        call.env = Faults(c.faults);
        const Outcome r = RunCli(call);
        EXPECT_EQ(r.status, 1);
        const std::string kept = input + ": output written, input kept: Input/output error";
        EXPECT_NE(r.err.find(kept + (c.putBack ? "\n" : "; the input is kept as " + dir / ".vellumor-remove-")),
                  std::string::npos)
            << r.err;
        std::vector<std::string> aside;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().starts_with(".vellumor-remove-"))
                aside.push_back(e.path().string());
        ASSERT_EQ(aside.size(), c.putBack ? 0u : 1u);
        EXPECT_EQ(ReadFile(c.putBack ? input : aside[0]), RandomText(300, 6));
        if (!c.putBack) {
            EXPECT_NE(r.err.find(aside[0]), std::string::npos) << r.err;
            fs::remove(aside[0]);
        }
    }
}
