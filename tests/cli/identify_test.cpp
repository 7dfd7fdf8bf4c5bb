// identify, -a auto and the warning after a decryption that looks like noise,
// vellumor-cli run as a process on files it encrypted itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "cipher/registry.h"
#include "cipher/textcase.h"
#include "support/files.h"
#include "support/process.h"
#include "support/random.h"

using namespace vlm::test;

namespace {

const std::string Noise = "looks like random noise, not data: the pass phrase or the algorithm may be wrong";

class IdentifyTest : public ::testing::Test {
protected:
    // A run with the pass phrase from the environment (the option before
    // the operands, where the batch commands take options).
    static Outcome Cli(std::vector<std::string> args, const std::string& passphrase = "pw")
    {
        args.insert(args.begin() + 1, {"--passphrase-env", "VLM_PASS"});
        Invocation call(args);
        call.env = {{"VLM_PASS", passphrase}};
        return RunCli(call);
    }

    // `plain` encrypted with `algorithm` into dir/name.
    std::string Encrypted(const std::string& name, const Bytes& plain, const std::string& algorithm,
                          const std::string& passphrase = "pw")
    {
        WriteFile(dir / "plain", plain);
        const Outcome r = Cli({"encrypt", "-q", "-f", "-a", algorithm, dir / "plain", dir / name}, passphrase);
        EXPECT_EQ(r.status, 0) << r.err;
        return dir / name;
    }

    TempDir dir;
    const Bytes text = RandomText(5000, 1);
};

TEST_F(IdentifyTest, FindsEachAlgorithmAndNothingUnderAWrongPassphrase)
{
    std::vector<std::string> args{"identify"};
    std::string expected;
    for (const TVLM_cipherclass* c : CipherClasses()) {
        const std::string a = AsciiLowerText(c->QueryAlgorithm());
        args.push_back(Encrypted(a + ".vlm", text, a));
        expected += args.back() + ": " + a + ": ASCII text\n";
    }
    Outcome r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");

    r = Cli({"identify", dir / "des.vlm"}, "wrong");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dir / "des.vlm" + ": no algorithm gives plausible data with this pass phrase; the pass phrase may "
                                       "be wrong, or the file not encrypted by this program\n");

    // -a narrows the search; a file that cannot be read or told fails alone.
    WriteFile(dir / "tiny", Bytes(5, 1));
    r = Cli({"identify", "-a", "des", dir / "des.vlm", dir / "ice.vlm", dir / "missing", dir / "tiny"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dir / "des.vlm" + ": des: ASCII text\n" + dir / "ice.vlm" +
                         ": no algorithm gives plausible data with this pass phrase; the pass phrase may be wrong, "
                         "or the file not encrypted by this program\n" +
                         dir / "tiny" + ": too short to tell (5 bytes, 16 needed)\n");
    EXPECT_NE(r.err.find(dir / "missing" + ": "), std::string::npos) << r.err;
}

// A name that could be misread is quoted in the plain line (", " inside, a
// quote first, a backslash, a byte that cannot be shown), other names are
// left as they are; --json gives one object a file, any byte of a name kept.
TEST_F(IdentifyTest, NamesAreUnambiguousInPlainLinesAndJson)
{
    const std::string plainName = Encrypted("plain.vlm", text, "des");
    const std::string colon = Encrypted("a: des: b.vlm", text, "des");
    const std::string odd = Encrypted("\"q\\\xff.vlm", text, "des");
    WriteFile(dir / "tiny", Bytes(5, 1));
    Outcome r = Cli({"identify", plainName, colon, odd});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string folder = dir.path().string();
    EXPECT_EQ(r.out, plainName + ": des: ASCII text\n\"" + folder + "/a: des: b.vlm\": des: ASCII text\n\"" + folder +
                         "/\\\"q\\\\\\xff.vlm\": des: ASCII text\n");

    r = Cli({"identify", "--json", "-a", "des", odd, dir / "tiny", dir / "missing"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "{\"file\":\"" + folder +
                  "/\\\"q\\\\\\udcff.vlm\",\"candidates\":[{\"algorithm\":\"des\",\"encoding\":\"\","
                  "\"type\":\"ASCII text\",\"strong\":true,\"doubt\":\"\"}],\"outcome\":\"chosen\",\"reason\":\"\"}\n"
                  "{\"file\":\"" +
                  folder +
                  "/tiny\",\"candidates\":[],\"outcome\":\"too-short\",\"reason\":\"too "
                  "short to tell (5 bytes, 16 needed)\"}\n"
                  "{\"file\":\"" +
                  folder + "/missing\",\"outcome\":\"unreadable\",\"reason\":\"" + folder +
                  "/missing: No such file or directory\"}\n");
    EXPECT_EQ(r.err, "");
}

// A file keyed on Windows from the windows-1252 bytes of "pässwörd", found
// and opened with the pass phrase typed here in UTF-8.
TEST_F(IdentifyTest, FindsThePassphraseInAWindowsCodePage)
{
    WriteFile(dir / "ansi-pass", Of("p\xE4ssw\xF6rd\n"));
    WriteFile(dir / "plain", text);
    Outcome r = RunCli({"encrypt", "-q", "-a", "twofish", "--passphrase-file", dir / "ansi-pass", dir / "plain",
                        dir / "made-on-windows.vlm"});
    ASSERT_EQ(r.status, 0) << r.err;

    r = Cli({"identify", dir / "made-on-windows.vlm"}, "pässwörd");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir / "made-on-windows.vlm" + ": twofish, pass phrase in windows-1252: ASCII text\n");

    r = Cli({"decrypt", "-a", "auto", dir / "made-on-windows.vlm", dir / "back"}, "pässwörd");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "vellumor-cli: " + dir / "made-on-windows.vlm" +
                         ": decrypting with twofish, pass phrase in windows-1252 (ASCII text)\n");
    EXPECT_EQ(ReadFile(dir / "back"), text);
}

TEST_F(IdentifyTest, AutoTakesTheOneCandidateOrWritesNothing)
{
    const std::string encrypted = Encrypted("cast.vlm", text, "cast256");
    Outcome r = Cli({"decrypt", "-q", "-a", "auto", encrypted, dir / "back"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir / "back"), text);

    // A wrong pass phrase: refused, the existing output untouched, no temporary left.
    WriteFile(dir / "old", Of("old contents"));
    r = Cli({"decrypt", "-f", "-a", "auto", encrypted, dir / "old"}, "wrong");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find(encrypted + ": -a auto: no algorithm gives plausible data"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "old"), Of("old contents"));
    EXPECT_TRUE(Temporaries(dir.path()).empty());

    // Batches choose for each file; one that fails does not stop the others.
    // Refused as noise only, the batch exits with 3; another failure makes it 1.
    const std::string des = Encrypted("a.vlm", text, "des");
    const std::string other = Encrypted("b.vlm", text, "rijndael", "other");
    r = Cli({"decrypt-files", "-a", "auto", des, other});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(ReadFile(dir / "a"), text);
    EXPECT_FALSE(std::filesystem::exists(dir / "b"));
    EXPECT_NE(r.err.find(des + ": decrypted with des (ASCII text)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(other + ": -a auto: no algorithm"), std::string::npos) << r.err;
    r = Cli({"decrypt-files", "-f", other, dir / "missing.vlm"});
    EXPECT_EQ(r.status, 1) << r.err;

    r = RunCli({"encrypt", "-a", "auto", "--passphrase-env", "X", dir / "plain", dir / "x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("-a auto is for decrypt, decrypt-files, export-age, export-age-files and identify only"),
              std::string::npos)
        << r.err;
}

// Only a single candidate on strong evidence is taken, and marked where weak.
// A 21-byte letter encrypted with ICE under "right": under "wrong-2689"
// (found by trying "wrong-0" on) twofish's noise has byte counts as uneven
// as data's. A 32-byte random key file (seed 810, found by trying seeds from
// 0) encrypted with ICE: its right output is noise, and twofish's wrong one
// passes by chance. Neither is chosen, nothing is written, the input stays.
TEST_F(IdentifyTest, AutoAndIdentifyTakeOnlyStrongEvidence)
{
    const std::string letter = Encrypted("letter.vlm", Of("meet me at noon, Ann\n"), "ice", "right");
    const std::string key = Encrypted("key.vlm", RandomBytes(32, 810), "ice", "right");
    const std::string weak = "twofish (data) (weak evidence: only uneven byte counts, which noise of ";
    for (const auto& [file, pass, bytes] : {std::tuple{letter, "wrong-2689", "21"}, std::tuple{key, "right", "32"}}) {
        SCOPED_TRACE(file);
        Outcome r = Cli({"decrypt-files", "-a", "auto", "--remove-input", file}, pass);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(file +
                             ": -a auto: no candidate gives strong evidence of data (the pass phrase may be "
                             "wrong): " +
                             weak + bytes + " bytes gives too often (128 bytes needed)); nothing written"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_FALSE(std::filesystem::exists(file.substr(0, file.size() - 4)));

        r = Cli({"identify", file}, pass);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, file + ": twofish: data (weak evidence: only uneven byte counts, which noise of " + bytes +
                             " bytes gives too often (128 bytes needed))\n");
    }
}

// Noise is refused before anything is written (exit status 3), the old
// output kept byte for byte; --accept-noise writes it with a warning. Data
// and a recognised compressed type pass, also with --strict, which refuses
// only what is too short to tell; an empty file is never refused.
TEST_F(IdentifyTest, NoiseIsRefusedUnlessAccepted)
{
    const std::string refused = ": decrypted, it looks like random noise: the pass phrase or the algorithm is "
                                "probably wrong; if the file holds compressed or encrypted data, use --accept-noise "
                                "(nothing written)\n";
    const std::string encrypted = Encrypted("t.vlm", text, "ice");
    WriteFile(dir / "kept", Of("kept"));
    for (const auto& [algorithm, pass] : {std::pair{"des", "pw"}, std::pair{"ice", "wrong"}}) {
        SCOPED_TRACE(algorithm);
        Outcome r = Cli({"decrypt", "-q", "-f", "-a", algorithm, encrypted, dir / "kept"}, pass);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, "vellumor-cli: " + encrypted + refused);
        EXPECT_EQ(ReadFile(dir / "kept"), Of("kept"));
        EXPECT_TRUE(Temporaries(dir.path()).empty());
    }
    Outcome r = Cli({"decrypt", "-q", "--accept-noise", "-a", "des", encrypted, dir / "back"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "vellumor-cli: warning: " + dir / "back" + " " + Noise + " (see 'vellumor-cli identify')\n");
    EXPECT_EQ(std::filesystem::file_size(dir / "back"), text.size());

    // In a batch too, and the input stays even with --remove-input.
    r = Cli({"decrypt-files", "-q", "--remove-input", "-a", "des", encrypted});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find(encrypted + refused), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "t"));
    EXPECT_TRUE(std::filesystem::exists(encrypted));

    // From a pipe the start is read before anything is written, and then given again.
    Invocation piped({"decrypt", "-q", "--strict", "-", "-", "--passphrase-env", "P"});
    piped.env = {{"P", "pw"}};
    piped.stdinPath = encrypted;
    r = RunCli(piped);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(text.begin(), text.end()));

    Bytes gzip = Of("\x1F\x8B\x08");
    const Bytes compressed = RandomBytes(3000, 2);
    gzip.insert(gzip.end(), compressed.begin(), compressed.end());
    for (const auto& [name, plain] : {std::pair{"text", text}, std::pair{"gzip", gzip}, std::pair{"empty", Bytes{}}}) {
        SCOPED_TRACE(name);
        const std::string file = Encrypted(std::string(name) + ".vlm", plain, "ice");
        r = Cli({"decrypt", "-q", "-f", "--strict", "-a", "ice", file, dir / name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadFile(dir / name), plain);
    }
    // Empty, it needs no algorithm either.
    r = Cli({"decrypt", "-q", "--strict", dir / "empty.vlm", dir / "empty-again"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "empty-again"), Bytes{});

    // Too short to tell: written with a word that it was not checked, refused with --strict.
    const std::string shortFile = Encrypted("short.vlm", Of("ten bytes!"), "ice");
    r = Cli({"decrypt", "-q", "-a", "ice", shortFile, dir / "short"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "vellumor-cli: warning: " + dir / "short" +
                         " could not be checked: under 16 bytes cannot be told from noise, so a wrong pass phrase or "
                         "algorithm would go unnoticed\n");
    EXPECT_EQ(ReadFile(dir / "short"), Of("ten bytes!"));
    r = Cli({"decrypt", "-q", "-f", "--strict", "-a", "ice", shortFile, dir / "kept"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vellumor-cli: " + shortFile +
                         ": decrypted, it could not be checked: too short to tell (10 bytes, 16 needed); nothing "
                         "written (--strict)\n");
    EXPECT_EQ(ReadFile(dir / "kept"), Of("kept"));

    // Text: nothing on standard output, unless accepted.
    Invocation textMode({"decrypt-text", "-a", "des", "--passphrase-env", "P"});
    textMode.env = {{"P", "pw"}};
    textMode.in = "grcO7n8aUDm+8H7CNH8GbtCPXcdRJEfjQEMAAmtuVFWUoGVoXWTEmAu41FRKhyGp\n"; // 48 random bytes
    r = RunCli(textMode);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vellumor-cli: standard input" + refused);
    textMode.args.push_back("--accept-noise");
    r = RunCli(textMode);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.size(), 48u);
    EXPECT_EQ(r.err, "vellumor-cli: warning: the decrypted text " + Noise + " (see 'vellumor-cli identify')\n");
}

} // namespace
