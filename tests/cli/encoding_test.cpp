// --passphrase-encoding: pass phrases typed as UTF-8 here, keyed from the
// bytes another system's character set gives them.
#include <gtest/gtest.h>

#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>

#include "support/files.h"
#include "support/process.h"

using namespace vlm::test;

namespace {

// "pässwörd" as Windows wrote it in Western Europe (code page 1252).
const Bytes Windows1252Passphrase{0x70, 0xE4, 0x73, 0x73, 0x77, 0xF6, 0x72, 0x64};

class EncodingTest : public ::testing::Test {
protected:
    Outcome Run(const std::vector<std::string>& args, const std::string& passphrase, const std::string& in = "",
                const std::string& locale = "C.UTF-8") const
    {
        Invocation call(args);
        call.args.insert(call.args.begin() + 1, {"--passphrase-env", "VLM_PASS"});
        call.env = {{"VLM_PASS", passphrase}, {"LC_ALL", locale}};
        call.in = in;
        return RunCli(call);
    }

    TempDir dir;
};

// A file as the Windows program made it under "pässwörd": DES, the key the
// first 8 bytes of MD5 of the windows-1252 bytes, the initial vector the
// encryption of a zero block, CBC over whole blocks, made here by Botan.
TEST_F(EncodingTest, OpensAFileMadeFromWindows1252Bytes)
{
    const Bytes plain = RandomText(64, 1252);
    Bytes key = Md5(std::string(Windows1252Passphrase.begin(), Windows1252Passphrase.end()));
    key.resize(8);
    auto des = Botan::BlockCipher::create_or_throw("DES");
    des->set_key(key);
    Bytes iv(8, 0);
    des->encrypt(iv.data());
    auto cbc = Botan::Cipher_Mode::create_or_throw("DES/CBC/NoPadding", Botan::ENCRYPTION);
    cbc->set_key(key);
    cbc->start(iv);
    Botan::secure_vector<std::uint8_t> cipher(plain.begin(), plain.end());
    cbc->finish(cipher);
    const Bytes expected(cipher.begin(), cipher.end());
    WriteFile(dir / "made-on-windows.vlm", expected);

    // Typed here in UTF-8, the bytes differ, and so does the key.
    ASSERT_EQ(Of("pässwörd").size(), 10u);
    WriteFile(dir / "plain", plain);
    ASSERT_EQ(Run({"encrypt", "-a", "des", dir / "plain", dir / "utf8"}, "pässwörd").status, 0);
    EXPECT_NE(ReadFile(dir / "utf8"), expected);

    const Outcome r =
        Run({"encrypt", "-a", "des", "--passphrase-encoding", "windows-1252", dir / "plain", dir / "out"}, "pässwörd");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "out"), expected);
    // The batch commands take the option too.
    const Outcome batch = Run(
        {"decrypt-files", "-q", "-a", "des", "--passphrase-encoding=CP1252", dir / "made-on-windows.vlm"}, "pässwörd");
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(ReadFile(dir / "made-on-windows"), plain);
}

// Each encoding gives the bytes looked up in its table by hand: the text
// commands then agree with the same bytes given raw from a file. The C
// locale reads the pass phrase as UTF-8 as well.
TEST_F(EncodingTest, EncodesTheTypedTextAsTheCharacterSetDoes)
{
    const struct {
        std::string typed, encoding;
        Bytes bytes;
        std::string locale;
    } cases[] = {
        {"pässwörd", "windows-1252", Windows1252Passphrase, "C.UTF-8"},
        {"pässwörd", "windows-1252", Windows1252Passphrase, "C"},
        {"€uro", "windows-1252", {0x80, 0x75, 0x72, 0x6F}, "C.UTF-8"},
        {"zażółć", "iso-8859-2", {0x7A, 0x61, 0xBF, 0xF3, 0xB3, 0xE6}, "C.UTF-8"},
        {"Straße", "cp850", {0x53, 0x74, 0x72, 0x61, 0xE1, 0x65}, "C.UTF-8"},
        {"plain ascii", "windows-1252", Of("plain ascii"), "C.UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding + " " + c.locale);
        Bytes line = c.bytes;
        line.push_back('\n');
        WriteFile(dir / "raw", line);
        Invocation raw({"encrypt-text", "-a", "cast128", "--passphrase-file", dir / "raw"});
        raw.in = "some text";
        const Outcome expected = RunCli(raw);
        ASSERT_EQ(expected.status, 0) << expected.err;
        const Outcome r =
            Run({"encrypt-text", "-a", "cast128", "--passphrase-encoding", c.encoding}, c.typed, "some text", c.locale);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected.out);
    }
}

// An unknown name, a character the encoding lacks and bytes that are not
// text are refused before anything is written, naming the position but
// never the pass phrase.
TEST_F(EncodingTest, RefusesWhatItCannotEncode)
{
    WriteFile(dir / "plain", {1, 2, 3});
    const struct {
        std::string encoding, passphrase, message;
    } cases[] = {
        {"no-such-set", "pässwörd", "unknown pass phrase encoding 'no-such-set'"},
        {"", "pässwörd", "--passphrase-encoding needs an encoding name"},
        {"windows-1252", "pässłörd", "pass phrase: character 5 cannot be written in windows-1252"},
        {"iso-8859-1", "€uro", "pass phrase: character 1 cannot be written in iso-8859-1"},
        {"windows-1252", "pa\xE4s", "pass phrase: byte 3 is not UTF-8 text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome r =
            Run({"encrypt", "--passphrase-encoding", c.encoding, dir / "plain", dir / "out"}, c.passphrase);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(c.passphrase), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("\xC5\x82"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    }
}

} // namespace
