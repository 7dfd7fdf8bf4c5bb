// What vellumor-cli takes in before it works: the pass phrase (its sources,
// the empty one, the length cap, what is left of it in the process) and the
// option names (ambiguous prefixes and near misses).
#include <gtest/gtest.h>

#include <botan/block_cipher.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/options.h"
#include "cli/usage.h"
#include "support/faults.h"
#include "support/files.h"
#include "support/process.h"

using namespace vlm::test;

namespace {

// DES in the file format (iv = E(0), CBC) for whole blocks, from Botan.
Bytes DesFile(const std::string& passphrase, const Bytes& plain)
{
    Bytes key = Md5(passphrase);
    key.resize(8);
    auto des = Botan::BlockCipher::create_or_throw("DES");
    des->set_key(key);
    Bytes chain(8, 0);
    des->encrypt(chain.data());
    Bytes out(plain);
    for (std::size_t i = 0; i + 8 <= out.size(); i += 8) {
        for (std::size_t j = 0; j < 8; ++j)
            out[i + j] ^= chain[j];
        des->encrypt(&out[i]);
        std::copy_n(&out[i], 8, chain.begin());
    }
    return out;
}

std::string Joined(const std::vector<std::string>& args)
{
    std::string line;
    for (const auto& a : args)
        line += a + " ";
    return line;
}

void ExpectUsageError(const Outcome& r, const std::string& message)
{
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind("vellumor-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Try 'vellumor-cli --help' for more information."), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// A run left waiting: standard input is a pipe this side holds open (so the
// CLI blocks reading it), output and error are discarded, `env` is added to
// the environment and `fd3`, when not empty, can be read on descriptor 3.
class TPausedCli {
public:
    TPausedCli(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
               const std::string& fd3 = "")
    {
        int in[2], three[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(three, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        if (!fd3.empty() && ::write(three[1], fd3.data(), fd3.size()) != static_cast<ssize_t>(fd3.size()))
            throw std::runtime_error("write to descriptor 3 failed");
        ::close(three[1]);
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::setsid();
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(in[0], 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (!fd3.empty())
                ::dup2(three[0], 3);
            for (const auto& [name, value] : env)
                ::setenv(name.c_str(), value.c_str(), 1);
            ExecCli(args);
        }
        ::close(in[0]);
        ::close(three[0]);
        stdin_ = in[1];
    }
    ~TPausedCli()
    {
        if (stdin_ >= 0)
            ::close(stdin_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ExitStatus(pid_);
        }
    }
    TPausedCli(const TPausedCli&) = delete;
    TPausedCli& operator=(const TPausedCli&) = delete;

    std::string Proc(const std::string& name) const { return "/proc/" + std::to_string(pid_) + "/" + name; }

    // True once the run sits in a read of standard input's pipe (maybe
    // through a duplicate of descriptor 0), that is past the pass phrase.
    bool WaitUntilReadingStandardInput() const
    {
        const auto target = [this](const std::string& fd) {
            std::error_code ec;
            return std::filesystem::read_symlink(Proc("fd/" + fd), ec).string();
        };
        for (int i = 0; i < 1000; ++i) {
            std::ifstream syscall(Proc("syscall"));
            std::string number, fd;
            if (syscall >> number >> fd && number == "0" && fd.starts_with("0x")) {
                const std::string pipe = target(std::to_string(std::stoul(fd, nullptr, 16)));
                if (!pipe.empty() && pipe == target("0"))
                    return true;
            }
            ::usleep(10000);
        }
        return false;
    }

    // True once the run has stopped itself (see support/faults.h).
    bool WaitUntilStopped() const
    {
        for (int i = 0; i < 1000; ++i) {
            std::ifstream stat(Proc("stat"));
            std::string pid, name, state;
            // The name in parentheses is one word: vellumor-cli.
            if (stat >> pid >> name >> state && state == "T")
                return true;
            ::usleep(10000);
        }
        return false;
    }

    // Closes standard input and collects the exit status.
    int Finish()
    {
        ::close(stdin_);
        stdin_ = -1;
        const int status = ExitStatus(pid_);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
};

// A run whose input may never end: standard input from `stdinPath`, and a
// SIGALRM after `seconds` (an alarm outlives exec) where it would not stop.
Outcome RunWithDeadline(const std::vector<std::string>& args, const std::string& stdinPath, unsigned seconds = 30)
{
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::setsid();
        const int in = ::open(stdinPath.c_str(), O_RDONLY);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0);
        ::dup2(null, 1);
        ::dup2(err[1], 2);
        ::alarm(seconds);
        ExecCli(args);
    }
    ::close(err[1]);
    Outcome result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            result.err.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    ::close(err[0]);
    result.status = ExitStatus(pid);
    return result;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// How many places in the readable memory of the run hold `needle` (those
// right after `unless`, when given, not counted), or -1 when that memory
// cannot be read from here (no ptrace permission).
int CopiesInMemory(const TPausedCli& cli, const std::string& needle, const std::string& unless = "")
{
    const int mem = ::open(cli.Proc("mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0)
        return -1;
    std::ifstream maps(cli.Proc("maps"));
    int copies = 0;
    bool readAny = false;
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long begin = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &begin, &end, perms) != 3 || perms[0] != 'r')
            continue;
        // The sanitizers' shadow memory spans terabytes and holds no data.
        if (end - begin > (std::size_t(1) << 30) || line.find("[vvar") != std::string::npos)
            continue;
        std::string block;
        const std::size_t chunk = std::size_t(1) << 20;
        for (unsigned long at = begin; at < end; at += chunk) {
            const std::size_t n = std::min<std::size_t>(chunk, end - at);
            const std::size_t keep = std::min(block.size(), unless.size() + needle.size() - 1); // across chunks
            block.erase(0, block.size() - keep);
            const std::size_t old = block.size();
            block.resize(old + n);
            const ssize_t got = ::pread(mem, block.data() + old, n, static_cast<off_t>(at));
            if (got <= 0) {
                block.clear();
                continue;
            }
            readAny = true;
            block.resize(old + static_cast<std::size_t>(got));
            for (std::size_t p = block.find(needle); p != std::string::npos; p = block.find(needle, p + 1))
                if (unless.empty() || p < unless.size() || block.compare(p - unless.size(), unless.size(), unless) != 0)
                    ++copies;
        }
    }
    ::close(mem);
    return readAny ? copies : -1;
}

// The sanitizers' runtime keeps its own copy of the environment as it was at
// start (it reads /proc/self/environ before main): "VLM_SECRET=..." there is
// not the program's.
#if defined(__SANITIZE_ADDRESS__)
const std::string SanitizerEnvironCopy = "VLM_SECRET=";
#else
const std::string SanitizerEnvironCopy;
#endif

class CliInputTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string in = dir / "in", out = dir / "out";
    const Bytes plain = RandomBytes(32, 11);
    void SetUp() override { WriteFile(in, plain); }
};

// ---------------------------------------------------------------------------
// The empty pass phrase

TEST_F(CliInputTest, EmptyPassphraseIsRefusedFromEverySource)
{
    const std::string file = dir / "pass";
    struct Case {
        const char* name;
        std::vector<std::string> option;
        std::string fileText, fd3, env, source;
    } cases[] = {
        {"empty variable", {"--passphrase-env", "PASS"}, "", "", "", "environment variable PASS"},
        {"file, empty line", {"--passphrase-file", file}, "\nsecond\n", "", "x", file},
        {"file, CRLF only", {"--passphrase-file", file}, "\r\n", "", "x", file},
        {"descriptor, empty line", {"--passphrase-fd", "3"}, "", "\nrest", "x", "descriptor 3"},
    };
    for (const auto& c : cases) {
        for (const char* command : {"encrypt", "decrypt", "encrypt-text", "decrypt-text"}) {
            SCOPED_TRACE(std::string(c.name) + " " + command);
            WriteFile(file, Of(c.fileText));
            std::vector<std::string> args{command};
            if (!std::string(command).ends_with("-text"))
                args.insert(args.end(), {in, out});
            args.insert(args.end(), c.option.begin(), c.option.end());
            Invocation call(args);
            call.env = {{"PASS", c.env}};
            call.fd3 = c.fd3;
            call.in = "text";
            const Outcome r = RunCli(call);
            ExpectUsageError(r, c.source + ": empty pass phrase refused (use --allow-empty-passphrase to accept it)");
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }

    // The terminal refuses at the first entry, before asking again.
    const Outcome tty = RunOnTerminal({"encrypt", in, out}, {"", ""});
    EXPECT_EQ(tty.status, 2) << tty.out;
    EXPECT_NE(
        tty.out.find("vellumor-cli: terminal: empty pass phrase refused (use --allow-empty-passphrase to accept it)"),
        std::string::npos)
        << tty.out;
    EXPECT_EQ(tty.out.find("Repeat"), std::string::npos) << tty.out;
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Files made elsewhere with the empty pass phrase stay readable: the option
// takes it from any source, in any order on the command line.
TEST_F(CliInputTest, AllowEmptyPassphraseKeysWithMd5OfNothing)
{
    const Bytes expected = DesFile("", plain);
    const std::string file = dir / "pass";
    WritePrivateFile(file, Of("\n"));
    const std::vector<std::string> sources[] = {
        {"--passphrase-env", "PASS", "--allow-empty-passphrase"},
        {"--allow-empty-passphrase", "--passphrase-env", "PASS"},
        {"--passphrase-file", file, "--allow-empty-passphrase"},
        {"--allow-empty-passphrase", "--passphrase-fd", "3"},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(Joined(source));
        std::vector<std::string> args{"encrypt", "-f", "-a", "des", in, out};
        args.insert(args.end(), source.begin(), source.end());
        Invocation call(args);
        call.env = {{"PASS", ""}};
        call.fd3 = "\n";
        const Outcome r = RunCli(call);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadFile(out), expected);
    }

    const Outcome tty = RunOnTerminal({"encrypt", "-f", "-a", "des", "--allow-empty-passphrase", in, out}, {"", ""});
    EXPECT_EQ(tty.status, 0) << tty.out;
    EXPECT_NE(tty.out.find("Repeat pass phrase: "), std::string::npos) << tty.out;
    EXPECT_EQ(ReadFile(out), expected);

    // A source that holds no bytes at all is still no pass phrase.
    WriteFile(file, {});
    ExpectUsageError(RunCli({"decrypt", "-f", "--allow-empty-passphrase", "--passphrase-file", file, out, in}),
                     file + ": empty, no pass phrase in it");

    const Outcome help = RunCli({"--help"});
    EXPECT_NE(help.out.find("--allow-empty-passphrase"), std::string::npos) << help.out;
}

// ---------------------------------------------------------------------------
// Reading the sources

TEST_F(CliInputTest, FirstLineIsCappedAt64KiB)
{
    const std::string file = dir / "pass";
    const std::string longest(65536, 'p');
    for (const std::string ending : {"", "\n", "\r\n", "\nmore"}) {
        SCOPED_TRACE(ending.size());
        WriteFile(file, Of(longest + ending));
        const Outcome ok = RunCli({"encrypt", "-f", "-a", "des", in, out, "--passphrase-file", file});
        EXPECT_EQ(ok.status, 0) << ok.err;
        EXPECT_EQ(ReadFile(out), DesFile(longest, plain));

        WriteFile(file, Of(longest + "p" + ending));
        ExpectUsageError(RunCli({"encrypt", "-f", in, out, "--passphrase-file", file}),
                         file + ": first line longer than 64 KiB, not a pass phrase");
    }
    // Endless sources end: a device, and a descriptor read a byte at a time.
    ExpectUsageError(RunWithDeadline({"encrypt", "-f", in, out, "--passphrase-file", "/dev/zero"}, "/dev/null"),
                     "/dev/zero: first line longer than 64 KiB");
    ExpectUsageError(RunWithDeadline({"encrypt", "-f", in, out, "--passphrase-fd", "0"}, "/dev/zero"),
                     "descriptor 0: first line longer than 64 KiB");
}

// A regular file is read in blocks: a long line takes a handful of reads,
// not one system call per byte (counted in /proc/PID/io while the run
// waits on its standard input).
TEST_F(CliInputTest, RegularFileIsReadInBlocks)
{
    const std::string file = dir / "pass";
    WriteFile(file, Of(std::string(20000, 'q') + "\nsecond line\n"));
    for (const char* command : {"encrypt", "encrypt-text"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args{command, "--passphrase-file", file};
        if (std::string(command) == "encrypt")
            args.insert(args.end(), {"-f", "-", out});
        TPausedCli cli(args, {});
        ASSERT_TRUE(cli.WaitUntilReadingStandardInput());
        const std::string io = Slurp(cli.Proc("io"));
        const auto at = io.find("syscr: ");
        if (at == std::string::npos)
            GTEST_SKIP() << "no /proc/PID/io here";
        const long reads = std::stol(io.substr(at + 7));
        EXPECT_LT(reads, 200) << io;
        EXPECT_EQ(cli.Finish(), 0);
    }
}

// On a pipe nothing after the line is taken: the rest is the run's input.
TEST_F(CliInputTest, PipesAreNotReadPastTheLine)
{
    Invocation enc({"encrypt-text", "--passphrase-env", "P"});
    enc.env = {{"P", "pw"}};
    enc.in = "hello, pipe";
    const Outcome sealed = RunCli(enc);
    ASSERT_EQ(sealed.status, 0) << sealed.err;
    for (const std::vector<std::string>& source :
         {std::vector<std::string>{"--passphrase-fd", "0"}, {"--passphrase-file", "/dev/stdin"}}) {
        SCOPED_TRACE(Joined(source));
        std::vector<std::string> args{"decrypt-text"};
        args.insert(args.end(), source.begin(), source.end());
        Invocation dec(args);
        dec.in = "pw\n" + sealed.out;
        const Outcome r = RunCli(dec);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "hello, pipe");
    }
}

// ---------------------------------------------------------------------------
// What is left of the pass phrase in a run that goes on

// The variable's value is gone from the environment (and so from
// /proc/PID/environ and a core) once it is read.
TEST_F(CliInputTest, EnvironmentVariableIsWipedOnceRead)
{
    const std::string secret = "environment-secret-5d1c9e7a";
    for (const char* command : {"encrypt", "encrypt-text"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args{command, "--passphrase-env", "VLM_SECRET"};
        if (std::string(command) == "encrypt")
            args.insert(args.end(), {"-f", "-", out});
        TPausedCli cli(args, {{"VLM_SECRET", secret}, {"VLM_OTHER", "kept"}});
        ASSERT_TRUE(cli.WaitUntilReadingStandardInput());
        const std::string environ = Slurp(cli.Proc("environ"));
        // Only a process that may trace any (root) reads it: the run is not dumpable.
        if (environ.empty())
            GTEST_SKIP() << "the run's environment cannot be read from here";
        ASSERT_NE(environ.find("VLM_OTHER=kept"), std::string::npos) << "environ unreadable";
        EXPECT_EQ(environ.find(secret), std::string::npos);
        EXPECT_EQ(cli.Finish(), 0);
    }
}

// A run holds pass phrases and keys: no core dump of it is ever written
// (a crash or Ctrl-\ at the prompt), whatever the shell's limit.
TEST_F(CliInputTest, RunsLeaveNoCoreDump)
{
    TPausedCli cli({"encrypt-text", "--passphrase-env", "VLM_SECRET"}, {{"VLM_SECRET", "x"}});
    ASSERT_TRUE(cli.WaitUntilReadingStandardInput());
    std::istringstream limits(Slurp(cli.Proc("limits")));
    std::string line, soft, hard;
    while (std::getline(limits, line))
        if (line.starts_with("Max core file size"))
            std::istringstream(line.substr(18)) >> soft >> hard;
    EXPECT_EQ(soft, "0");
    EXPECT_EQ(hard, "0");
    EXPECT_EQ(cli.Finish(), 0);
}

// Every run takes the key and wipes the pass phrase before it touches its
// files: while it waits on them, its memory holds no copy, whatever the
// source. The text and file commands wait on standard input; a batch is
// stopped where it flushes its output.
TEST_F(CliInputTest, RunsHoldNoPassphraseWhileTheyWait)
{
    // Short enough for a string's inline buffer, where a copy once hid.
    const std::string secret = "Vq7kP2zR9mWx";
    const std::string file = dir / "pass";
    WriteFile(file, Of(secret + "\n"));
    const std::string batchInput = dir / "batch";
    WriteFile(batchInput, Of("some bytes to encrypt"));
    struct Source {
        const char* name;
        std::vector<std::string> option;
        std::string fd3;
    } sources[] = {
        {"environment", {"--passphrase-env", "VLM_SECRET"}, ""},
        {"file", {"--passphrase-file", file}, ""},
        {"descriptor", {"--passphrase-fd", "3"}, secret + "\n"},
    };
    const std::vector<std::string> commands[] = {{"encrypt-text"},
                                                 {"decrypt-text"},
                                                 {"encrypt", "-f", "-", out},
                                                 {"decrypt", "-f", "-", out},
                                                 {"encrypt-files", "-f", batchInput}};
    for (const auto& c : sources) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(c.name) + " " + command[0]);
            std::vector<std::string> args = command;
            args.insert(args.begin() + 1, c.option.begin(), c.option.end());
            const bool batch = command[0] == "encrypt-files";
            std::vector<std::pair<std::string, std::string>> env{{"VLM_OTHER", "kept"}};
            if (c.option[0] == "--passphrase-env")
                env.emplace_back("VLM_SECRET", secret);
            if (batch)
                std::ranges::copy(Faults("fsync-file:1:stop"), std::back_inserter(env));
            TPausedCli cli(args, env, c.fd3);
            ASSERT_TRUE(batch ? cli.WaitUntilStopped() : cli.WaitUntilReadingStandardInput());
            const int copies = CopiesInMemory(cli, secret, SanitizerEnvironCopy);
            if (copies < 0)
                GTEST_SKIP() << "the run's memory cannot be read from here";
            EXPECT_EQ(copies, 0);
            if (!batch) {
                EXPECT_EQ(cli.Finish(), 0);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Option names

TEST_F(CliInputTest, AmbiguousOrMistypedLongOptionsNameTheCandidates)
{
    const std::string pass = "'--passphrase-file' '--passphrase-fd' '--passphrase-env' '--passphrase-encoding'";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"encrypt", "--pass", "x", in, out}, "option '--pass' is ambiguous; possibilities: " + pass},
        {{"encrypt", "--passphrase=x", in, out}, "option '--passphrase' is ambiguous; possibilities: " + pass},
        {{"encrypt", "--passphrase-f", "x", in, out},
         "option '--passphrase-f' is ambiguous; possibilities: '--passphrase-file' '--passphrase-fd'"},
        {{"encrypt", "--forse", in, out}, "unknown option '--forse'; did you mean '--force'?"},
        {{"encrypt", "--algoritm=des", in, out}, "unknown option '--algoritm'; did you mean '--algorithm'?"},
        {{"encrypt", "--quite", in, out}, "unknown option '--quite'; did you mean '--quiet'?"},
        {{"encrypt", "--hepl"}, "unknown option '--hepl'; did you mean '--help'?"},
        {{"encrypt", "--pasphrase-env", "P", in, out},
         "unknown option '--pasphrase-env'; did you mean '--passphrase-env'?"},
        {{"encrypt", "--allow-empty-passphrases", in, out},
         "unknown option '--allow-empty-passphrases'; did you mean '--allow-empty-passphrase'?"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(Joined(args));
        const Outcome r = RunCli(args);
        ExpectUsageError(r, message);
        EXPECT_EQ(r.err, "vellumor-cli: " + message + "\nTry 'vellumor-cli --help' for more information.\n");
    }
    // Far from every option: no guess. The other messages are as they were.
    const std::pair<std::vector<std::string>, std::string> unchanged[] = {
        {{"encrypt", "--bogus=1", in, out}, "unknown option '--bogus'"},
        {{"encrypt", "--zz", in, out}, "unknown option '--zz'"},
        {{"encrypt", "-zq", in, out}, "unknown option '-z'"},
        {{"encrypt", "--force=yes", in, out}, "option '--force' takes no value"},
        {{"encrypt", in, out, "--algorithm"}, "option '--algorithm' needs a value"},
        {{"encrypt", "--allow-empty-passphrase=1", in, out}, "option '--allow-empty-passphrase' takes no value"},
    };
    for (const auto& [args, message] : unchanged) {
        SCOPED_TRACE(Joined(args));
        const Outcome r = RunCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "vellumor-cli: " + message + "\nTry 'vellumor-cli --help' for more information.\n");
    }
    // An unambiguous prefix is still taken.
    Invocation prefix({"encrypt", "-f", "-a", "des", in, out, "--passphrase-env", "P", "--allow-empty"});
    prefix.env = {{"P", ""}};
    const Outcome r = RunCli(prefix);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(out), DesFile("", plain));
}

// Each command takes the options of its groups and refuses the others by
// the name messages give them, whichever spelling was used; --help and
// --version take any option and use none.
TEST_F(CliInputTest, CommandsRefuseTheOptionsTheyDoNotTake)
{
    const std::string files = " is for encrypt-files, decrypt-files and export-age-files only";
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"encrypt", "--recursive", in, out}, "option -r" + files},
        {{"decrypt", "--suffix=.x", "-r", in, out}, "option -r" + files},
        {{"encrypt-text", "--suffix=.x"},
         "option --suffix is for encrypt, decrypt, encrypt-files, decrypt-files, export-age and export-age-files only"},
        {{"encrypt", "--accept-noise", in, out},
         "option --accept-noise is for decrypt, decrypt-files, decrypt-text, export-age and export-age-files only"},
        {{"encrypt-text", "-q", "--follow-links"}, "option --follow-links" + files},
        {{"selftest", "--jobs", "2"}, "option -j" + files},
    };
    for (const auto& [args, message] : refused) {
        SCOPED_TRACE(Joined(args));
        const Outcome r = RunCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "vellumor-cli: " + message + "\nTry 'vellumor-cli --help' for more information.\n");
    }
    const std::vector<std::string> taken[] = {
        {"--version", "-r", "--suffix", "x"},
        {"--help", "--remove-input"},
        {"decrypt-files", "-h", "-j", "2"},
        {"selftest", "-q", "-f", "-a", "des"},
    };
    for (const auto& args : taken) {
        SCOPED_TRACE(Joined(args));
        const Outcome r = RunCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out, "");
    }
}

TOptions Parsed(std::vector<std::string> args)
{
    args.insert(args.begin(), "vellumor-cli");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return ParseOptions(static_cast<int>(args.size()), argv.data());
}

// Every option lands in its own field, by its short name, its long name or
// the long name with '=', and the options given are kept in order.
TEST(ParseOptions, EachOptionSetsItsField)
{
    const TOptions s = Parsed({"encrypt-files", "-a", "des", "--passphrase-env", "P", "--allow-empty-passphrase",
                               "--passphrase-encoding", "utf-8", "-fq", "-r", "--follow-links", "a", "--suffix", ".x",
                               "-j", "3", "--remove-input", "b"});
    EXPECT_EQ(s.command, "encrypt-files");
    EXPECT_EQ(s.algorithm->QueryAlgorithm(), "DES");
    EXPECT_EQ(s.passphrase.kind, TPassphraseSource::TKind::Environment);
    EXPECT_EQ(s.passphrase.value, "P");
    EXPECT_TRUE(s.passphraseGiven);
    EXPECT_TRUE(s.passphrase.allowEmpty);
    EXPECT_EQ(s.passphrase.encoding, "utf-8");
    EXPECT_TRUE(s.force && s.quiet && s.recursive && s.followLinks && s.removeInput);
    EXPECT_EQ(s.suffix, ".x");
    EXPECT_EQ(s.jobs, 3u);
    EXPECT_EQ(s.operands, (std::vector<std::string>{"a", "b"}));
    std::vector<std::string> given;
    for (const TOptionRow* option : s.given)
        given.push_back(OptionName(*option));
    EXPECT_EQ(given,
              (std::vector<std::string>{"-a", "--passphrase-env", "--allow-empty-passphrase", "--passphrase-encoding",
                                        "-f", "-q", "-r", "--follow-links", "--suffix", "-j", "--remove-input"}));

    const TOptions l = Parsed({"decrypt", "--algorithm=cast-256", "--passphrase-fd=4", "--force", "x", "--quiet",
                               "--recursive", "--jobs=2", "--suffix=.y", "--help"});
    EXPECT_EQ(l.command, "decrypt");
    EXPECT_TRUE(l.help);
    EXPECT_EQ(l.algorithm->QueryAlgorithm(), "Cast256");
    EXPECT_EQ(l.passphrase.kind, TPassphraseSource::TKind::Descriptor);
    EXPECT_EQ(l.passphrase.value, "4");
    EXPECT_TRUE(l.force && l.quiet && l.recursive);
    EXPECT_FALSE(l.followLinks || l.removeInput || l.passphrase.allowEmpty);
    EXPECT_EQ(l.jobs, 2u);
    EXPECT_EQ(l.suffix, ".y");
    EXPECT_EQ(l.operands, std::vector<std::string>{"x"});

    // Before the command too; after "--", the command where none came before.
    const TOptions before = Parsed({"-a", "des", "-r", "encrypt-files", "x"});
    EXPECT_EQ(before.command, "encrypt-files");
    EXPECT_EQ(before.algorithm->QueryAlgorithm(), "DES");
    EXPECT_TRUE(before.recursive);
    EXPECT_EQ(before.operands, std::vector<std::string>{"x"});
    EXPECT_EQ(before.optionAfterOperand, nullptr);
    const TOptions dashed = Parsed({"-f", "--", "decrypt", "-x"});
    EXPECT_EQ(dashed.command, "decrypt");
    EXPECT_EQ(dashed.operands, std::vector<std::string>{"-x"});

    const TOptions file = Parsed({"encrypt", "--passphrase-file", "pw", "-qaaes"});
    EXPECT_EQ(file.passphrase.kind, TPassphraseSource::TKind::File);
    EXPECT_EQ(file.passphrase.value, "pw");
    EXPECT_EQ(file.algorithm->QueryAlgorithm(), "Rijndael");
    EXPECT_FALSE(file.force);
}

// ParseOptions in one process, as a fuzzer calls it: a call that stopped in
// the middle of a group of short options leaves nothing to the next call.
TEST(ParseOptions, EachCallStartsAfresh)
{
    std::string program = "vellumor-cli";
    std::string a0 = "encrypt", a1 = "-zq", a2 = "x", a3 = "y";
    char* bad[] = {program.data(), a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    EXPECT_THROW(ParseOptions(5, bad), EUsage);
    std::string b0 = "decrypt", b1 = "in", b2 = "out";
    char* good[] = {program.data(), b0.data(), b1.data(), b2.data(), nullptr};
    const TOptions o = ParseOptions(4, good);
    EXPECT_FALSE(o.quiet);
    EXPECT_FALSE(o.force);
    EXPECT_EQ(o.operands, (std::vector<std::string>{"in", "out"}));

    std::string c0 = "encrypt", c1 = "--allow-empty-passphrase";
    char* allow[] = {program.data(), c0.data(), c1.data(), nullptr};
    EXPECT_TRUE(ParseOptions(3, allow).passphrase.allowEmpty);
    EXPECT_FALSE(ParseOptions(4, good).passphrase.allowEmpty);
}

} // namespace
