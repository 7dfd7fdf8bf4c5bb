// vellumor-cli driven as a separate process: its interface, exit statuses,
// standard streams and text mode, checked against Botan where it can be.
#include <gtest/gtest.h>

#include <botan/base64.h>
#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <map>

#include "cipher/registry.h"
#include "cipher/textcase.h"
#include "support/faults.h"
#include "support/files.h"
#include "support/process.h"

using namespace vlm::test;

namespace {

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

struct Algorithm {
    std::string spelling; // as given to -a
    const TVLM_cipherclass* cipher;
    std::string botan; // empty: Botan has no such cipher
    std::size_t keyBytes;
};

// The runs' pass phrase; a space and a '!' keep it out of any temporary name,
// so that finding it in a message is a leak and never chance.
const std::string Pass = "a pass phrase!";

// Botan's names for the ciphers it has, at the 128 bits a pass phrase keys
// them with at most; the others are checked against their own class.
const std::map<std::string, std::string> BotanNames{
    {"DES", "DES"}, {"Cast128", "CAST-128"}, {"Cast256", "CAST-256"}, {"Rijndael", "AES-128"}, {"Twofish", "Twofish"}};

// A registered cipher, spelled as -a takes it too though not as the
// library does, since case and '-' are ignored: "C-ast128".
Algorithm AlgorithmOf(const TVLM_cipherclass& cipher)
{
    const std::string name = cipher.QueryAlgorithm();
    std::string spelling = AsciiLowerText(name);
    spelling.insert(1, "-");
    spelling[0] = char(std::toupper(static_cast<unsigned char>(spelling[0])));
    const auto botan = BotanNames.find(name);
    return {spelling, &cipher, botan == BotanNames.end() ? "" : botan->second,
            std::min<std::uint32_t>(cipher.QueryMaxKeySize(), 128) / 8};
}

Algorithm Named(const std::string& name) { return AlgorithmOf(*FindCipherClass(name)); }

Bytes KeyFor(const Algorithm& a, const std::string& passphrase)
{
    Bytes key = Md5(passphrase);
    key.resize(a.keyBytes);
    return key;
}

// The file format from first principles: iv = E(0), CBC over the full
// blocks, the tail XORed with E(last cipher block).
Bytes CbcOracle(const Algorithm& a, const std::string& passphrase, const Bytes& plain)
{
    const Bytes key = KeyFor(a, passphrase);
    std::unique_ptr<TVLM_cipher> own;
    std::unique_ptr<Botan::BlockCipher> botan;
    std::size_t b = 0;
    if (a.botan.empty()) {
        own = a.cipher->Create();
        static_cast<TVLM_blockcipher&>(*own).Setup(key.data(), static_cast<std::uint32_t>(key.size() * 8));
        b = static_cast<TVLM_blockcipher&>(*own).QueryBlockSize() / 8;
    } else {
        botan = Botan::BlockCipher::create_or_throw(a.botan);
        botan->set_key(key);
        b = botan->block_size();
    }
    auto encrypt = [&](std::uint8_t* block) {
        if (botan)
            botan->encrypt(block);
        else
            static_cast<TVLM_blockcipher&>(*own).EncryptBlock(block, block);
    };
    Bytes chain(b, 0);
    encrypt(chain.data());
    Bytes out(plain);
    std::size_t i = 0;
    for (; i + b <= out.size(); i += b) {
        for (std::size_t j = 0; j < b; ++j)
            out[i + j] ^= chain[j];
        encrypt(&out[i]);
        std::copy_n(&out[i], b, chain.begin());
    }
    encrypt(chain.data());
    for (std::size_t j = 0; i + j < out.size(); ++j)
        out[i + j] ^= chain[j];
    return out;
}

class CliTest : public ::testing::Test {
protected:
    // A run with the pass phrase from the environment.
    Outcome Cli(std::vector<std::string> args, const std::string& stdinText = "", const std::string& passphrase = Pass)
    {
        args.push_back("--passphrase-env");
        args.push_back("VLM_PASS");
        Invocation call(args);
        call.in = stdinText;
        call.env = {{"VLM_PASS", passphrase}};
        return RunCli(call);
    }

    static void ExpectSilentSuccess(const Outcome& r)
    {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }

    static void ExpectFailure(const Outcome& r, int status, const std::string& inMessage)
    {
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.err.rfind("vellumor-cli: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(inMessage), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(Pass), std::string::npos) << "the pass phrase leaked: " << r.err;
    }

    TempDir dir;
    std::string in = dir / "in", out = dir / "out", back = dir / "back";
};

TEST_F(CliTest, HelpVersionAndSelfTest)
{
    for (const char* help : {"--help", "-h"}) {
        const Outcome r = RunCli({help});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("vellumor-cli encrypt-text"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
    const Outcome version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vellumor-cli " VELLUMOR_VERSION "\n");

    // A command's own help, both ways: its usage and only the options it takes.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"help", "decrypt-text"}, {"decrypt-text", "--help"}, {"-q", "decrypt-text", "-h"}}) {
        const Outcome r = RunCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.starts_with("Usage:\n  vellumor-cli decrypt-text [options]")) << r.out;
        EXPECT_NE(r.out.find("--accept-noise"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("--recursive"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("vellumor-cli encrypt "), std::string::npos) << r.out;
    }
    EXPECT_EQ(RunCli({"help"}).out, RunCli({"--help"}).out);

    // MD5, then every cipher in the registry's order, their names in a
    // column of 10.
    std::string expected = "MD5        ok\n";
    for (const TVLM_cipherclass* c : CipherClasses()) {
        std::string name = c->QueryAlgorithm();
        name.resize(std::max<std::size_t>(name.size(), 10), ' ');
        expected.append(name).append(" ok\n");
    }
    const Outcome self = RunCli({"selftest"});
    EXPECT_EQ(self.status, 0) << self.out;
    EXPECT_EQ(self.out, expected);
}

TEST_F(CliTest, UsageErrorsExitWithTwo)
{
    WriteFile(in, {1});
    WriteFile(dir / "empty", {});
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'\n"},
        {{"encrpyt", in}, "unknown command 'encrpyt'; did you mean 'encrypt'?"},
        {{"-q", "identifi", in}, "unknown command 'identifi'; did you mean 'identify'?"},
        {{"help", "decrypt-file"}, "unknown command 'decrypt-file'; did you mean 'decrypt-files'?"},
        {{"help", "encrypt", "decrypt"}, "help takes at most one COMMAND"},
        {{"-a", "des"}, "no command given"},
        {{"encrypt"}, "needs INPUT and"},
        {{"encrypt", in, out, "extra"}, "needs INPUT and"},
        // OUTPUT is derived only from a name, and only from one with the suffix.
        {{"encrypt", "-"}, "encrypt needs an OUTPUT for standard input ('-')"},
        {{"decrypt", in}, in + " does not end in .vlm: name an OUTPUT"},
        {{"decrypt", "--suffix", ".x", out + ".vlm"}, out + ".vlm does not end in .x: name an OUTPUT"},
        {{"encrypt", "-a", "blowfish", in, out},
         "unknown algorithm 'blowfish'; -a takes ice, des, cast128, cast256, rijndael, twofish, aes (rijndael) or "
         "auto"},
        {{"encrypt", "-a"}, "option '-a' needs a value"},
        {{"encrypt", in, out, "--algorithm"}, "option '--algorithm' needs a value"},
        {{"encrypt", "--bogus=1", in, out}, "unknown option '--bogus'"},
        {{"encrypt", "-zq", in, out}, "unknown option '-z'"},
        {{"encrypt", "--force", "-qz", in, out}, "unknown option '-z'"},
        {{"encrypt", "--force=yes", in, out}, "option '--force' takes no value"},
        {{"encrypt", "--passphrase-fd", "x3", in, out}, "needs a descriptor number"},
        {{"encrypt", "--passphrase-env", "VLM_UNSET_VARIABLE", in, out}, "VLM_UNSET_VARIABLE is not set"},
        {{"encrypt", "--passphrase-file", dir / "missing", in, out}, "No such file"},
        // A source that ends before its first byte holds no pass phrase, not the empty one.
        {{"encrypt", "--passphrase-file", "/dev/null", in, out}, "/dev/null: empty"},
        {{"encrypt", "--passphrase-file", dir / "empty", in, out}, "empty, no pass phrase"},
        {{"encrypt", "--passphrase-fd", "0", in, out}, "descriptor 0: empty"},
        {{"encrypt", "--passphrase-encoding", "windows-1252//TRANSLIT", in, out},
         "without suffixes such as //TRANSLIT"},
        // Not open: the tool's own first file would take the number.
        {{"encrypt", "--passphrase-fd", "9", in, out}, "--passphrase-fd 9: descriptor not open"},
        {{"encrypt", "--passphrase-file", in, in, out}, "the pass phrase file is the input"},
        {{"encrypt", "--passphrase-env", "A", "--passphrase-file", "B", in, out}, "at most one"},
        {{"encrypt-text", in}, "takes no file names"},
        {{"encrypt", "--threads", "0", in, out}, "--threads needs a number from 1 to 16, not '0'"},
        {{"decrypt-files", "--threads=17", in}, "--threads needs a number from 1 to 16, not '17'"},
        {{"encrypt-text", "--threads", "2"},
         "--threads is for encrypt, decrypt, encrypt-files, decrypt-files, export-age and export-age-files only"},
        {{"selftest", "x"}, "takes no operands"},
        {{"encrypt", in, out}, "no terminal"},
    };
    for (const auto& [args, message] : cases) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        SCOPED_TRACE(line);
        const Outcome r = RunCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("vellumor-cli: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// The pass phrase from the very file that is the input (here standard
// input, named /dev/stdin) would also be read as data: refused.
TEST_F(CliTest, PassphraseFileThatIsTheInputIsRefused)
{
    WriteFile(in, Of("pw\nsecret data\n"));
    Invocation call({"encrypt", "--passphrase-file", "/dev/stdin", "-", out});
    call.stdinPath = in;
    const Outcome r = RunCli(call);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("/dev/stdin: the pass phrase file is the input"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Nor may the output replace the pass phrase file, named or through a
// link: nothing could decrypt what it was replaced with.
TEST_F(CliTest, PassphraseFileThatIsTheOutputIsRefused)
{
    WriteFile(in, Of("data"));
    const std::string pass = dir / "pass", link = dir / "link";
    WriteFile(pass, Of("pw\n"));
    std::filesystem::create_symlink(pass, link);
    for (const std::string& output : {pass, link}) {
        SCOPED_TRACE(output);
        const Outcome r = RunCli({"encrypt", "-f", "--passphrase-file", pass, in, output});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(pass + ": the pass phrase file is the output"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(pass), Of("pw\n"));
    }
}

// Typed text holds no NUL byte: a pass phrase with one is most likely a
// binary file named by mistake. It is said, and the bytes are used as they
// are, as files already encrypted with them need.
TEST_F(CliTest, PassphraseWithANulByteIsWarnedAbout)
{
    WriteFile(in, Of("data"));
    const std::string pass = dir / "pass";
    WritePrivateFile(pass, Of(std::string("pass\0word\n", 10)));
    Outcome r = RunCli({"encrypt", "--passphrase-file", pass, in, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "vellumor-cli: warning: " + pass +
                         ": the pass phrase holds a NUL byte; a binary file read as a pass phrase? (used as it is)\n");
    r = RunCli({"decrypt", "-q", "-a", "rijndael", "--passphrase-file", pass, out, dir / "back"});
    EXPECT_EQ(ReadFile(dir / "back"), Of("data"));
}

TEST_F(CliTest, EveryAlgorithmMatchesTheFormatAndRoundTrips)
{
    for (const TVLM_cipherclass* cipher : CipherClasses()) {
        const Algorithm a = AlgorithmOf(*cipher);
        for (std::size_t size : {0u, 5u, 8193u, 20007u}) {
            SCOPED_TRACE(a.spelling + ":" + std::to_string(size));
            const Bytes plain = RandomText(size, static_cast<std::uint32_t>(size + a.keyBytes));
            WriteFile(in, plain);
            ExpectSilentSuccess(Cli({"encrypt", "-f", "-a", a.spelling, in, out}));
            EXPECT_EQ(ReadFile(out), CbcOracle(a, Pass, plain));
            // Written, and said that nothing could tell a wrong key.
            const Outcome r = Cli({"decrypt", "--force", "--algorithm=" + a.spelling, out, back});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err.find(back + " could not be checked: under 16 bytes") != std::string::npos, size == 5)
                << r.err;
            EXPECT_EQ(ReadFile(back), plain);
        }
    }
}

// --threads changes nothing in the result, from a file or a pipe: a few of
// the pass's chunks ending in a tail, against Botan.
TEST_F(CliTest, ThreadsGiveTheSameResultFromFilesAndPipes)
{
    const Bytes plain = RandomText(3 * 1024 * 1024 + 13, 61);
    WriteFile(in, plain);
    for (const Algorithm& a : {Named("des"), Named("rijndael")}) {
        const Bytes sealed = CbcOracle(a, Pass, plain);
        for (const char* threads : {"1", "2", "4"}) {
            SCOPED_TRACE(a.spelling + ", --threads " + threads);
            ExpectSilentSuccess(Cli({"encrypt", "-f", "-a", a.spelling, "--threads", threads, in, out}));
            EXPECT_TRUE(ReadFile(out) == sealed);
            ExpectSilentSuccess(Cli({"decrypt", "-f", "-a", a.spelling, "--threads", threads, out, back}));
            EXPECT_TRUE(ReadFile(back) == plain);
            const Outcome piped = Cli({"decrypt", "-a", a.spelling, "--threads", threads, "-", "-"}, Str(sealed));
            EXPECT_EQ(piped.status, 0) << piped.err;
            EXPECT_TRUE(Of(piped.out) == plain);
        }
    }
}

// Short of memory (a limit on the address space), a run on 4 threads takes
// fewer chunks and threads, down to what one thread needs; where even that
// cannot be had it says so, as no bare std::bad_alloc does.
TEST_F(CliTest, ShortOfMemoryARunTakesLessOrSaysSo)
{
    const Bytes plain = RandomText(8 * 1024 * 1024 + 5, 62);
    WriteFile(in, CbcOracle(Named("rijndael"), Pass, plain));
    const auto decrypt = [&](const char* threads) {
        Invocation call({"decrypt", "-f", "-a", "aes", "--threads", threads, "--passphrase-env", "P", in, back});
        call.env = {{"P", Pass}};
        return call;
    };
    const rlim_t least = LeastAddressSpace(decrypt("1"));
    if (least == 0)
        GTEST_SKIP() << "needs more address space than a thread's stack can tell apart (sanitizers)";
    for (rlim_t limit = least - (2 << 20); limit <= least + (10 << 20); limit += 512 << 10) {
        SCOPED_TRACE("limit " + std::to_string(limit >> 10) + " KiB, least for one thread " +
                     std::to_string(least >> 10) + " KiB");
        Invocation call = decrypt("4");
        call.addressSpaceLimit = limit;
        const Outcome r = RunCli(call);
        if (limit >= least) {
            EXPECT_EQ(r.status, 0) << r.err;
        }
        if (r.status == 0)
            EXPECT_TRUE(ReadFile(back) == plain);
        else
            EXPECT_EQ(r.err, "vellumor-cli: not enough memory to decrypt (partial output removed)\n");
    }
}

// Without -a: rijndael to encrypt, -a auto to decrypt a file (ICE files
// too), rijndael for text both ways; the names taken with any case and '-'.
TEST_F(CliTest, DefaultsAndLenientAlgorithmNames)
{
    const Bytes plain = RandomText(100, 1);
    WriteFile(in, plain);
    ExpectSilentSuccess(Cli({"encrypt", "-f", in, out}));
    EXPECT_EQ(ReadFile(out), CbcOracle(Named("rijndael"), Pass, plain));
    for (const std::string spelling : {"ice", "I-C-E"}) {
        SCOPED_TRACE(spelling);
        ExpectSilentSuccess(Cli({"encrypt", "-f", "-a", spelling, in, out}));
        EXPECT_EQ(ReadFile(out), CbcOracle(Named("ice"), Pass, plain));
    }
    const Outcome r = Cli({"decrypt", "-f", out, back});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "vellumor-cli: " + out + ": decrypting with ice (ASCII text)\n");
    EXPECT_EQ(ReadFile(back), plain);

    const Outcome text = Cli({"encrypt-text"}, "a text of some length to judge");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(Cli({"decrypt-text", "-a", "aes"}, text.out).out, "a text of some length to judge");
    EXPECT_EQ(Cli({"decrypt-text"}, text.out).out, "a text of some length to judge");
}

// Without OUTPUT: FILE to FILE.vlm and back, --suffix taken; a derived
// output already there is refused without --force, as a named one is.
TEST_F(CliTest, OutputIsDerivedFromTheInput)
{
    const Bytes plain = RandomText(200, 3);
    WriteFile(in, plain);
    ExpectSilentSuccess(Cli({"encrypt", in}));
    EXPECT_EQ(ReadFile(in + ".vlm"), CbcOracle(Named("rijndael"), Pass, plain));
    ExpectFailure(Cli({"decrypt", "-q", in + ".vlm"}), 1, in + ": already exists (use --force to replace it)");
    EXPECT_EQ(ReadFile(in), plain);
    std::filesystem::remove(in);
    ExpectSilentSuccess(Cli({"decrypt", "-q", in + ".vlm"}));
    EXPECT_EQ(ReadFile(in), plain);

    ExpectSilentSuccess(Cli({"encrypt", "--suffix", ".sealed", in}));
    EXPECT_EQ(ReadFile(in + ".sealed"), CbcOracle(Named("rijndael"), Pass, plain));
    ExpectSilentSuccess(Cli({"decrypt", "-q", "-f", "--suffix", ".sealed", in + ".sealed"}));
    EXPECT_EQ(ReadFile(in), plain);
}

TEST_F(CliTest, PassphraseSourcesGiveTheSameKey)
{
    const Bytes plain = RandomBytes(64, 2);
    WriteFile(in, plain);
    const std::string secret = "p\xC3\xA4ss w\xC3\xB6rd"; // bytes as they are, no conversion
    const Bytes expected = CbcOracle(Named("des"), secret, plain);
    const std::string file = dir / "pass";

    struct Case {
        const char* name;
        std::vector<std::string> option;
        std::string fileText, fd3, env;
    } cases[] = {
        {"file, LF", {"--passphrase-file", file}, secret + "\nsecond line\n", "", ""},
        {"file, CRLF", {"--passphrase-file", file}, secret + "\r\n", "", ""},
        {"file, no line end", {"--passphrase-file", file}, secret, "", ""},
        {"descriptor", {"--passphrase-fd", "3"}, "", secret + "\nrest", ""},
        {"environment", {"--passphrase-env", "SECRET"}, "", "", secret},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WritePrivateFile(file, Of(c.fileText));
        std::vector<std::string> args{"encrypt", "-f", "-a", "des", in, out};
        args.insert(args.end(), c.option.begin(), c.option.end());
        Invocation call(args);
        call.env = {{"SECRET", c.env}};
        call.fd3 = c.fd3;
        ExpectSilentSuccess(RunCli(call));
        EXPECT_EQ(ReadFile(out), expected);
    }
    // The empty pass phrase is a pass phrase: MD5 of nothing, from an empty
    // variable or an empty first line, once allowed.
    ExpectSilentSuccess(Cli({"encrypt", "-f", "--allow-empty-passphrase", "-a", "des", in, out}, "", ""));
    EXPECT_EQ(ReadFile(out), CbcOracle(Named("des"), "", plain));
    Invocation emptyLine({"encrypt", "-f", "--allow-empty-passphrase", "-a", "des", in, out, "--passphrase-fd", "3"});
    emptyLine.fd3 = "\n";
    ExpectSilentSuccess(RunCli(emptyLine));
    EXPECT_EQ(ReadFile(out), CbcOracle(Named("des"), "", plain));
}

TEST_F(CliTest, DashStreamsGiveTheFileModesResult)
{
    const Bytes plain = RandomText(70001, 3);
    WriteFile(in, plain);
    ExpectSilentSuccess(Cli({"encrypt", "-a", "cast128", in, out}));
    const Bytes expected = ReadFile(out);

    const Outcome both = Cli({"encrypt", "-a", "cast128", "-", "-"}, Str(plain));
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(Of(both.out), expected);

    const Outcome toStdout = Cli({"encrypt", "-a", "cast128", in, "-"});
    EXPECT_EQ(Of(toStdout.out), expected);

    ExpectSilentSuccess(Cli({"decrypt", "-a", "cast128", "-", back}, Str(expected)));
    EXPECT_EQ(ReadFile(back), plain);
}

TEST_F(CliTest, TextModeIsBase64OfCfb8)
{
    const std::string text = std::string("line one\nline two\0\xFF tail", 24);
    const Outcome enc = Cli({"encrypt-text", "-a", "des"}, text);
    ASSERT_EQ(enc.status, 0) << enc.err;
    ASSERT_EQ(enc.err, "");

    // Oracle: Botan's CFB-8 with iv = DES_K(0).
    const Bytes key = KeyFor(Named("des"), Pass);
    auto des = Botan::BlockCipher::create_or_throw("DES");
    des->set_key(key);
    Bytes iv(8, 0);
    des->encrypt(iv.data());
    auto cfb = Botan::Cipher_Mode::create_or_throw("DES/CFB(8)", Botan::ENCRYPTION);
    cfb->set_key(key);
    cfb->start(iv);
    Botan::secure_vector<std::uint8_t> buffer(text.begin(), text.end());
    cfb->finish(buffer);
    EXPECT_EQ(enc.out, Botan::base64_encode(buffer) + "\n");

    const Outcome dec = Cli({"decrypt-text", "-a", "des"}, "  \n\t" + enc.out + "\r\n\n");
    EXPECT_EQ(dec.status, 0) << dec.err;
    EXPECT_EQ(dec.out, text);
    // Wrapped, as mail and PEM wrap it.
    const std::string wrapped = enc.out.substr(0, 12) + "\r\n" + enc.out.substr(12, 6) + " \t" + enc.out.substr(18);
    const Outcome unwrapped = Cli({"decrypt-text", "-a", "des"}, wrapped);
    EXPECT_EQ(unwrapped.status, 0) << unwrapped.err;
    EXPECT_EQ(unwrapped.out, text);

    const Outcome empty = Cli({"encrypt-text"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "\n");
    EXPECT_EQ(Cli({"decrypt-text"}, " \n").out, "");

    for (const std::string bad : {"abc", "ab!d", "a=bc", "abcd=", "ab==="}) {
        SCOPED_TRACE(bad);
        const Outcome r = Cli({"decrypt-text"}, bad);
        ExpectFailure(r, 1, "not Base64");
        EXPECT_EQ(r.out, "");
    }
}

// The text commands stream: 48 MiB goes through each in the address space
// a one-byte text needs and 32 MiB more, the file type database included
// (they held five times their input).
TEST_F(CliTest, TextModeRunsInConstantMemory)
{
    const auto text = [&](const char* command, const std::string& input, rlim_t limit) {
        Invocation call({command, "-a", "aes", "--passphrase-env", "P"});
        call.in = input;
        call.env = {{"P", Pass}};
        call.addressSpaceLimit = limit;
        return RunCli(call);
    };
    Invocation one({"encrypt-text", "--passphrase-env", "P"});
    one.in = "x";
    one.env = {{"P", Pass}};
    const rlim_t least = LeastAddressSpace(one);
    if (least == 0)
        GTEST_SKIP() << "needs more address space than a thread's stack can tell apart (sanitizers)";
    const std::string plain = Str(RandomText(48 * 1024 * 1024 + 2, 63));
    const Outcome enc = text("encrypt-text", plain, least + (32 << 20));
    ASSERT_EQ(enc.status, 0) << enc.err;
    EXPECT_EQ(enc.out, text("encrypt-text", plain, RLIM_INFINITY).out);
    std::string wrapped;
    for (std::size_t i = 0; i < enc.out.size(); i += 76)
        wrapped += enc.out.substr(i, 76) + "\n";
    const Outcome dec = text("decrypt-text", wrapped, least + (32 << 20));
    EXPECT_EQ(dec.status, 0) << dec.err;
    EXPECT_TRUE(dec.out == plain);
}

TEST_F(CliTest, FailuresNameTheFileAndTheReason)
{
    const Bytes plain = RandomBytes(100, 4);
    WriteFile(in, plain);
    std::filesystem::create_directory(dir / "dir");

    ExpectFailure(Cli({"encrypt", dir / "missing", out}), 1, dir / "missing" + ": No such file or directory");
    ExpectFailure(Cli({"encrypt", dir / "dir", out}), 1, dir / "dir" + ": Is a directory");
    ExpectFailure(Cli({"encrypt", in, in + "/x"}), 1, in + "/x: Not a directory");
    ExpectFailure(Cli({"encrypt", "-f", in, "/dev/full"}), 1, "/dev/full: No space left on device");
    EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "a device is never removed";
    EXPECT_FALSE(std::filesystem::exists(out));

    // Standard output on a full disk.
    Invocation full({"encrypt", in, "-", "--passphrase-env", "P"});
    full.env = {{"P", Pass}};
    full.stdoutPath = "/dev/full";
    ExpectFailure(RunCli(full), 1, "standard output: No space left on device");
    EXPECT_EQ(ReadFile(in), plain);
}

// A failure after the output was written to removes it, so that no partial
// result is left looking like a whole one.
TEST_F(CliTest, FailedRunRemovesItsPartialOutput)
{
    WriteFile(in, RandomBytes(100000, 9));
    Invocation tooLarge({"encrypt", in, out, "--passphrase-env", "P"});
    tooLarge.env = {{"P", Pass}};
    tooLarge.fileSizeLimit = 50000; // the write fails part way
    ExpectFailure(RunCli(tooLarge), 1, out + ": File too large (partial output removed)");
    EXPECT_FALSE(std::filesystem::exists(out));

    // A size of 0 reported for a file that has bytes: never an empty success.
    ExpectFailure(Cli({"encrypt", "/proc/version", out}), 1,
                  "/proc/version: is larger than its size when opened (partial output removed)");
    EXPECT_FALSE(std::filesystem::exists(out));

    // Standard output redirected to a file is the caller's, not removed.
    Invocation toStdout({"encrypt", "/proc/version", "-", "--passphrase-env", "P"});
    toStdout.env = {{"P", Pass}};
    toStdout.stdoutPath = out;
    const Outcome r = RunCli(toStdout);
    ExpectFailure(r, 1, "is larger than its size when opened");
    EXPECT_EQ(r.err.find("removed"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(out));
}

// The temporary file of a run writing OUTPUT in `dir`, once it exists
// (and, unless `empty` will do, holds bytes); "" when none came in time.
std::string WaitForTemporary(const TempDir& dir, bool empty = false)
{
    for (int i = 0; i < 1000; ++i) {
        for (const auto& name : Temporaries(dir.path())) {
            std::error_code ec;
            if (empty || std::filesystem::file_size(dir / name, ec) > 0)
                return name;
        }
        ::usleep(10000);
    }
    return "";
}

// Interrupted runs remove their temporary file, leave OUTPUT as it was and
// end by the signal; a name that designates another file by then is left
// alone.
TEST_F(CliTest, InterruptedRunRemovesItsPartialOutput)
{
    WriteFile(in, {});
    std::filesystem::resize_file(in, 1'000'000'000); // far longer than the test waits
    WriteFile(dir / "pass", Of("pw\n"));
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0); // standard input that never ends
    const struct Case {
        int signal;
        bool fromPipe;     // input '-' blocked in a read
        bool nameReplaced; // the temporary file renamed and a new file put in its place
        bool existed;      // OUTPUT there before, replaced with --force
    } cases[] = {{SIGINT, false, false, false}, {SIGTERM, false, false, false}, {SIGHUP, false, false, false},
                 {SIGINT, true, false, false},  {SIGTERM, false, true, false},  {SIGINT, false, false, true},
                 {SIGHUP, true, false, true},   {SIGTERM, false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signal) + (c.fromPipe ? " pipe" : "") + (c.nameReplaced ? " replaced" : "") +
                     (c.existed ? " existed" : ""));
        std::filesystem::remove(out);
        std::filesystem::remove(dir / "moved");
        if (c.existed)
            WriteFile(out, {7, 7, 7});
        const pid_t pid =
            StartCli({"encrypt", "-f", "--passphrase-file", dir / "pass", c.fromPipe ? "-" : in, out}, pipeFds[0]);
        // Running once the temporary file exists (and, reading a file, has bytes in it).
        const std::string temporary = WaitForTemporary(dir, c.fromPipe);
        ASSERT_NE(temporary, "");
        EXPECT_EQ(temporary.rfind(".out.vellumor-", 0), 0u) << temporary;
        if (c.nameReplaced) {
            std::filesystem::rename(dir / temporary, dir / "moved");
            WriteFile(dir / temporary, {5, 5});
        }
        ::kill(pid, c.signal);
        EXPECT_EQ(ExitStatus(pid), 128 + c.signal);
        EXPECT_EQ(std::filesystem::exists(out), c.existed);
        if (c.existed) {
            EXPECT_EQ(ReadFile(out), (Bytes{7, 7, 7}));
        }
        if (c.nameReplaced) {
            EXPECT_EQ(ReadFile(dir / temporary), (Bytes{5, 5}));
            std::filesystem::remove(dir / temporary);
        }
        EXPECT_TRUE(Temporaries(dir.path()).empty());
    }
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

// Killed outright at any moment, a run leaves OUTPUT byte for byte as it
// was (a stray temporary file is all it can leave).
TEST_F(CliTest, KilledRunLeavesTheOldOutput)
{
    WriteFile(in, {});
    std::filesystem::resize_file(in, 1'000'000'000);
    WriteFile(dir / "pass", Of("pw\n"));
    const Bytes old = RandomBytes(100000, 61);
    WriteFile(out, old);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = StartCli({"encrypt", "-f", "--passphrase-file", dir / "pass", in, out}, null);
    ::close(null);
    ASSERT_NE(WaitForTemporary(dir), "");
    ::usleep(200000); // well into the run
    ::kill(pid, SIGKILL);
    EXPECT_EQ(ExitStatus(pid), 128 + SIGKILL);
    EXPECT_EQ(ReadFile(out), old);
}

// A run started with SIGHUP ignored (nohup) is not ended by it.
TEST_F(CliTest, IgnoredHangupStaysIgnored)
{
    WriteFile(in, {});
    std::filesystem::resize_file(in, 150'000'000);
    WriteFile(dir / "pass", Of("pw\n"));
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = StartCli({"encrypt", "--passphrase-file", dir / "pass", in, out}, null, {SIGHUP});
    ::close(null);
    ASSERT_NE(WaitForTemporary(dir), "");
    ::kill(pid, SIGHUP);
    EXPECT_EQ(ExitStatusWithin(pid, 120), 0);
    EXPECT_EQ(std::filesystem::file_size(out), 150'000'000u);
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

// The output replaced with --force is the new data whole, also when the
// input is read from a pipe fed by OUTPUT itself (`cat f | ... - f`).
TEST_F(CliTest, ForceReplacesOnlyWithTheCompleteResult)
{
    const Bytes plain = RandomBytes(200000, 67);
    WriteFile(out, plain);
    ExpectSilentSuccess(Cli({"encrypt", "-f", "-", out}, Str(plain)));
    EXPECT_EQ(ReadFile(out), CbcOracle(Named("rijndael"), Pass, plain));
    EXPECT_TRUE(Temporaries(dir.path()).empty());

    // A file system that fills up part way: the old output stays.
    WriteFile(in, plain);
    WriteFile(out, {7, 7, 7});
    Invocation tooLarge({"encrypt", "-f", in, out, "--passphrase-env", "P"});
    tooLarge.env = {{"P", Pass}};
    tooLarge.fileSizeLimit = 50000;
    ExpectFailure(RunCli(tooLarge), 1, out + ": File too large");
    EXPECT_EQ(ReadFile(out), (Bytes{7, 7, 7}));
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

// OUTPUT as a symbolic link: the file it leads to is replaced, the link
// kept; on a failure both stay as they were and no temporary file is left.
TEST_F(CliTest, SymbolicLinkOutputStaysALink)
{
    const Bytes plain = RandomBytes(100000, 71);
    WriteFile(in, plain);
    std::filesystem::create_directory(dir / "d");
    WriteFile(dir / "d/target", {7, 7, 7});
    std::filesystem::create_symlink("d/target", out);

    Invocation tooLarge({"encrypt", "-f", in, out, "--passphrase-env", "P"});
    tooLarge.env = {{"P", Pass}};
    tooLarge.fileSizeLimit = 50000;
    ExpectFailure(RunCli(tooLarge), 1, out + ": File too large (partial output removed)");
    EXPECT_TRUE(std::filesystem::is_symlink(out));
    EXPECT_EQ(ReadFile(dir / "d/target"), (Bytes{7, 7, 7}));
    EXPECT_TRUE(Temporaries(dir / "d").empty());

    ExpectSilentSuccess(Cli({"encrypt", "-f", in, out}));
    EXPECT_TRUE(std::filesystem::is_symlink(out));
    EXPECT_EQ(ReadFile(dir / "d/target"), CbcOracle(Named("rijndael"), Pass, plain));
    EXPECT_TRUE(Temporaries(dir / "d").empty());
}

// The output has the input's permission bits less the umask; from
// standard input, 0666 less the umask.
// In a sticky folder anyone may write to (/tmp), a link of another user is
// not followed, as the kernel follows none such: -f does not replace the
// file a stranger's link leads to.
TEST_F(CliTest, StrangersLinkInAStickyFolderIsNotFollowed)
{
    const std::string shared = dir / "shared", target = dir / "victim", link = shared + "/out";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    WriteFile(target, Of("precious"));
    std::filesystem::create_symlink(target, link);
    if (::lchown(link.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give the link to another user (not root)";
    WriteFile(in, Of("text"));
    ExpectFailure(Cli({"encrypt", "-f", in, link}), 1,
                  link + ": symbolic link of another user in a shared sticky folder");
    EXPECT_EQ(ReadFile(target), Of("precious"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    // One's own link there is followed, as before.
    ASSERT_EQ(::lchown(link.c_str(), ::geteuid(), ::getegid()), 0);
    ExpectSilentSuccess(Cli({"encrypt", "-f", in, link}));
    EXPECT_EQ(ReadFile(target).size(), 4u);
}

TEST_F(CliTest, OutputKeepsTheInputPrivate)
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const auto mode = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_mode & 07777;
    };
    WriteFile(in, RandomText(100, 73));
    ASSERT_EQ(::chmod(in.c_str(), 0600), 0);
    ExpectSilentSuccess(Cli({"encrypt", in, out}));
    EXPECT_EQ(mode(out), 0600u & ~mask);
    ExpectSilentSuccess(Cli({"decrypt", "-q", out, back}));
    EXPECT_EQ(mode(back), 0600u & ~mask);
    // Replacing a private file from an input others could read: it stays private.
    ::chmod(out.c_str(), 0644);
    ExpectSilentSuccess(Cli({"decrypt", "-q", "-f", out, back}));
    EXPECT_EQ(mode(back), 0600u & ~mask);
    ExpectSilentSuccess(Cli({"encrypt", "-", dir / "fromstdin"}, "abc"));
    EXPECT_EQ(mode(dir / "fromstdin"), 0666u & ~mask);
}

// A pipe is fed through standard output: a reader that leaves early ends
// the run as a failure instead of leaving it blocked for ever.
TEST_F(CliTest, PipeOutputWhoseReaderLeavesFails)
{
    WriteFile(in, RandomBytes(1'000'000, 79));
    WriteFile(dir / "pass", Of("pw\n"));
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const bool sigpipeIgnored : {false, true}) {
        SCOPED_TRACE(sigpipeIgnored);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        std::vector<int> ignored;
        if (sigpipeIgnored)
            ignored.push_back(SIGPIPE);
        const pid_t pid = StartCli({"encrypt", "--passphrase-file", dir / "pass", in, "-"}, null, ignored, writer);
        ::close(null);
        ::close(writer);
        char some[100];
        EXPECT_GT(::read(reader, some, sizeof some), 0);
        ::close(reader);
        const int status = ExitStatusWithin(pid, 30);
        EXPECT_EQ(status, sigpipeIgnored ? 1 : 128 + SIGPIPE);
    }
}

// A FIFO at OUTPUT's name is not written: in a shared sticky folder it may
// be another user's, planted to catch the plain text. Refused before the
// pass phrase is asked, the FIFO left as it was, and standard output named
// as the way to feed a pipe.
TEST_F(CliTest, FifoAtTheOutputNameIsRefused)
{
    const std::string shared = dir / "shared";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string fifo = shared + "/plain";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(fifo.c_str(), 0666), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(fifo.c_str(), 65534, 65534), 0);
    }
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    WriteFile(in, RandomBytes(100, 80));
    const Outcome r = RunOnTerminal({"decrypt", "-f", in, fifo}, {Pass});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("vellumor-cli: " + fifo +
                         ": is a named pipe (FIFO), not a file; an output goes only to a file, a terminal or "
                         "/dev/null; to feed a pipe, write to standard output ('-')"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("ass phrase"), std::string::npos) << "asked before refusing: " << r.out;
    char got[8];
    EXPECT_EQ(::read(reader, got, sizeof got), 0);
    ::close(reader);
    struct stat st {};
    EXPECT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Once the new output is in place, a folder that cannot be flushed is not
// reported as a failure: the run says what it is, with an exit status of its
// own, and the new file is there.
TEST_F(CliTest, OutputInPlaceButNotOnTheDiskHasItsOwnStatus)
{
    WriteFile(in, RandomText(100, 81));
    WriteFile(out, Of("old"));
    Invocation call({"encrypt", "-f", "--passphrase-env", "VLM_PASS", in, out});
    call.env = Faults("fsync-dir:1");
    call.env.emplace_back("VLM_PASS", Pass);
    ExpectFailure(RunCli(call), 4,
                  out + ": the new file is in place, but its folder may not be on the disk yet (Input/output error)");
    EXPECT_EQ(ReadFile(out).size(), 100u);
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

// Cipher text is not written to a terminal; plain text may be.
TEST_F(CliTest, EncryptToATerminalIsRefused)
{
    const Bytes plain = Of("readable text\n");
    WriteFile(in, plain);
    WriteFile(dir / "pass", Of(Pass + "\n"));
    const Outcome r = RunOnTerminal({"encrypt", in, "-"}, {Pass, Pass});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("vellumor-cli: standard output is a terminal; redirect it"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ass phrase"), std::string::npos) << "asked before refusing: " << r.out;
    // Whatever its name.
    for (const std::string terminal : {"/dev/tty", "/dev/stdout"}) {
        const Outcome named = RunOnTerminal({"encrypt", "-f", in, terminal}, {Pass, Pass});
        EXPECT_EQ(named.status, 2) << named.out;
        EXPECT_NE(named.out.find("vellumor-cli: " + terminal + " is a terminal; name an OUTPUT file"),
                  std::string::npos)
            << named.out;
    }

    ExpectSilentSuccess(Cli({"encrypt", in, out}));
    const Outcome dec = RunOnTerminal({"decrypt", "-a", "rijndael", "--passphrase-file", dir / "pass", out, "-"}, {});
    EXPECT_EQ(dec.status, 0) << dec.out;
    EXPECT_NE(dec.out.find("readable text"), std::string::npos) << dec.out;
}

TEST_F(CliTest, ExistingOutputNeedsForce)
{
    WriteFile(in, RandomBytes(100, 5));
    WriteFile(out, {7, 7});
    ExpectFailure(Cli({"encrypt", in, out}), 1, out + ": already exists (use --force to replace it)");
    EXPECT_EQ(ReadFile(out), (Bytes{7, 7}));
    ExpectSilentSuccess(Cli({"encrypt", "-f", in, out}));
    EXPECT_EQ(std::filesystem::file_size(out), 100u);
}

TEST_F(CliTest, TheInputUnderAnotherNameIsNeverOverwritten)
{
    const Bytes plain = RandomBytes(100, 6);
    WriteFile(in, plain);
    std::filesystem::create_hard_link(in, dir / "hard");
    std::filesystem::create_symlink(in, dir / "soft");
    for (const std::string& alias : {in, dir / "hard", dir / "soft", dir / "./in"}) {
        SCOPED_TRACE(alias);
        ExpectFailure(Cli({"encrypt", "-f", in, alias}), 1, alias + ": is the input file");
        EXPECT_EQ(ReadFile(in), plain);
    }
    // Standard input or output that is the input file itself.
    Invocation viaStdin({"encrypt", "-f", "-", in, "--passphrase-env", "P"});
    viaStdin.env = {{"P", Pass}};
    viaStdin.stdinPath = in;
    ExpectFailure(RunCli(viaStdin), 1, in + ": is the input file");
    Invocation viaStdout({"encrypt", in, "-", "--passphrase-env", "P"});
    viaStdout.env = {{"P", Pass}};
    viaStdout.stdoutPath = in;
    viaStdout.appendStdout = true;
    ExpectFailure(RunCli(viaStdout), 1, "standard output: is the input file");
    EXPECT_EQ(ReadFile(in), plain);
}

TEST_F(CliTest, TerminalPromptHidesThePassphraseAndConfirmsIt)
{
    const Bytes plain = RandomText(40, 8);
    WriteFile(in, plain);
    const Outcome ok = RunOnTerminal({"encrypt", in, out}, {"typed secret", "typed secret"});
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_NE(ok.out.find("Repeat pass phrase: "), std::string::npos) << ok.out;
    EXPECT_EQ(ok.out.find("typed secret"), std::string::npos) << "echoed: " << ok.out;
    EXPECT_EQ(ReadFile(out), CbcOracle(Named("rijndael"), "typed secret", plain));

    // Decrypting asks once.
    const Outcome dec = RunOnTerminal({"decrypt", out, back}, {"typed secret"});
    EXPECT_EQ(dec.status, 0) << dec.out;
    EXPECT_EQ(dec.out.find("Repeat"), std::string::npos);
    EXPECT_EQ(ReadFile(back), plain);

    // A repeat that differs is asked again, both entries, up to three times.
    const Outcome second = RunOnTerminal({"encrypt", in, dir / "second"}, {"one", "two", "typed again", "typed again"});
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_NE(second.out.find("The pass phrases differ; try again."), std::string::npos) << second.out;
    EXPECT_EQ(ReadFile(dir / "second"), CbcOracle(Named("rijndael"), "typed again", plain));
    const Outcome differ = RunOnTerminal({"encrypt", in, dir / "other"}, {"1", "2", "3", "4", "5", "6", "7", "7"});
    EXPECT_EQ(differ.status, 1);
    EXPECT_NE(differ.out.find("vellumor-cli: the pass phrases differ"), std::string::npos) << differ.out;
    std::size_t prompts = 0;
    for (std::size_t p = 0; (p = differ.out.find("Repeat pass phrase: ", p)) != std::string::npos; ++p)
        ++prompts;
    EXPECT_EQ(prompts, 3u) << differ.out;
    EXPECT_FALSE(std::filesystem::exists(dir / "other"));
}

// What makes a pass phrase easy to learn is warned of, and the run goes on:
// a pass phrase file others may read, and a new pass phrase under 8
// characters (counted in UTF-8). Decrypting, a short one is what the file
// was made with.
TEST_F(CliTest, WeakPassphrasesAreWarnedOf)
{
    WriteFile(in, Of("data"));
    const std::string pass = dir / "pass";
    const std::string readable = ": other users may read this pass phrase file (chmod go-r it)";
    const std::string shortOne = "the pass phrase has under 8 characters, which guessing finds quickly (used as it is)";
    const std::vector<std::string> encrypt{"encrypt", "-f", in, out}, decrypt{"decrypt", "-f", "-a", "des", out, back};
    const struct {
        const char* name;
        std::string text;
        std::filesystem::perms mode;
        std::vector<std::string> args;
        bool warnsReadable, warnsShort;
    } cases[] = {
        {"private, long", "long enough", std::filesystem::perms(0600), encrypt, false, false},
        {"group may read", "long enough", std::filesystem::perms(0640), encrypt, true, false},
        {"all may read", "long enough", std::filesystem::perms(0644), decrypt, true, false},
        {"7 characters", "p\xC3\xA4sswor", std::filesystem::perms(0600), encrypt, false, true},
        {"8 characters", "p\xC3\xA4ssword", std::filesystem::perms(0600), encrypt, false, false},
        {"short, text", "short", std::filesystem::perms(0600), {"encrypt-text"}, false, true},
        {"short, decrypting", "short", std::filesystem::perms(0600), decrypt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(pass, Of(c.text + "\n"));
        std::filesystem::permissions(pass, c.mode);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--passphrase-file", pass});
        Invocation call(args);
        call.in = "text";
        const Outcome r = RunCli(call);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find(pass + readable) != std::string::npos, c.warnsReadable) << r.err;
        EXPECT_EQ(r.err.find(shortOne) != std::string::npos, c.warnsShort) << r.err;
    }
}

// Under nohup a hangup while the prompt waits is ignored too.
TEST_F(CliTest, IgnoredHangupDuringThePromptIsIgnored)
{
    const Bytes plain = RandomBytes(40, 9);
    WriteFile(in, plain);
    const Outcome r = RunOnTerminal({"encrypt", in, out}, {"typed secret", "typed secret"}, {SIGHUP}, SIGHUP);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(out), CbcOracle(Named("rijndael"), "typed secret", plain));
}

// A signal that ends the run at the prompt gives the terminal its echo back,
// whichever it is.
TEST_F(CliTest, SignalsAtThePromptRestoreTheEcho)
{
    WriteFile(in, Of("text to encrypt"));
    for (const int signal : {SIGINT, SIGTERM, SIGQUIT, SIGABRT, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(signal);
        const Outcome r = RunOnTerminal({"encrypt", "-f", in, out}, {"typed"}, {}, signal);
        EXPECT_EQ(r.status, 128 + signal) << r.out;
        EXPECT_TRUE(r.echo);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// A run on a terminal shows one updating line (after a second, here at
// once) with the share and the bytes done, cleared at the end; -q shows
// nothing.
TEST_F(CliTest, ProgressOnATerminalUnlessQuiet)
{
    ::setenv("VELLUMOR_PROGRESS_DELAY_MS", "0", 1);
    WriteFile(in, {});
    std::filesystem::resize_file(in, 1'000'000);
    WritePrivateFile(dir / "pass", Of(Pass + "\n"));
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        std::vector<std::string> args{"encrypt", "-f", "--passphrase-file", dir / "pass", in, out};
        if (quiet)
            args.push_back("-q");
        const Outcome r = RunOnTerminal(args, {});
        EXPECT_EQ(r.status, 0) << r.out;
        if (quiet) {
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_NE(r.out.find("%  "), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(" of 976.6 KiB"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(" MB/s"), std::string::npos) << r.out;
            EXPECT_TRUE(r.out.ends_with("\r\033[K")) << r.out;
        }
    }
    ::unsetenv("VELLUMOR_PROGRESS_DELAY_MS");
}

} // namespace
