// recover run as a process on files vellumor-cli encrypted: what it prints
// for a hit, for none and for a file it cannot judge, --count, the options it
// refuses, Ctrl+C and --skip.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/random.h"

using namespace vlm::test;

namespace {

class RecoverTest : public ::testing::Test {
protected:
    // `plain` encrypted with `algorithm` under `passphrase` into dir/name.
    std::string Encrypted(const std::string& name, const Bytes& plain, const std::string& algorithm,
                          const std::string& passphrase)
    {
        WriteFile(dir / "plain", plain);
        Invocation call(
            {"encrypt", "-q", "-f", "-a", algorithm, "--passphrase-env", "VLM_PASS", dir / "plain", dir / name});
        call.env = {{"VLM_PASS", passphrase}};
        EXPECT_EQ(RunCli(call).status, 0);
        return dir / name;
    }

    std::string Written(const std::string& name, const std::string& text)
    {
        WriteFile(dir / name, Of(text));
        return dir / name;
    }

    TempDir dir;
};

// The hit, its algorithm, bytes and type, and the command that opens the
// file with it; the patterns from standard input, the list from a file.
TEST_F(RecoverTest, PrintsTheHitAndTheCommandThatDecryptsWithIt)
{
    const std::string file = Encrypted("it's.vlm", RandomText(3000, 1), "cast256", "Summer2021!");
    Invocation call({"recover", "--pattern", "-", "--candidates", Written("list", "a\nb\n"), file});
    call.in = "<winter>{2019..2024}\n<summer>{2019..2024}[!]\n";
    const Outcome r = RunCli(call);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "pass phrase: Summer2021!\n  " + file + ": cast256, its bytes as given: ASCII text\n" +
                         "  to decrypt: vellumor-cli decrypt -a cast256 '" + dir / "it'\\''s.vlm" +
                         "' (it asks for the pass phrase)\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(RecoverTest, CountsWithoutAFileAndSaysWhenNoneFits)
{
    const std::string patterns = Written("patterns", "<summer>{2019..2024}[!]\n{old,new}pass{,word}##\n");
    Outcome r = RunCli({"recover", "--count", "--pattern", patterns, "--candidates", Written("list", "a\n\nb\r\n")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "438\n");

    const std::string file = Encrypted("f.vlm", RandomText(3000, 2), "des", "elsewise");
    r = RunCli({"recover", "--pattern", patterns, file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vellumor-cli: none of the 436 candidates tried gives data in every file\n");
}

TEST_F(RecoverTest, RefusesWhatItCannotDo)
{
    const std::string list = Written("list", "a\n");
    WriteFile(dir / "tiny", Bytes(15, 1));
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"recover", "--candidates", list, dir / "tiny"},
         2,
         dir / "tiny" + ": under 16 bytes, which cannot be told from noise: no pass phrase can be recovered from it"},
        {{"recover", "--candidates", list}, 2, "recover needs at least one FILE"},
        {{"recover", dir / "tiny"}, 2, "recover needs --candidates FILE or --pattern FILE"},
        {{"recover", "--candidates", "-", "--pattern", "-", dir / "tiny"},
         2,
         "only one of the --candidates and --pattern files can be standard input"},
        {{"recover", "--passphrase-file", list, "--candidates", list, dir / "tiny"},
         2,
         "recover takes its candidates from --candidates and --pattern only"},
        {{"recover", "--pattern", Written("bad", "ok\nsecret{x"), "--count"},
         2,
         dir / "bad" + ": pattern on line 2: column 7: '{' is not closed"},
        {{"recover", "--skip", "x", "--count"}, 2, "--skip needs a number of candidates, not 'x'"},
        {{"identify", "--skip", "1", list}, 2, "option --skip is for recover only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "vellumor-cli: " + c.message);
    }
}

// Ctrl+C stops a long search, which ends by the signal and says where to
// resume; --skip there goes on from that candidate.
TEST_F(RecoverTest, InterruptedRunSaysWhereToResume)
{
    const std::string file = Encrypted("f.vlm", RandomText(3000, 3), "ice", "99999990");
    const std::string patterns = Written("patterns", "{0..99999999}\n");
    const int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = StartCli({"recover", "--pattern", patterns, file}, null, {}, -1, err);
    ::close(null);
    ::close(err);
    ::usleep(500000);
    ::kill(pid, SIGINT);
    EXPECT_EQ(ExitStatusWithin(pid, 20), 128 + SIGINT);
    const Bytes said = ReadFile(dir / "err");
    const std::string message(said.begin(), said.end());
    const std::string start = "vellumor-cli: stopped after ";
    ASSERT_EQ(message.rfind(start, 0), 0u) << message;
    const std::string reached = message.substr(start.size(), message.find(' ', start.size()) - start.size());
    EXPECT_EQ(message, start + reached + " of 100000000 candidates; --skip " + reached + " resumes\n");
    EXPECT_LT(std::stoull(reached), 99999990u);

    const Outcome r = RunCli({"recover", "-a", "ice", "--skip", "99999000", "--pattern", patterns, file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "pass phrase: 99999990");
}

} // namespace
