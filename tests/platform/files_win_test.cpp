// The Windows file streams, over real files, and the job running on them:
// wide and long names, second names of the input, held files, atomic output
// and symbolic links; run under Wine by the cross build.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cipher/registry.h"
#include "job/filejob.h"
#include "job/jobtest.h"
#include "platform/files_win.h"
#include "platform/walk.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using jobtest::Decrypted;
using jobtest::Encrypted;
using vlm::test::RandomBytes;
using vlm::test::RandomText;
using vlm::test::TempDir;

fs::path PathOf(const std::string& utf8) { return fs::path(WideFromUtf8(utf8, utf8)); }

Bytes ReadAll(const std::string& name)
{
    std::ifstream in(PathOf(name), std::ios::binary);
    EXPECT_TRUE(in) << name;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& name, const Bytes& data)
{
    std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out) << name;
}

// Names in `dir` that look like the streams' temporary files.
std::vector<std::string> Temporaries(const fs::path& dir)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::wstring name = entry.path().filename().wstring();
        if (name.size() > 1 && name[0] == L'.' && name.find(L".vellumor-") != std::wstring::npos)
            found.push_back(Utf8FromWide(name));
    }
    return found;
}

// The message of the EFileError `f` raises, or "" when it raises none.
template <typename F>
std::string Failure(F&& f)
{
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
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                     text, sizeof text, nullptr);
    std::string reason(text, n);
    while (!reason.empty() && std::string("\r\n .").find(reason.back()) != std::string::npos)
        reason.pop_back();
    EXPECT_FALSE(reason.empty()) << error;
    return reason;
}

class WinFilesTest : public ::testing::Test {
protected:
    WinFilesTest()
    {
        dir = Utf8FromWide(path_.wstring());
        in = dir + "\\in";
        out = dir + "\\out";
        WriteAll(in, original);
    }

    void ExpectInputIntactAndNoTemporaries()
    {
        EXPECT_EQ(ReadAll(in), original);
        EXPECT_TRUE(Temporaries(path_).empty());
    }

    TempDir temp;
    const fs::path& path_ = temp.path();
    std::string dir, in, out;
    const Bytes original = RandomText(100003, 1);
};

// One run of the job on the Windows file system: what it showed, each
// message with its detail after " / ".
std::vector<std::string> Job(TFileJobDirection direction, const std::string& from, const std::string& to,
                             TVLM_cipher& cipher)
{
    TWinFileSystem files;
    jobtest::FakePrompt prompt;
    prompt.answer = "pass phrase";
    jobtest::Source source;
    source.ciphers = {{0, &cipher}};
    source.in = from;
    source.out = to;
    jobtest::Messages messages;
    FileJob(direction, source, prompt, messages, files);
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < messages.shown.size(); ++i)
        shown.push_back(messages.shown[i].second + (messages.details[i].empty() ? "" : " / " + messages.details[i]));
    return shown;
}

std::vector<std::string> Encrypt(const std::string& from, const std::string& to)
{
    const auto cipher = CipherClasses().front()->Create();
    return Job(TFileJobDirection::Encrypt, from, to, *cipher);
}

TEST_F(WinFilesTest, JobRoundTripsEveryCipherThroughANonAsciiName)
{
    const std::string encrypted = dir + "\\Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac.bin";
    const std::string decrypted = dir + "\\zur\xc3\xbc\x63k.bin";
    for (const TVLM_cipherclass* cls : CipherClasses()) {
        SCOPED_TRACE(cls->QueryAlgorithm());
        const auto cipher = cls->Create();
        EXPECT_EQ(Job(TFileJobDirection::Encrypt, in, encrypted, *cipher), std::vector<std::string>{Encrypted});
        EXPECT_EQ(Job(TFileJobDirection::Decrypt, encrypted, decrypted, *cipher), std::vector<std::string>{Decrypted});
        const Bytes cipherText = ReadAll(encrypted);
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
    ASSERT_TRUE(::CreateHardLinkW(WideFromUtf8(out, "").c_str(), WideFromUtf8(in, "").c_str(), nullptr));
    EXPECT_EQ(Failure([&] { output->Commit(); }), out + ": is the input file");
    output.reset();
    input.reset();
    ExpectInputIntactAndNoTemporaries();
}

TEST_F(WinFilesTest, InputIsSharedWithNobody)
{
    auto input = TWinFile::OpenRead(in);
    HANDLE other =
        ::CreateFileW(WideFromUtf8(in, "").c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(Failure([&] { TWinFile::OpenRead(in); }), in + ": in use by another program");
    input.reset();
    EXPECT_NO_THROW(TWinFile::OpenRead(in));
}

// An input goes only as it was read: not with what was written to it
// after it was released.
TEST_F(WinFilesTest, RemovedInputIsTheFileAsItWasRead)
{
    std::optional<TFileId> id;
    std::optional<TFileState> state;
    {
        auto input = TWinFile::OpenRead(in);
        id = input->Id();
        state = input->State();
    }
    ASSERT_TRUE(id && state);
    std::ofstream(fs::u8path(in), std::ios::binary | std::ios::app) << "more";
    try {
        RemoveInput(in, *id, *state);
        ADD_FAILURE() << "removed";
    } catch (const ENameError& e) {
        EXPECT_STREQ(e.what(), "it changed after it was read");
    }
    EXPECT_TRUE(fs::exists(fs::u8path(in)));
    {
        auto input = TWinFile::OpenRead(in);
        id = input->Id();
        state = input->State();
    }
    RemoveInput(in, *id, *state);
    EXPECT_FALSE(fs::exists(fs::u8path(in)));
}

TEST_F(WinFilesTest, OutputHeldByAnotherProgramIsRefused)
{
    WriteAll(out, {1, 2, 3});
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

// A read-only output is refused before anything is asked, and by Create
// for one made read-only since; it keeps its bytes and its attribute.
TEST_F(WinFilesTest, ReadOnlyOutputIsRefusedUpFront)
{
    const Bytes old{1, 2, 3};
    WriteAll(out, old);
    const std::wstring wide = WideFromUtf8(out, "");
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Encrypt(in, out), std::vector<std::string>{"File I/O error! / " + out + ": is read-only"});
    auto input = TWinFile::OpenRead(in);
    EXPECT_EQ(Failure([&] { TWinFile::Create(out, *input, true); }), out + ": is read-only");
    EXPECT_EQ(ReadAll(out), old);
    EXPECT_TRUE(::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_READONLY);
    ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL); // for the folder's removal
    input.reset();
    ExpectInputIntactAndNoTemporaries();
}

TEST_F(WinFilesTest, OldOutputStaysWholeUntilCommit)
{
    const Bytes old = RandomBytes(5000, 2), fresh = RandomBytes(7000, 3);
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        WriteAll(out, old);
        auto input = TWinFile::OpenRead(in);
        auto output = TWinFile::Create(out, *input, true);
        EXPECT_EQ(output->Write(fresh.data(), std::uint32_t(fresh.size())), fresh.size());
        EXPECT_EQ(output->Size(), fresh.size());
        EXPECT_EQ(Temporaries(path_).size(), 1u);
        EXPECT_EQ(ReadAll(out), old);
        if (commit)
            output->Commit();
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
    EXPECT_EQ(Failure([&] { TWinFile::Create(missingFolder, *input, true); }),
              missingFolder + ": " + Reason(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Failure([&] { TWinFile::OpenRead(missingFile); }), missingFile + ": " + Reason(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Failure([&] { TWinFile::OpenRead(dir + "\\folder"); }), dir + "\\folder: is a folder");
    EXPECT_EQ(Failure([&] { TWinFile::Create(dir + "\\folder", *input, true); }), dir + "\\folder: is a folder");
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
    EXPECT_FALSE(files.Exists(dir + "\\missing\\out"));
    // NUL is written directly: no temporary file, nothing to move.
    auto input = TWinFile::OpenRead(in);
    auto sink = TWinFile::Create("NUL", *input, true);
    EXPECT_FALSE(sink->IsRegular());
    EXPECT_EQ(sink->Write(original.data(), 100), 100u);
    EXPECT_TRUE(sink->TemporaryName().empty());
    sink->Commit();
}

// Besides disk files, only NUL named as it is is an output: a pipe and the
// names Windows keeps for devices, with an extension too, are refused by
// CheckOutput and by Create, and nothing is made under them.
TEST_F(WinFilesTest, OnlyFilesAndNulAreOutputs)
{
    auto input = TWinFile::OpenRead(in);
    // One instance of the pipe for each of the two probes of it.
    const std::string pipe = "\\\\.\\pipe\\vellumor-test-" + std::to_string(::GetCurrentProcessId());
    HANDLE servers[2];
    for (HANDLE& server : servers) {
        server = ::CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 2, 4096, 4096, 0, nullptr);
        ASSERT_NE(server, INVALID_HANDLE_VALUE);
    }
    const struct {
        std::string name, refusal;
        bool pipe;
    } cases[] = {
        {"AUX.vlm", "the device AUX (a name Windows keeps for devices)", false},
        {dir + "\\aux", "the device AUX (a name Windows keeps for devices)", false},
        {dir + "\\Com1.txt", "the device COM1 (a name Windows keeps for devices)", false},
        {dir + "\\lpt\xC2\xB9 .vlm", "the device LPT\xC2\xB9 (a name Windows keeps for devices)", false},
        {dir + "\\nul.vlm", "the device NUL (a name Windows keeps for devices)", false},
        {"CON", "the device CON (a name Windows keeps for devices)", false},
        {pipe, "a pipe", true},
    };
    TWinFileSystem files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool create : {false, true}) {
            try {
                if (create)
                    files.Create(c.name, *input);
                else
                    files.CheckOutput(c.name, *input);
                ADD_FAILURE() << "not refused";
            } catch (const ENotAFile& e) {
                EXPECT_EQ(e.what(),
                          c.name + ": is " + c.refusal + ", not a file; an output goes only to a file or NUL");
                EXPECT_EQ(e.Pipe, c.pipe);
            }
        }
    }
    for (const char* nul : {"NUL", "nul", "\\\\.\\NUL"}) {
        SCOPED_TRACE(nul);
        EXPECT_NO_THROW(files.CheckOutput(nul, *input));
        auto sink = files.Create(nul, *input);
        EXPECT_EQ(sink->Write(original.data(), 100), 100u);
        sink->Commit();
    }
    for (HANDLE server : servers)
        ::CloseHandle(server);
    input.reset();
    ExpectInputIntactAndNoTemporaries();
    EXPECT_EQ(std::distance(fs::directory_iterator(path_), {}), 1) << "something made under a device name";
}

// Makes the current folder `folder` for a while.
class TCurrentFolder {
public:
    explicit TCurrentFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
    ~TCurrentFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

// The full name of the file `name` leads to, past every link; "" when it
// leads nowhere.
std::wstring FinalName(const std::string& name)
{
    HANDLE h = ::CreateFileW(WideFromUtf8(name, "").c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    wchar_t final[4096] = {};
    const DWORD n = ::GetFinalPathNameByHandleW(h, final, 4096, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(h);
    return std::wstring(final, n < 4096 ? n : 0);
}

// Removes the files and folders of a chain past MAX_PATH, which the
// fixture's removal does not reach on Windows.
struct TDeepRemover {
    std::wstring folder;             // the deepest, prefixed, with a closing backslash
    std::vector<std::wstring> files; // in it
    int depth = 0;
    ~TDeepRemover()
    {
        for (const std::wstring& file : files)
            ::DeleteFileW((folder + file).c_str());
        for (; depth > 0; --depth) {
            folder.pop_back();
            ::RemoveDirectoryW(folder.c_str());
            folder.erase(folder.find_last_of(L'\\') + 1);
        }
    }
};

TEST_F(WinFilesTest, NamesPastMaxPath)
{
    // Six folders of 60 characters: far past MAX_PATH from the root, and
    // past it relative to the current folder too. The output's own name is
    // near the limit of one component, which its temporary name must keep.
    const std::string leaf(250, 'o');
    std::string chain;
    TDeepRemover remover{L"\\\\?\\" + path_.wstring() + L"\\", {L"input", WideFromUtf8(leaf, "")}};
    for (char c = 'a'; c < 'g'; ++c) {
        chain += std::string(60, c) + "\\";
        ASSERT_TRUE(::CreateDirectoryW((remover.folder + WideFromUtf8(std::string(60, c), "")).c_str(), nullptr));
        remover.folder += WideFromUtf8(std::string(60, c) + "\\", "");
        ++remover.depth;
    }
    const TCurrentFolder here(path_);
    const std::string deep = dir + "\\" + chain;
    const std::string longIn = deep + "input"; // full
    const std::string longOut = chain + leaf;  // relative
    ASSERT_GT(longIn.size(), 400u);
    ASSERT_GT(longOut.size(), 300u);
    const auto readBack = [](const std::string& full) { return ReadAll("\\\\?\\" + full); };

    // Written and read back by the streams themselves.
    {
        auto source = TWinFile::OpenRead(in);
        auto copy = TWinFile::Create(longIn, *source, true);
        EXPECT_EQ(copy->TemporaryName().rfind(L"\\\\?\\", 0), 0u);
        EXPECT_EQ(copy->Write(original.data(), std::uint32_t(original.size())), original.size());
        copy->Commit();
        auto back = TWinFile::OpenRead(longIn);
        Bytes read(original.size() + 1);
        EXPECT_EQ(back->Read(read.data(), std::uint32_t(read.size())), original.size());
        read.resize(original.size());
        EXPECT_EQ(read, original);
    }

    // The job into a new output and over the one it made.
    Bytes first;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(Encrypt(longIn, longOut), std::vector<std::string>{Encrypted});
        const Bytes made = readBack(deep + leaf);
        EXPECT_EQ(made.size(), original.size());
        EXPECT_NE(made, original);
        if (run == 0)
            first = made;
        else
            EXPECT_EQ(made, first);
    }

    // Long second names of the input, full and relative, are refused.
    auto input = TWinFile::OpenRead(longIn);
    std::string upper = chain;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string aliases[] = {deep + ".\\input", chain + "INPUT", upper + "input",
                                   dir + "/" + chain + "x\\..\\input", "\\\\?\\" + longIn};
    for (const std::string& alias : aliases) {
        SCOPED_TRACE(alias);
        EXPECT_EQ(Failure([&] { TWinFile::Create(alias, *input, true); }), alias + ": is the input file");
    }
    input.reset();
    EXPECT_EQ(Encrypt(longIn, aliases[1]),
              std::vector<std::string>{"File I/O error! / " + aliases[1] + ": is the input file"});
    EXPECT_EQ(readBack(longIn), original);
    EXPECT_TRUE(Temporaries(L"\\\\?\\" + WideFromUtf8(deep, "")).empty());
}

// How a symbolic link was made: by Windows itself, or, under Wine, which
// answers CreateSymbolicLinkW without making one, as a link of the Unix
// file system below it (which Wine follows but does not show as a link).
enum class TLink { None, Windows, Unix };

bool Exists(const std::string& name)
{
    return ::GetFileAttributesW(WideFromUtf8(name, "").c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Under Wine, runs a Unix command on the Unix names of `names` and waits
// (Wine cannot wait for a Unix process) until `done` holds; false without
// Wine or when it does not come to hold.
bool RunUnix(const std::wstring& command, const std::vector<std::string>& names, const std::function<bool()>& done)
{
    using UnixName = char* (*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (!unixName)
        return false;
    std::wstring line = command;
    for (const std::string& name : names) {
        char* unix = unixName(WideFromUtf8(name, "").c_str());
        if (!unix)
            return false;
        line += L" \"" + WideFromUtf8(unix, "") + L"\"";
        ::HeapFree(::GetProcessHeap(), 0, unix);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    for (int i = 0; i < 500; ++i) {
        if (done())
            return true;
        ::Sleep(10);
    }
    return false;
}

// `link` leading to `target` (relative to the link's folder, which must be
// there: Wine sees a Unix link only while it leads somewhere).
TLink MakeLink(const std::string& link, const std::string& target)
{
    if (::CreateSymbolicLinkW(WideFromUtf8(link, "").c_str(), WideFromUtf8(target, "").c_str(),
                              SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        Exists(link))
        return TLink::Windows;
    std::string unixTarget = target;
    std::replace(unixTarget.begin(), unixTarget.end(), '\\', '/');
    const std::wstring command = L"/bin/ln -s \"" + WideFromUtf8(unixTarget, "") + L"\"";
    return RunUnix(command, {link}, [&] { return Exists(link); }) ? TLink::Unix : TLink::None;
}

// Removes a link while what it leads to is still there: a Unix link to
// nowhere is out of Wine's sight, and Wine's DeleteFileW removes the file a
// Unix link leads to, not the link.
struct TLinkRemover {
    std::string link;
    TLink made;
    ~TLinkRemover()
    {
        if (made == TLink::Unix)
            RunUnix(L"/bin/rm -f", {link}, [&] { return !Exists(link); });
        else if (made == TLink::Windows)
            ::DeleteFileW(WideFromUtf8(link, "").c_str());
    }
};

// A symbolic link as the output stays a link: the file it leads to is
// replaced, through a temporary file beside that file, or kept whole when
// the run fails.
TEST_F(WinFilesTest, SymbolicLinkOutputStaysALink)
{
    fs::create_directory(path_ / "elsewhere");
    const std::string target = dir + "\\elsewhere\\target";
    const Bytes old = RandomBytes(3000, 4);
    WriteAll(target, old);
    const TLink made = MakeLink(out, "elsewhere\\target");
    const TLinkRemover remover{out, made};
    if (made == TLink::None)
        GTEST_SKIP() << "no symbolic link can be made here: Windows refused (no right to make one) and no Wine below";
    ASSERT_EQ(FinalName(out), FinalName(target));

    {
        auto input = TWinFile::OpenRead(in);
        auto output = TWinFile::Create(out, *input, true);
        output->Write(original.data(), 100);
        EXPECT_EQ(Temporaries(path_ / "elsewhere").size(), 1u);
        EXPECT_TRUE(Temporaries(path_).empty());
    } // dropped without Commit
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(FinalName(out), FinalName(target));

    EXPECT_EQ(Encrypt(in, out), std::vector<std::string>{Encrypted});
    EXPECT_EQ(FinalName(out), FinalName(target)) << "the link was replaced";
    const Bytes result = ReadAll(target);
    EXPECT_EQ(result.size(), original.size());
    EXPECT_NE(result, original);
    EXPECT_TRUE(Temporaries(path_ / "elsewhere").empty());
    ExpectInputIntactAndNoTemporaries();
}

// A link to nowhere: the file is made where it leads, the link kept.
TEST_F(WinFilesTest, SymbolicLinkToNowhereLeadsTheOutput)
{
    fs::create_directory(path_ / "elsewhere");
    const std::string target = dir + "\\elsewhere\\target";
    WriteAll(target, {1});
    const TLink made = MakeLink(out, "elsewhere\\target");
    const TLinkRemover remover{out, made};
    if (made == TLink::None)
        GTEST_SKIP() << "no symbolic link can be made here: Windows refused (no right to make one) and no Wine below";
    if (made == TLink::Unix)
        GTEST_SKIP() << "Wine shows a Unix link to nowhere as nothing at all, so its own rename replaces it";
    ASSERT_TRUE(::DeleteFileW(WideFromUtf8(target, "").c_str()));
    EXPECT_EQ(Encrypt(in, out), std::vector<std::string>{Encrypted});
    EXPECT_EQ(FinalName(out), FinalName(target)) << "the link was replaced";
    EXPECT_EQ(ReadAll(target).size(), original.size());
    EXPECT_TRUE(Temporaries(path_ / "elsewhere").empty());
}

} // namespace
