// The Windows file streams, over real files, and the job running on them:
// run under Wine by the cross build.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cipher/registry.h"
#include "job/filejob.h"
#include "job/files_win.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Exercises the Windows file streams on real files in a fresh temporary folder, then the whole job
// on top of them. The fixture writes an input of known bytes; tests open it with OpenRead, hand
// that open stream to Create, and then either Commit the output or drop it. Refusals are compared
// as message texts, so the file named and the reason are checked together. Streams must be
// released before the fixture's closing check, which opens the input again.
const std::string Encrypted = "File encrypted sucessfully.";
const std::string Decrypted = "File decrypted sucessfully.";

// Goes through UTF-16 because a narrow path would be read in the process's code page, garbling
// names outside ASCII.
fs::path PathOf(const std::string& utf8) { return fs::path(WideFromUtf8(utf8, utf8)); }

Bytes ReadAll(const std::string& name)
{
    std::ifstream in(PathOf(name), std::ios::binary);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value. A
    // file that does not open is recorded as a failure and read as empty.
    EXPECT_TRUE(in) << name;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& name, const Bytes& data)
{
    std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out) << name;
}

Bytes Seeded(std::size_t n, unsigned seed)
{
    // The standard fixes this generator's output, so the same length and seed give the same bytes
    // on every run.
    std::mt19937 random(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(random());
    return b;
}

// Names in `dir` that look like the streams' temporary files.
std::vector<std::string> Temporaries(const fs::path& dir)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::wstring name = entry.path().filename().wstring();
        // Matches a name such as ".out.vellumor-1a": a leading dot, with the marker anywhere after
        // it.
        if (name.size() > 1 && name[0] == L'.' && name.find(L".vellumor-") != std::wstring::npos)
            found.push_back(Utf8FromWide(name));
    }
    return found;
}

// The message of the EFileError `f` raises, or "" when it raises none.
template <typename F>
std::string Failure(F&& f)
{
    // Other exception types pass through and fail the test. A call that raises nothing gives "",
    // which matches no expected message.
    try {
        f();
    } catch (const EFileError& e) {
        return e.what();
    }
    return {};
}

// The system's text for `error` (Wine's differs from Windows'), as one line.
std::string Reason(DWORD error)
{
    char text[512] = {};
    // No arguments are passed, so inserts such as %1 must stay as plain text. On failure n is 0,
    // and the check below reports the empty reason.
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                     text, sizeof text, nullptr);
    std::string reason(text, n);
    // System texts end in a full stop and a line break: "Not found.\r\n" becomes "Not found".
    while (!reason.empty() && std::string("\r\n .").find(reason.back()) != std::string::npos)
        reason.pop_back();
    EXPECT_FALSE(reason.empty()) << error;
    return reason;
}

class WinFilesTest : public ::testing::Test {
protected:
    WinFilesTest()
    {
        std::random_device device;
        path_ = fs::temp_directory_path() / ("vellumor-test-" + std::to_string(device()));
        fs::create_directories(path_);
        dir = Utf8FromWide(path_.wstring());
        in = dir + "\\in";
        out = dir + "\\out";
        // Members are initialised before the constructor body runs, so the bytes are ready here
        // although they are declared last.
        WriteAll(in, original);
    }
    ~WinFilesTest() override
    {
        // The overload taking an error code does not throw on a failed removal; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    // Call this only after resetting the input stream: while it is held, the file cannot be opened
    // for reading here.
    void ExpectInputIntactAndNoTemporaries()
    {
        EXPECT_EQ(ReadAll(in), original);
        EXPECT_TRUE(Temporaries(path_).empty());
    }

    fs::path path_;
    std::string dir, in, out;
    // 100003 is 3 more than a multiple of both 8 and 16, so the round trip also covers a partial
    // last block.
    const Bytes original = Seeded(100003, 1);
};

// The index is ignored, so the test sets the cipher before each run. The pointer is borrowed and
// must outlive the job.
struct Source final : IFileJobSource {
    std::string in, out;
    TVLM_cipher* cipher = nullptr;
    std::string InputName() const override { return in; }
    std::string OutputName() const override { return out; }
    int AlgorithmIndex() const override { return 0; }
    TVLM_cipher* CipherAt(int) const override { return cipher; }
};

// Gives the same answer to every request, so a confirmation agrees with the first entry.
struct FixedPrompt final : IPassphrasePrompt {
    bool Prompt(std::string& passphrase, TPassphraseRequest) override
    {
        passphrase = "pass phrase";
        return true;
    }
};

struct Messages final : IMessageDisplay {
    std::vector<std::string> shown;
    void ShowMessage(TMessageKind, const std::string& text, const std::string& detail) override
    {
        // The detail is joined on, so an unexpected error shows its reason in the failed
        // comparison.
        shown.push_back(detail.empty() ? text : text + " / " + detail);
    }
    // From the second cipher on, both output names exist already, and only a yes lets the job
    // replace them.
    bool Ask(const std::string&) override { return true; }
};

TEST_F(WinFilesTest, JobRoundTripsEveryCipherThroughANonAsciiName)
{
    // The name reads "Grüße € 日本.bin", with UTF-8 sequences of two and three bytes. The letter e
    // is written \x65 because a plain e after \x9f would be taken as another hex digit; \x63 below
    // serves the same purpose.
    const std::string encrypted = dir + "\\Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac.bin";
    const std::string decrypted = dir + "\\zur\xc3\xbc\x63k.bin";
    TWinFileSystem files;
    FixedPrompt prompt;
    for (const TVLM_cipherclass* cls : CipherClasses()) {
        SCOPED_TRACE(cls->QueryAlgorithm());
        auto cipher = cls->Create();
        Source source;
        source.cipher = cipher.get();
        Messages messages;
        source.in = in;
        source.out = encrypted;
        FileJob(TFileJobDirection::Encrypt, source, prompt, messages, files);
        source.in = encrypted;
        source.out = decrypted;
        FileJob(TFileJobDirection::Decrypt, source, prompt, messages, files);
        EXPECT_EQ(messages.shown, (std::vector<std::string>{Encrypted, Decrypted}));
        const Bytes cipherText = ReadAll(encrypted);
        // Equal sizes show that neither a header nor padding is added.
        EXPECT_EQ(cipherText.size(), original.size());
        EXPECT_NE(cipherText, original);
        EXPECT_EQ(ReadAll(decrypted), original);
    }
    ExpectInputIntactAndNoTemporaries();
}

TEST_F(WinFilesTest, SecondNamesOfTheInputAreRefusedBeforeAnythingIsCreated)
{
    const std::string hardLink = dir + "\\hard link";
    ASSERT_TRUE(::CreateHardLinkW(WideFromUtf8(hardLink, "").c_str(), WideFromUtf8(in, "").c_str(), nullptr));
    // Four spellings of one path, then a hard link, whose path differs entirely: only the identity
    // of the file itself gives it away.
    const std::string spellings[] = {in, dir + "\\.\\in", dir + "\\IN", dir + "/in", hardLink};
    auto input = TWinFile::OpenRead(in);
    for (const std::string& name : spellings) {
        SCOPED_TRACE(name);
        for (bool replace : {true, false}) {
            if (!replace && name != in)
                continue; // refused as existing, whatever it is
            EXPECT_EQ(Failure([&] { TWinFile::Create(name, *input, replace); }),
                      name + ": " + (replace ? "is the input file" : Reason(ERROR_FILE_EXISTS)));
        }
        EXPECT_TRUE(Temporaries(path_).empty());
    }
    input.reset();
    ExpectInputIntactAndNoTemporaries();
}

TEST_F(WinFilesTest, OutputThatBecameTheInputIsNotReplaced)
{
    auto input = TWinFile::OpenRead(in);
    auto output = TWinFile::Create(out, *input, true);
    // The output name was free when Create looked, so only a check made in Commit can find that it
    // now leads to the input.
    ASSERT_TRUE(::CreateHardLinkW(WideFromUtf8(out, "").c_str(), WideFromUtf8(in, "").c_str(), nullptr));
    EXPECT_EQ(Failure([&] { output->Commit(); }), out + ": is the input file");
    output.reset();
    input.reset();
    ExpectInputIntactAndNoTemporaries();
}

TEST_F(WinFilesTest, InputIsSharedWithNobody)
{
    auto input = TWinFile::OpenRead(in);
    // This open offers every kind of sharing, so a refusal can come only from the way the input
    // stream holds the file.
    HANDLE other =
        ::CreateFileW(WideFromUtf8(in, "").c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(Failure([&] { TWinFile::OpenRead(in); }), in + ": in use by another program");
    input.reset();
    EXPECT_NO_THROW(TWinFile::OpenRead(in));
}

TEST_F(WinFilesTest, OutputHeldByAnotherProgramIsRefused)
{
    WriteAll(out, {1, 2, 3});
    // The handle does not share deletion, so the name cannot be given to another file while it is
    // open.
    HANDLE writer = ::CreateFileW(WideFromUtf8(out, "").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    auto input = TWinFile::OpenRead(in);
    EXPECT_EQ(Failure([&] { TWinFile::Create(out, *input, true); }), out + ": in use by another program");
    ::CloseHandle(writer);
    EXPECT_EQ(ReadAll(out), (Bytes{1, 2, 3}));
    input.reset();
    ExpectInputIntactAndNoTemporaries();
}

TEST_F(WinFilesTest, OldOutputStaysWholeUntilCommit)
{
    // Different lengths and seeds, so neither file can pass for the other or for a mixture.
    const Bytes old = Seeded(5000, 2), fresh = Seeded(7000, 3);
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        WriteAll(out, old);
        auto input = TWinFile::OpenRead(in);
        auto output = TWinFile::Create(out, *input, true);
        EXPECT_EQ(output->Write(fresh.data(), std::uint32_t(fresh.size())), fresh.size());
        // The size is that of the new data, 7000, not of the 5000 bytes still under the output
        // name.
        EXPECT_EQ(output->Size(), fresh.size());
        EXPECT_EQ(Temporaries(path_).size(), 1u);
        EXPECT_EQ(ReadAll(out), old);
        if (commit)
            output->Commit();
        // Dropping the stream without Commit discards the temporary file and leaves the old output
        // in place.
        output.reset();
        EXPECT_EQ(ReadAll(out), commit ? fresh : old);
        input.reset();
        ExpectInputIntactAndNoTemporaries();
    }
}

TEST_F(WinFilesTest, WithoutReplaceAFileThatAppearedMeanwhileIsKept)
{
    auto input = TWinFile::OpenRead(in);
    auto output = TWinFile::Create(out, *input, false);
    output->Write(original.data(), 10);
    WriteAll(out, {9});
    // Only the start is compared: rfind with position 0 matches nowhere else. Had nothing been
    // raised, the empty text would give npos and fail.
    EXPECT_EQ(Failure([&] { output->Commit(); }).rfind(out + ": ", 0), 0u);
    output.reset();
    EXPECT_EQ(ReadAll(out), Bytes{9});
    input.reset();
    ExpectInputIntactAndNoTemporaries();
}

TEST_F(WinFilesTest, RefusalsNameTheFileAndTheSystemsReason)
{
    auto input = TWinFile::OpenRead(in);
    fs::create_directory(path_ / "folder");
    const std::string missingFolder = dir + "\\missing\\out";
    const std::string missingFile = dir + "\\missing file";
    // Windows tells a missing folder from a missing file in an existing folder, hence two
    // different reasons in these checks.
    EXPECT_EQ(Failure([&] { TWinFile::Create(missingFolder, *input, true); }),
              missingFolder + ": " + Reason(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Failure([&] { TWinFile::OpenRead(missingFile); }), missingFile + ": " + Reason(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Failure([&] { TWinFile::OpenRead(dir + "\\folder"); }), dir + "\\folder: is a folder");
    EXPECT_EQ(Failure([&] { TWinFile::Create(dir + "\\folder", *input, true); }), dir + "\\folder: is a folder");
    // The byte 0xff occurs in no UTF-8 text, so the conversion must fail, yet the message repeats
    // the name byte for byte.
    const std::string notUtf8 = dir + "\\\xff";
    EXPECT_EQ(Failure([&] { TWinFile::OpenRead(notUtf8); }), notUtf8 + ": not valid UTF-8");
    input.reset();
    ExpectInputIntactAndNoTemporaries();
}

TEST_F(WinFilesTest, ExistsAndDevices)
{
    TWinFileSystem files;
    EXPECT_TRUE(files.Exists(in));
    EXPECT_TRUE(files.Exists(dir));
    EXPECT_FALSE(files.Exists(out));
    // A missing parent folder counts as absence and raises nothing.
    EXPECT_FALSE(files.Exists(dir + "\\missing\\out"));
    // NUL is written directly: no temporary file, nothing to move.
    auto input = TWinFile::OpenRead(in);
    auto sink = TWinFile::Create("NUL", *input, true);
    EXPECT_FALSE(sink->IsRegular());
    EXPECT_EQ(sink->Write(original.data(), 100), 100u);
    EXPECT_TRUE(sink->TemporaryName().empty());
    sink->Commit();
}

} // namespace
