// The file job on every platform: checks, prompt, message texts, the
// encrypted format, and the safety of the two files on every path, over the
// platform's own files and over streams that fail on demand.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "cipher/registry.h"
#include "cipher/secret.h"
#include "job/batch.h"
#include "job/cipherpass.h"
#include "job/filerun.h"
#include "job/jobtest.h"
#include "job/keycandidates.h"
#include "job/passthreads.h"
#include "job/plausibility.h"
#include "job/sizetext.h"
#include "platform/processors.h"
#include "support/freedmemory.h"

using namespace jobtest;

namespace {

// A copy would leave a second buffer to wipe; a move hands the one over.
static_assert(!std::is_copy_constructible_v<TSecret> && !std::is_copy_assignable_v<TSecret> &&
              std::is_nothrow_move_constructible_v<TSecret>);

TEST_F(FileJobTest, MissingOrEqualNamesWarnBeforeAnything)
{
    const std::pair<std::string, std::string> cases[] = {{"", "out"}, {"in", ""}, {"", ""}, {"same", "same"}};
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in + "|" + out);
        source.in = in;
        source.out = out;
        prompt.calls = 0;
        EXPECT_EQ(Run(), Only(TMessageKind::Warning, NamesWarning));
        EXPECT_EQ(prompt.calls, 0);
    }
    // An exact byte comparison: a differing letter case passes (and where
    // names ignore case, the file system then knows the input).
    WriteFile(dir / "a", {1});
    source.in = dir / "a";
    source.out = dir / "A";
    prompt.answer.reset();
    const Shown shown = Run();
#ifdef _WIN32
    EXPECT_EQ(shown, Only(TMessageKind::Error, IoError));
#else
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(prompt.calls, 1);
#endif
}

TEST_F(FileJobTest, CancelLeavesEverythingUntouched)
{
    WriteFile(source.in, {1, 2, 3});
    WriteFile(source.out, {9, 9});
    prompt.answer.reset();
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(ReadFile(source.out), (Bytes{9, 9}));
    EXPECT_FALSE(cipher64.IsKeyed());
}

TEST_F(FileJobTest, EmptyInputGivesEmptyOutput)
{
    WriteFile(source.out, {9, 9, 9});
    EXPECT_TRUE(EncryptedBy({}, "x").empty());
}

TEST_F(FileJobTest, FiveBytesAreXoredWithTheEncryptedIv)
{
    const Bytes plain{'h', 'e', 'l', 'l', 'o'};
    Cipher64 e;
    e.Setup(Key64("five").data(), 64);
    Bytes block(8, 0);
    e.EncryptBlock(block.data(), block.data()); // the iv
    e.EncryptBlock(block.data(), block.data()); // E(iv)
    Bytes expected(5);
    for (int i = 0; i < 5; ++i)
        expected[i] = plain[i] ^ block[i];
    EXPECT_EQ(EncryptedBy(plain, "five"), expected);
}

TEST_F(FileJobTest, MatchesOneCbcPassAndRoundTrips)
{
    struct Cipher {
        int index;
        TVLM_blockcipher* oracle;
        std::size_t keyBytes;
    };
    Cipher64 oracle64;
    Cipher128 oracle128;
    const Cipher cases[] = {{0, &oracle64, 8}, {1, &oracle128, 16}};
    for (const auto& c : cases) {
        for (std::size_t size : {1u, 8u, 15u, 16u, 8191u, 8192u, 8193u, 20000u}) {
            SCOPED_TRACE(std::to_string(c.index) + ":" + std::to_string(size));
            source.index = c.index;
            const Bytes plain = RandomText(size, static_cast<std::uint32_t>(size));
            Bytes key = Md5("round trip");
            key.resize(c.keyBytes);

            const Bytes cipherText = EncryptedBy(plain, "round trip");
            EXPECT_EQ(cipherText, Oracle(*c.oracle, key, plain, true));

            WriteFile(source.in, cipherText);
            EXPECT_EQ(Run(TFileJobDirection::Decrypt), Only(TMessageKind::Information, Decrypted));
            EXPECT_EQ(ReadFile(source.out), plain);
        }
    }
}

TEST_F(FileJobTest, DeterministicAndSensitiveFromTheFirstBlock)
{
    const Bytes plain = RandomBytes(100, 7);
    const Bytes first = EncryptedBy(plain, "secret");
    EXPECT_EQ(EncryptedBy(plain, "secret"), first);

    const Bytes otherPass = EncryptedBy(plain, "secreT");
    source.index = 1;
    const Bytes otherAlg = EncryptedBy(plain, "secret");
    for (const Bytes* other : {&otherPass, &otherAlg}) {
        ASSERT_EQ(other->size(), first.size());
        EXPECT_NE(Bytes(other->begin(), other->begin() + 8), Bytes(first.begin(), first.begin() + 8));
    }
}

// Decrypting takes an empty pass phrase, for files made elsewhere with one.
TEST_F(FileJobTest, EmptyPassphraseKeysFromMd5OfNothing)
{
    // RFC 1321: MD5("") = d41d8cd98f00b204e9800998ecf8427e.
    const Bytes plain = RandomText(40, 3);
    Cipher64 oracle;
    WriteFile(source.in, Oracle(oracle, FromHex("d41d8cd98f00b204"), plain, true));
    prompt.answer = "";
    EXPECT_EQ(Run(TFileJobDirection::Decrypt).front().second, Decrypted);
    EXPECT_EQ(ReadFile(source.out), plain);
}

// What a wrong pass phrase gives looks like noise: nothing is written, and
// nothing said to have succeeded, unless the user keeps it.
TEST_F(FileJobTest, NoiseIsWrittenOnlyWhenTheUserKeepsIt)
{
    const Bytes plain = RandomText(64, 5);
    const Bytes sealed = EncryptedBy(plain, "right");
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        WriteFile(source.in, sealed);
        std::filesystem::remove(source.out);
        prompt.answer = "wrong";
        Messages messages;
        messages.reply = keep;
        FileJob(TFileJobDirection::Decrypt, source, prompt, messages, files);
        EXPECT_EQ(messages.asked, std::vector<std::string>{NoiseKeepQuestion});
        EXPECT_EQ(messages.askedKinds, std::vector<TQuestionKind>{TQuestionKind::Warning});
        EXPECT_EQ(messages.shown, Shown{});
        ASSERT_EQ(std::filesystem::exists(source.out), keep);
        if (keep) {
            EXPECT_EQ(ReadFile(source.out).size(), plain.size());
            EXPECT_NE(ReadFile(source.out), plain);
        }
        EXPECT_FALSE(cipher64.IsKeyed());
    }
    // An output already there stays as it was after a No.
    WriteFile(source.out, Bytes{'o', 'l', 'd'});
    Messages messages;
    messages.replies = {true, false}; // replace it; keep the noise
    FileJob(TFileJobDirection::Decrypt, source, prompt, messages, files);
    EXPECT_EQ(messages.asked.size(), 2u);
    EXPECT_EQ(ReadFile(source.out), (Bytes{'o', 'l', 'd'}));
}

// The one other algorithm, or character set of the pass phrase, that gives
// data is offered, and taken on Yes: a file made as the command-line tool
// makes it with an algorithm the window does not list, and one keyed from
// the bytes of "pässwörd" on the other system (Windows-1252 on Windows, UTF-8
// elsewhere), typed in the window in its own.
TEST_F(FileJobTest, DataFromAnotherCandidateIsOfferedAndTakenOnYes)
{
    const std::unique_ptr<TVLM_cipher> ice = FindCipherClass("ice")->Create();
    const std::unique_ptr<TVLM_cipher> rijndael = FindCipherClass("rijndael")->Create();
    const std::string typed = "p\xc3\xa4ssw\xc3\xb6rd";
#ifdef _WIN32
    const std::string elsewhere = typed, elsewhereName = "UTF-8";
#else
    const std::string elsewhere = "p\xe4ssw\xf6rd", elsewhereName = "Windows-1252";
#endif
    const struct {
        const char* name;
        TVLM_cipher* encryptWith;
        std::string keyBytes;
        std::string offer;
    } cases[] = {
        {"algorithm", rijndael.get(), "pass phrase", "This file opens with Rijndael."},
        {"character set", ice.get(), elsewhere,
         "This file opens with ICE and the pass phrase's " + elsewhereName + " bytes."},
    };
    const Bytes plain = RandomText(300, 71);
    const std::string plainName = dir / "plain";
    WriteFile(plainName, plain);
    source.ciphers = {{0, ice.get()}};
    for (const auto& c : cases) {
        TFileRun(files, plainName, source.in, true)
            .Run(TFileJobDirection::Encrypt, *c.encryptWith, TPassphraseKey(c.keyBytes));
        prompt.answer = c.name == std::string("algorithm") ? c.keyBytes : typed;
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (yes ? " yes" : " no"));
            std::filesystem::remove(source.out);
            Messages messages;
            messages.reply = yes;
            FileJob(TFileJobDirection::Decrypt, source, prompt, messages, files);
            EXPECT_EQ(messages.asked, std::vector<std::string>{c.offer + "\rDo you want to decrypt it this way?"});
            EXPECT_EQ(messages.shown, yes ? Only(TMessageKind::Information, Decrypted) : Shown{});
            ASSERT_EQ(std::filesystem::exists(source.out), yes);
            if (yes) {
                EXPECT_EQ(ReadFile(source.out), plain);
            }
        }
    }
}

TEST_F(FileJobTest, OutputNamingTheInputIsRefusedAndTheInputKept)
{
    const Bytes plain = RandomBytes(100, 11);
    WriteFile(source.in, plain);
    std::filesystem::create_directory(dir / "d");
    std::filesystem::create_hard_link(source.in, dir / "hard");
#ifdef _WIN32
    const std::string aliases[] = {dir / "hard", dir / "./in", dir / "d/../in", dir / "IN"};
#else
    std::filesystem::create_symlink(source.in, dir / "soft");
    const std::string aliases[] = {dir / "hard", dir / "soft", dir / "./in", dir / "d/../in",
                                   dir.path().string() + "//in"};
#endif
    for (const auto& alias : aliases) {
        SCOPED_TRACE(alias);
        source.out = alias;
        EXPECT_EQ(Run(), Only(TMessageKind::Error, IoError));
        EXPECT_EQ(ReadFile(source.in), plain);
    }
}

TEST_F(FileJobTest, BadInputFailsWithoutTouchingTheOutput)
{
    WriteFile(source.out, {9, 9});
    std::filesystem::create_directory(dir / "dir");
    std::vector<std::string> names{"missing", "dir"};
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    names.push_back("fifo");
#endif
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        source.in = dir / name;
        EXPECT_EQ(Run(), Only(TMessageKind::Error, IoError));
        EXPECT_EQ(ReadFile(source.out), (Bytes{9, 9}));
    }
    source.out = dir / "new";
    EXPECT_EQ(Run(), Only(TMessageKind::Error, IoError));
    EXPECT_FALSE(std::filesystem::exists(source.out));
}

TEST_F(FileJobTest, UnwritableOutputFailsAndReleasesTheInput)
{
    const Bytes plain = RandomBytes(30, 13);
    WriteFile(source.in, plain);
    std::filesystem::create_directory(dir / "dir");
    for (const std::string& out : {source.in + "/x", dir / "dir", dir / "no/such/dir/out"}) {
        SCOPED_TRACE(out);
        source.out = out;
        EXPECT_EQ(Run(), Only(TMessageKind::Error, IoError));
        EXPECT_EQ(ReadFile(source.in), plain);
    }
    // Nothing stays held: a new run on the same input goes through.
    source.out = dir / "out";
    EXPECT_EQ(Run(), Only(TMessageKind::Information, Encrypted));
}

TEST_F(FileJobTest, EntryWithoutCipherFailsWithoutCreatingTheOutput)
{
    WriteFile(source.in, {1, 2, 3});
    for (int index : {2, 3, 5, -1, 6}) {
        SCOPED_TRACE(index);
        source.index = index;
        EXPECT_EQ(Run(), Only(TMessageKind::Error, IoError));
        EXPECT_FALSE(std::filesystem::exists(source.out));
    }
}

TEST_F(FileJobTest, LateEntryRunsWithItsOwnCipher)
{
    Cipher128 late, oracle;
    source.ciphers[4] = &late;
    source.index = 4;
    const Bytes plain = RandomBytes(50, 23);
    EXPECT_EQ(EncryptedBy(plain, "late"), Oracle(oracle, Md5("late"), plain, true));
}

TEST_F(FileJobTest, ShortReadShortWriteAndFailingCloseAreErrors)
{
    struct Case {
        const char* name;
        std::uint64_t claimedSize;
        bool shortWrite, failInClose, failOutClose;
    } cases[] = {
        {"sound", 100, false, false, false},
        {"read short of the size", 101, false, false, false},
        {"short write", 100, true, false, false},
        {"output close fails", 100, false, false, true},
        {"input close fails", 100, false, true, false},
        {"input larger than its size", 99, false, false, false}, // grown since it was opened
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultyFiles faulty;
        faulty.in.data = RandomBytes(100, 29);
        faulty.in.claimedSize = c.claimedSize;
        faulty.in.failClose = c.failInClose;
        faulty.out.shortWrite = c.shortWrite;
        faulty.out.failClose = c.failOutClose;
        Messages messages;
        FileJob(TFileJobDirection::Encrypt, source, prompt, messages, faulty);
        const bool sound = std::string(c.name) == "sound";
        EXPECT_EQ(messages.shown,
                  Only(sound ? TMessageKind::Information : TMessageKind::Error, sound ? Encrypted : IoError));
        EXPECT_FALSE(cipher64.IsKeyed());
    }
}

// The fixed error text gains which file failed and why; what raised no
// message, or nothing at all, adds nothing.
TEST_F(FileJobTest, IoErrorDetailNamesTheFileAndTheReason)
{
    WriteFile(source.in, RandomBytes(100, 43));
    std::filesystem::create_directory(dir / "dir");
    const std::string in = source.in, out = source.out;
    // What needs no pass phrase is refused before it is asked for.
    const struct {
        std::string in, out;
        int index;
        std::string detail;
        bool beforeAsking;
    } real[] = {
        {in, dir / "./in", 0, dir / "./in: is the input file", true},
        {in, out, 5, "", false},
#ifdef _WIN32
        {dir / "dir", out, 0, dir / "dir: is a folder", true},
        {in, dir / "dir", 0, dir / "dir: is a folder", true},
        {in, dir / "no\\out", 0, dir / "no\\out: the folder " + dir / "no does not exist", true},
#else // the system's own texts
        {dir / "missing", out, 0, dir / "missing: No such file or directory", true},
        {dir / "dir", out, 0, dir / "dir: Is a directory", true},
        {in, dir / "dir", 0, dir / "dir: Is a directory", true},
        {in, dir / "no/out", 0, dir / "no/out: the folder " + dir / "no does not exist", true},
        {in, "/dev/full", 0, "/dev/full: No space left on device", false},
        {in, dir / "fifo", 0,
         dir / "fifo: is a named pipe (FIFO), not a file; an output goes only to a file, a terminal or /dev/null",
         true},
#endif
    };
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
#endif
    for (const auto& c : real) {
        SCOPED_TRACE(c.in + " -> " + c.out);
        source.in = c.in;
        source.out = c.out;
        source.index = c.index;
        prompt.calls = 0;
        Messages messages;
        FileJob(TFileJobDirection::Encrypt, source, prompt, messages, files);
        EXPECT_EQ(messages.shown, Only(TMessageKind::Error, IoError));
        EXPECT_EQ(messages.details, std::vector<std::string>{c.detail});
        EXPECT_EQ(prompt.calls == 0 && messages.asked.empty(), c.beforeAsking);
    }

    source.in = in;
    source.out = out;
    source.index = 0;
    const struct {
        const char* name;
        std::uint64_t claimedSize;
        bool shortWrite;
        std::function<void()> beforeWrite;
        std::string detail;
    } faults[] = {
        {"short read", 101, false, nullptr, in + ": ended after 100 of 101 bytes"},
        {"short write", 100, true, nullptr, out + ": wrote 99 of 100 bytes"},
        {"not a std::exception", 100, false, [] { throw 42; }, ""},
    };
    for (const auto& c : faults) {
        SCOPED_TRACE(c.name);
        FaultyFiles faulty;
        faulty.in.data = RandomBytes(100, 47);
        faulty.in.claimedSize = c.claimedSize;
        faulty.out.shortWrite = c.shortWrite;
        faulty.out.beforeWrite = c.beforeWrite;
        Messages messages;
        FileJob(TFileJobDirection::Encrypt, source, prompt, messages, faulty);
        EXPECT_EQ(messages.shown, Only(TMessageKind::Error, IoError));
        EXPECT_EQ(messages.details, std::vector<std::string>{c.detail});
    }
}

// An output in place whose folder may not be on the disk yet is no I/O
// error: the message says it is done, and what is not sure yet.
TEST_F(FileJobTest, OutputNotOnTheDiskYetIsAWarning)
{
    FaultyFiles faulty;
    faulty.in.data = RandomBytes(100, 48);
    faulty.in.claimedSize = 100;
    faulty.out.notDurable = true;
    for (const auto direction : {TFileJobDirection::Encrypt, TFileJobDirection::Decrypt}) {
        Messages messages;
        FileJob(direction, source, prompt, messages, faulty);
        EXPECT_EQ(messages.shown,
                  Only(TMessageKind::Warning, direction == TFileJobDirection::Encrypt
                                                  ? "File encrypted, but it may not be on the disk yet."
                                                  : "File decrypted, but it may not be on the disk yet."));
        EXPECT_EQ(messages.details, std::vector<std::string>{source.out + ": in place, not on the disk"});
    }
}

TEST(SizeText, ShortRunsAreToldInUnitsExactWhereRoundingHidesTheGap)
{
    const struct {
        std::uint64_t part, whole;
        const char* text;
    } cases[] = {
        {100, 101, "100 of 101 bytes"},
        {0, 1023, "0 of 1023 bytes"},
        {100, 2048, "100 bytes of 2.0 KiB"},
        {226492416, 2147483648, "216.0 MiB of 2.0 GiB"},
        {2147483647, 2147483648, "2.0 GiB of 2.0 GiB (2147483647 of 2147483648 bytes)"},
        {1048575, 1048576, "1.0 MiB of 1.0 MiB (1048575 of 1048576 bytes)"},
        {5ull << 40, 6ull << 40, "5.0 TiB of 6.0 TiB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PartOfWholeText(c.part, c.whole), c.text) << c.part << " " << c.whole;
}

// The failure comes mid-stream, with the cipher keyed, so the check after
// it shows the wipe on the failure path.
TEST_F(FileJobTest, CipherIsWipedAfterSuccessAndFailure)
{
    const auto expectWiped = [this] {
        EXPECT_FALSE(cipher64.IsKeyed());
        const Cipher64 fresh;
        EXPECT_EQ(cipher64.KeySchedule(), fresh.KeySchedule());
        EXPECT_EQ(cipher64.InitVectorBytes(), fresh.InitVectorBytes());
        EXPECT_EQ(cipher64.ChainVectorBytes(), fresh.ChainVectorBytes());
    };
    EncryptedBy(RandomBytes(100, 37), "p");
    expectWiped();

    FaultyFiles faulty;
    faulty.in.data = RandomBytes(3 * PassChunkSize, 41);
    faulty.in.claimedSize = faulty.in.data.size();
    int writes = 0;
    bool keyedAtFailure = false;
    faulty.out.beforeWrite = [&] {
        if (++writes < 2)
            return;
        keyedAtFailure = cipher64.IsKeyed() && cipher64.KeySchedule() != Cipher64().KeySchedule();
        throw std::runtime_error("disk failed");
    };
    Messages messages;
    FileJob(TFileJobDirection::Encrypt, source, prompt, messages, faulty);
    EXPECT_EQ(messages.shown, Only(TMessageKind::Error, IoError));
    EXPECT_EQ(writes, 2);
    EXPECT_TRUE(keyedAtFailure);
    expectWiped();
}

// While the run writes, OUTPUT is the old file and the new data goes to a
// private temporary file beside it; the rename at the end swaps them.
TEST_F(AtomicOutputTest, OldOutputStaysWholeUntilTheNewIsComplete)
{
    WriteFile(source.in, plain);
    WriteFile(source.out, old);
    HookedFiles fs;
    std::vector<std::string> seen;
    bool oldKept = true;
    fs.beforeWrite = [&] {
        oldKept = oldKept && ReadFile(source.out) == old;
        seen = Temporaries(dir.path());
    };
    EXPECT_EQ(RunWith(fs), Only(TMessageKind::Information, Encrypted));
    EXPECT_TRUE(oldKept);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind(".out.vellumor-", 0), 0u) << seen[0];
    EXPECT_EQ(seen[0].size(), std::string(".out.vellumor-XXXXXX").size()) << seen[0];
    EXPECT_EQ(ReadFile(source.out).size(), plain.size());
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

// A failure part way (a disk error, a cancel by exception) leaves OUTPUT
// exactly as it was, or absent when there was none, and no temporary file.
TEST_F(AtomicOutputTest, FailureLeavesTheOldOutputAndNoTemporary)
{
    WriteFile(source.in, plain);
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed);
        std::filesystem::remove(source.out);
        if (existed)
            WriteFile(source.out, old);
        HookedFiles fs;
        fs.failAtWrite = 2;
        EXPECT_EQ(RunWith(fs), Only(TMessageKind::Error, IoError));
        EXPECT_EQ(std::filesystem::exists(source.out), existed);
        if (existed) {
            EXPECT_EQ(ReadFile(source.out), old);
        }
        EXPECT_TRUE(Temporaries(dir.path()).empty());
        EXPECT_EQ(ReadFile(source.in), plain);
    }
#ifndef _WIN32
    // An input longer than its size: the error comes after the last write.
    WriteFile(source.out, old);
    source.in = "/proc/version"; // size 0, yet bytes to read
    EXPECT_EQ(Run(), Only(TMessageKind::Error, IoError));
    EXPECT_EQ(ReadFile(source.out), old);
    EXPECT_TRUE(Temporaries(dir.path()).empty());
#endif
}

// Without replaceExisting, a file that appears under OUTPUT during the run
// is not replaced at the end.
TEST_F(AtomicOutputTest, NoReplaceRefusesAFileThatAppearedMeanwhile)
{
    WriteFile(source.in, plain);
    HookedFiles fs(false);
    fs.beforeWrite = [&] {
        if (fs.writes == 1)
            WriteFile(source.out, old);
    };
    EXPECT_EQ(RunWith(fs), Only(TMessageKind::Error, IoError));
    EXPECT_EQ(ReadFile(source.out), old);
    EXPECT_TRUE(Temporaries(dir.path()).empty());
    // And one that was there from the start is refused before the run.
    HookedFiles again(false);
    EXPECT_EQ(RunWith(again), Only(TMessageKind::Error, IoError));
    EXPECT_EQ(again.writes, 0);
    EXPECT_EQ(ReadFile(source.out), old);
}

// The same-file check runs again just before the rename: OUTPUT turned
// into the input under another name meanwhile is not replaced.
TEST_F(AtomicOutputTest, OutputThatBecameTheInputIsNotReplaced)
{
    WriteFile(source.in, plain);
#ifndef _WIN32 // Windows holds an old output to the end: no other file can take its name meanwhile
    WriteFile(source.out, old);
#endif
    HookedFiles fs;
    fs.beforeWrite = [&] {
        if (fs.writes != 1)
            return;
        std::filesystem::remove(source.out);
        std::filesystem::create_hard_link(source.in, source.out);
    };
    EXPECT_EQ(RunWith(fs), Only(TMessageKind::Error, IoError));
    EXPECT_EQ(ReadFile(source.in), plain);
    EXPECT_TRUE(std::filesystem::equivalent(source.in, source.out));
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

// The input's size is taken when it is opened, before the output is
// created: creating it through an alias the device check cannot see (which
// empties the input) must not yield an empty success.
TEST_F(FileJobTest, InputSizeIsTakenBeforeTheOutputIsCreated)
{
    struct AliasFiles final : IFileSystem {
        FaultyFile in, out;
        FaultyFile* opened = nullptr;
        std::unique_ptr<IFileStream> OpenRead(const std::string&) override
        {
            auto f = std::make_unique<FaultyFile>(in);
            opened = f.get();
            return f;
        }
        std::unique_ptr<IOutputFile> Create(const std::string&, const IFileStream&) override
        {
            opened->data.clear(); // the output is the input, truncated
            opened->claimedSize = 0;
            return std::make_unique<FaultyFile>(out);
        }
        void CheckOutput(const std::string&, const IFileStream&) override {}
        bool Exists(const std::string&, bool) override { return false; }
    } alias;
    alias.in.data = RandomBytes(100, 47);
    alias.in.claimedSize = 100;
    Messages messages;
    FileJob(TFileJobDirection::Encrypt, source, prompt, messages, alias);
    EXPECT_EQ(messages.shown, Only(TMessageKind::Error, IoError));
}

// Memory that runs out where the input is opened or the output created
// shows as such, not as the bare "std::bad_alloc".
TEST_F(FileJobTest, MemoryRunningOutIsSaid)
{
    struct ShortOfMemory final : IFileSystem {
        bool opening = true; // else creating
        FaultyFile in;
        std::unique_ptr<IFileStream> OpenRead(const std::string&) override
        {
            if (opening)
                throw std::bad_alloc();
            return std::make_unique<FaultyFile>(in);
        }
        std::unique_ptr<IOutputFile> Create(const std::string&, const IFileStream&) override { throw std::bad_alloc(); }
        void CheckOutput(const std::string&, const IFileStream&) override {}
        bool Exists(const std::string&, bool) override { return false; }
    } shortFiles;
    shortFiles.in.data = RandomBytes(100, 48);
    shortFiles.in.claimedSize = 100;
    for (const bool opening : {true, false}) {
        shortFiles.opening = opening;
        const TFileJobDirection direction = opening ? TFileJobDirection::Encrypt : TFileJobDirection::Decrypt;
        Messages messages;
        FileJob(direction, source, prompt, messages, shortFiles);
        EXPECT_EQ(messages.shown, Only(TMessageKind::Error, IoError));
        EXPECT_EQ(messages.details,
                  std::vector<std::string>{opening ? "not enough memory to encrypt" : "not enough memory to decrypt"});
    }
}

// Answers in turn from a list (none: Cancel) and watches where each answer
// went, to see it wiped and freed by the time the job goes on.
struct ScriptedPrompt final : IPassphrasePrompt {
    ScriptedPrompt() { vlm::test::UnwatchBlocks(); }
    ~ScriptedPrompt() { vlm::test::UnwatchBlocks(); }
    std::vector<std::optional<std::string>> answers;
    std::vector<TPassphraseRequest> requests;
    int given = 0;
    bool Prompt(TSecret& passphrase, TPassphraseRequest request) override
    {
        const auto& answer = answers.at(requests.size());
        requests.push_back(request);
        if (!answer)
            return false;
        passphrase = TSecret(*answer);
        vlm::test::WatchBlock(passphrase.data());
        ++given;
        return true;
    }
    static bool AllWiped() { return vlm::test::WatchedBlocksFreedWiped(); }
};

// Encrypting asks a second time and writes nothing unless both agree;
// decrypting asks once. Cancel at either asking ends the run quietly.
TEST_F(FileJobTest, EncryptConfirmsThePassphrase)
{
    using R = TPassphraseRequest;
    const auto Enc = TFileJobDirection::Encrypt;
    const struct {
        const char* name;
        TFileJobDirection direction;
        std::vector<std::optional<std::string>> answers;
        std::vector<R> requests;
        Shown shown;
    } cases[] = {
        {"typed alike", Enc, {"pw", "pw"}, {R::Enter, R::Confirm}, Only(TMessageKind::Information, Encrypted)},
        {"typed apart", Enc, {"pw", "pW"}, {R::Enter, R::Confirm}, Only(TMessageKind::Warning, Mismatch)},
        {"longer second", Enc, {"pw", "pw "}, {R::Enter, R::Confirm}, Only(TMessageKind::Warning, Mismatch)},
        {"confirmation cancelled", Enc, {"pw", std::nullopt}, {R::Enter, R::Confirm}, {}},
        {"first cancelled", Enc, {std::nullopt}, {R::Enter}, {}},
        // Refused at once, before the confirmation: its key is public.
        {"empty", Enc, {""}, {R::Enter}, Only(TMessageKind::Warning, EmptyRefused)},
        {"decrypt empty", TFileJobDirection::Decrypt, {""}, {R::Enter}, Only(TMessageKind::Information, Decrypted)},
        {"decrypt", TFileJobDirection::Decrypt, {"pw"}, {R::Enter}, Only(TMessageKind::Information, Decrypted)},
    };
    // Too short to be judged: decrypting it asks nothing more.
    WriteFile(source.in, RandomBytes(PlausibilityMinimumSize - 1, 61));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(source.out);
        ScriptedPrompt scripted;
        scripted.answers = c.answers;
        Messages messages;
        bool wipedAtMessage = false;
        messages.onShow = [&] { wipedAtMessage = scripted.AllWiped(); };
        FileJob(c.direction, source, scripted, messages, files);
        EXPECT_EQ(scripted.requests, c.requests);
        EXPECT_EQ(messages.shown, c.shown);
        EXPECT_EQ(std::filesystem::exists(source.out),
                  c.shown.size() == 1 && c.shown[0].first == TMessageKind::Information);
        if (!c.shown.empty()) {
            EXPECT_TRUE(wipedAtMessage);
        }
        EXPECT_FALSE(cipher64.IsKeyed());
    }
}

// Both copies of the pass phrase are wiped and freed once its key is
// taken, before any output.
TEST_F(FileJobTest, PassphraseIsWipedBeforeTheFirstWrite)
{
    ScriptedPrompt scripted;
#ifdef _WIN32
    // The prompt gives UTF-8 there, which the job turns into the code page's
    // bytes: "§" is Marker in windows-1252. The watched blocks hold the UTF-8,
    // which is no Marker run, so there this checks that they are freed only.
    std::string secret;
    for (int i = 0; i < 24; ++i)
        secret += "\xc2\xa7";
#else
    const std::string secret(24, static_cast<char>(vlm::test::Marker));
#endif
    scripted.answers = {secret, secret};
    FaultyFiles faulty;
    faulty.in.data = RandomBytes(100, 53);
    faulty.in.claimedSize = 100;
    int writes = 0;
    bool wiped = false;
    faulty.out.beforeWrite = [&] {
        if (writes++ == 0)
            wiped = scripted.given == 2 && scripted.AllWiped();
    };
    Messages messages;
    FileJob(TFileJobDirection::Encrypt, source, scripted, messages, faulty);
    EXPECT_EQ(messages.shown, Only(TMessageKind::Information, Encrypted));
    EXPECT_GT(writes, 0);
    EXPECT_TRUE(wiped);
}

// An output that is already there is replaced only on Yes, asked before the
// pass phrase; where it leads is judged as Create judges it.
TEST_F(FileJobTest, ExistingOutputIsReplacedOnlyWhenTheUserAgrees)
{
    const Bytes plain = RandomBytes(30, 67);
    const Bytes old{7, 7};
    WriteFile(source.in, plain);
    std::filesystem::create_directory(dir / "elsewhere");
    const std::string Question = "already exists.\rDo you want to replace it?";
    const struct {
        const char* name;
        std::function<void()> setUp;
        bool reply, asked;
        Shown shown;
    } cases[] = {
        {"absent", [] {}, false, false, Only(TMessageKind::Information, Encrypted)},
        {"declined", [&] { WriteFile(source.out, old); }, false, true, {}},
        {"accepted", [&] { WriteFile(source.out, old); }, true, true, Only(TMessageKind::Information, Encrypted)},
#ifndef _WIN32 // links made here through the POSIX calls
        {"link to a file",
         [&] {
             WriteFile(dir / "elsewhere/t", old);
             std::filesystem::create_symlink("elsewhere/t", source.out);
         },
         false,
         true,
         {}},
        {"link to nowhere", [&] { std::filesystem::create_symlink("elsewhere/none", source.out); }, false, false,
         Only(TMessageKind::Information, Encrypted)},
        {"link loop", [&] { std::filesystem::create_symlink("out", source.out); }, true, false,
         Only(TMessageKind::Error, IoError)},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(source.out);
        std::filesystem::remove(dir / "elsewhere/t");
        std::filesystem::remove(dir / "elsewhere/none");
        c.setUp();
        prompt.calls = 0;
        Messages messages;
        messages.reply = c.reply;
        FileJob(TFileJobDirection::Encrypt, source, prompt, messages, files);
        EXPECT_EQ(messages.shown, c.shown);
        ASSERT_EQ(messages.asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(messages.asked[0], "The file \"" + source.out + "\" " + Question);
        }
        // Nothing is asked for, and nothing written, after a No or an error.
        const bool ran = c.shown == Only(TMessageKind::Information, Encrypted);
        EXPECT_EQ(prompt.calls, ran ? 2 : 0);
        if (c.asked && !c.reply) {
            EXPECT_EQ(ReadFile(source.out), old);
        }
    }
}

// Reading to the end without a known size gives the same bytes as reading
// a known size; a short read of a known size is an error.
TEST(CipherPass, UnknownSizeReadsToTheEnd)
{
    for (std::size_t size : {0u, 7u, 8192u, 8193u, 70000u}) {
        SCOPED_TRACE(size);
        const Bytes plain = RandomBytes(size, 31);
        Bytes results[2];
        for (int known = 0; known < 2; ++known) {
            FaultyFile in, out;
            in.data = plain;
            Cipher64 c;
            CipherPass(TFileJobDirection::Encrypt, c, TPassphraseKey("k"), in, out,
                       known ? std::optional<std::uint64_t>(size) : std::nullopt);
            EXPECT_FALSE(c.IsKeyed());
            results[known] = out.data;
        }
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(results[0].size(), size);
    }
}

// The pass on any number of threads gives one CBC call over the whole
// input: chunks that end in a tail, are only a tail, or end exactly at the
// input's end, for both block sizes and both directions, from a stream of
// unknown length too; then every cipher across a few chunks.
TEST(CipherPass, EqualsOneCbcCallOnAnyThreads)
{
    constexpr std::size_t C = PassChunkSize;
    const Bytes data = RandomBytes(2 * C + 13, 53);
    const TPassphraseKey key("threads");
    const auto check = [&](const TVLM_cipherclass& cls, std::size_t size, std::initializer_list<unsigned> threads) {
        const Bytes plain(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
        for (const auto direction : {TFileJobDirection::Encrypt, TFileJobDirection::Decrypt}) {
            const bool encrypt = direction == TFileJobDirection::Encrypt;
            const auto oracle = cls.Create();
            key.Key(*oracle);
            Bytes expected(size);
            (oracle.get()->*(encrypt ? &TVLM_cipher::EncryptBuffer : &TVLM_cipher::DecryptBuffer))(
                plain.data(), expected.data(), static_cast<std::uint32_t>(size));
            for (const unsigned n : threads)
                for (const bool known : {true, false}) {
                    SCOPED_TRACE(cls.QueryAlgorithm() + " " + std::to_string(size) + " bytes, " + std::to_string(n) +
                                 " threads" + (known ? "" : ", unknown size") + (encrypt ? ", encrypt" : ", decrypt"));
                    if (!known && n != 3 && n != 0)
                        continue; // a stream runs on the calling thread whatever it is given
                    FaultyFile in, out;
                    in.data = plain;
                    const auto cipher = cls.Create();
                    CipherPass(direction, *cipher, key, in, out,
                               known ? std::optional<std::uint64_t>(size) : std::nullopt, {}, n);
                    EXPECT_TRUE(out.data == expected);
                    EXPECT_FALSE(cipher->IsKeyed());
                }
        }
    };
    for (const char* name : {"cast128", "rijndael"})
        for (const std::size_t size : {std::size_t(0), std::size_t(5), C - 3, C, C + 21, 2 * C, 2 * C + 5})
            check(*FindCipherClass(name), size, {1, 2, 3, 4});
    for (const TVLM_cipherclass* cls : CipherClasses())
        check(*cls, 2 * C + 13, {0, 3});
}

// A failure in any stage, or a cancel, ends a pass on threads as it ends
// one on the calling thread alone: the same exception after the same
// bytes and the same progress, and the cipher wiped.
TEST(CipherPass, FailsOnThreadsAsOnOne)
{
    constexpr std::size_t C = PassChunkSize;
    struct TCancelled {};
    struct Case {
        const char* name;
        std::size_t size;     // bytes in the input
        std::uint64_t length; // the byte count the pass is given
        std::function<void(FaultyFile& in, FaultyFile& out)> fault;
        std::string raised;          // what it raises
        std::size_t written;         // after this many bytes
        std::size_t cancelAfter = 0; // progress reports before a cancel; 0: none
    } cases[] = {
        {"read fails", 3 * C, 3 * C,
         [](FaultyFile& in, FaultyFile&) {
             in.beforeRead = [reads = 0]() mutable {
                 if (++reads == 3)
                     throw EFileError("in: read failed");
             };
         },
         "in: read failed", 2 * C},
        {"input short of its length", 3 * C, 3 * C + 1, nullptr, "ended after " + PartOfWholeText(3 * C, 3 * C + 1),
         3 * C},
        {"input longer than its length", 3 * C + 1, 3 * C, nullptr, "is larger than its size when opened", 3 * C},
        {"write fails", 3 * C, 3 * C,
         [](FaultyFile&, FaultyFile& out) {
             out.beforeWrite = [writes = 0]() mutable {
                 if (++writes == 2)
                     throw EFileError("out: disk full");
             };
         },
         "out: disk full", C},
        {"write short", 3 * C, 3 * C, [](FaultyFile&, FaultyFile& out) { out.shortWrite = true; },
         "wrote " + PartOfWholeText(C - 1, C), C - 1},
        {"cancelled", 9 * C, 9 * C, nullptr, "cancelled", 8 * C, 1},
    };
    const Bytes data = RandomBytes(9 * C, 59);
    for (const Case& c : cases) {
        struct Outcome {
            std::string raised;
            Bytes written;
            std::vector<std::uint64_t> reports;
            bool operator==(const Outcome&) const = default;
        };
        const auto run = [&](unsigned threads) {
            FaultyFile in, out;
            in.data.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(c.size));
            if (c.fault)
                c.fault(in, out);
            Outcome outcome;
            const auto progress = [&](std::uint64_t done) {
                outcome.reports.push_back(done);
                if (outcome.reports.size() == c.cancelAfter)
                    throw TCancelled{};
            };
            const auto cipher = FindCipherClass("rijndael")->Create();
            try {
                CipherPass(TFileJobDirection::Decrypt, *cipher, TPassphraseKey("k"), in, out, c.length, progress,
                           threads);
            } catch (const TCancelled&) {
                outcome.raised = "cancelled";
            } catch (const std::exception& e) {
                outcome.raised = e.what();
            }
            EXPECT_FALSE(cipher->IsKeyed());
            outcome.written = out.data;
            return outcome;
        };
        SCOPED_TRACE(c.name);
        const Outcome alone = run(1);
        EXPECT_EQ(alone.raised, c.raised);
        EXPECT_EQ(alone.written.size(), c.written);
        for (const unsigned threads : {0u, 2u, 4u}) {
            SCOPED_TRACE(threads);
            EXPECT_TRUE(run(threads) == alone);
        }
    }
}

// The threads a pass takes by default: none beside the calling thread on one
// processor, the reader and the writer beside one chain, and for chunks
// ciphered apart as many cipher threads as keep up with copying at the
// processors' rate, at least two and never more than the processors.
TEST(PassThreads, FitTheCipherAndTheProcessors)
{
    constexpr double Copy = 4e9;
    struct Case {
        bool parallel;
        double cipher; // bytes per second
        unsigned processors, threads;
    } cases[] = {
        {true, 4e8, 1, 1},
        {false, 1e8, 1, 1},
        {false, 1e8, 2, 2},
        {false, 1e8, 15, 2},
        {true, 15e9, 15, 2},
        {true, 3e9, 15, 2},
        {true, 1.9e9, 15, 3},
        {true, 4e8, 15, 10},
        {true, 4e8, 2, 2},
        {true, 1e8, 2, 2},
        {true, 2e8, 15, 14},
        {true, 1e8, 15, 15},
        {true, 1e8, 64, PassMaxThreads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cipher) + " B/s on " + std::to_string(c.processors) +
                     (c.parallel ? ", apart" : ", one chain"));
        EXPECT_EQ(PassThreads(c.parallel, {c.cipher, Copy}, c.processors), c.threads);
    }
    // Measured: every algorithm's decryption ciphers chunks apart, none of
    // its encryption does.
    for (const TVLM_cipherclass* cls : CipherClasses()) {
        SCOPED_TRACE(cls->QueryAlgorithm());
        const auto cipher = cls->Create();
        EXPECT_EQ(PassThreads(*cipher, TFileJobDirection::Encrypt, 15), 2u);
        EXPECT_EQ(PassThreads(*cipher, TFileJobDirection::Decrypt, 1), 1u);
        const unsigned threads = PassThreads(*cipher, TFileJobDirection::Decrypt, 15);
        EXPECT_GE(threads, 2u);
        EXPECT_LE(threads, 15u);
    }
}

// Without a count the pass runs as many threads as the rule finds for the
// processors it may use: for a fast cipher two cipher threads, the reader
// and the calling thread, not one cipher thread per processor.
TEST(CipherPass, DefaultTakesTheThreadsTheRuleFinds)
{
#ifndef __linux__
    GTEST_SKIP() << "counts the threads in Linux's /proc";
#endif
    const std::filesystem::path tasks = "/proc/self/task";
    const auto count = [&] {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(tasks), {}));
    };
    FaultyFile in, out;
    in.data = RandomBytes(32 * PassChunkSize, 61);
    const auto cipher = FindCipherClass("rijndael")->Create();
    // ThreadSanitizer starts a thread of its own with the first one.
    std::thread([] {}).join();
    const std::size_t before = count();
    std::size_t running = 0;
    // The first report comes a slice in, long before the reader is done.
    const auto progress = [&](std::uint64_t) {
        if (running == 0)
            running = count();
    };
    CipherPass(TFileJobDirection::Decrypt, *cipher, TPassphraseKey("k"), in, out, in.data.size(), progress, 0);
    const unsigned threads = PassThreads(*cipher, TFileJobDirection::Decrypt, Processors());
    // The reader and the cipher threads.
    EXPECT_EQ(running - before, threads > 1 ? threads + 1 : 0);
    EXPECT_LE(threads, std::max(2u, Processors()));
}

// A batch's runs take one file from each directory in turn, so that the
// runs at once do not queue for one directory's lock; only Pending items.
TEST(Batch, RunOrderTakesOneFileFromEachDirectoryInTurn)
{
    std::vector<TBatchItem> items;
    for (const char* output : {"a/1", "a/2", "a/x", "a/3", "b/1", "top", "c/1", "c/2"})
        items.push_back({"in", output,
                         std::string(output) == "a/x" ? TBatchItem::TOutcome::Failed : TBatchItem::TOutcome::Pending});
    std::vector<std::string> order;
    for (const TBatchItem* item : RunOrder(items))
        order.push_back(item->output);
    EXPECT_EQ(order, (std::vector<std::string>{"a/1", "b/1", "top", "c/1", "a/2", "c/2", "a/3"}));
}

// Encrypting, a batch advances its files' chains together on shared
// threads: each output is still the one CBC pass of its file, whatever the
// files beside it in a step, at every edge of a block and of a chunk, with
// as many files open as the rule takes or only two.
TEST(Batch, ChainsAdvancedTogetherEqualOneCbcPassEach)
{
    constexpr std::size_t C = PassChunkSize;
    TempDir dir;
    const TKeyCandidates keys = KeyCandidates(TSecret(std::string_view("chains")), "", false);
    const std::size_t sizes[] = {0,    1,         7,         8,     9, 15,    16,        17,
                                 4000, C / 4 - 1, C / 4 + 1, C - 1, C, C + 1, 2 * C + 5, 3 * C};
    for (const char* name : {"des", "rijndael"})
        for (const unsigned jobs : {0u, 2u}) {
            SCOPED_TRACE(std::string(name) + ", jobs " + std::to_string(jobs));
            const TVLM_cipherclass& cls = *FindCipherClass(name);
            std::vector<std::string> inputs;
            for (std::size_t i = 0; i < std::size(sizes); ++i) {
                inputs.push_back((dir.path() / std::to_string(i)).string());
                WriteFile(inputs.back(), RandomBytes(sizes[i], static_cast<std::uint32_t>(i)));
            }
            const TBatchPlan plan{.cipher = {.algorithm = &cls}, .force = true, .jobs = jobs, .threads = 3};
            std::vector<TBatchItem> items = PlanBatch(plan, inputs);
            RunBatch(plan, items, keys, [](const TBatchProgress&) {});
            for (std::size_t i = 0; i < items.size(); ++i) {
                SCOPED_TRACE(std::to_string(sizes[i]) + " bytes");
                EXPECT_EQ(items[i].outcome, TBatchItem::TOutcome::Done) << items[i].reason;
                const Bytes plain = ReadFile(inputs[i]);
                const auto oracle = cls.Create();
                keys.front().key.Key(*oracle);
                Bytes expected(plain.size());
                oracle->EncryptBuffer(plain.data(), expected.data(), static_cast<std::uint32_t>(plain.size()));
                EXPECT_TRUE(ReadFile(items[i].output) == expected);
            }
        }
    EXPECT_TRUE(Temporaries(dir.path()).empty());
}

// Records what a run reports, and stops it at the call given.
struct FakeProgress final : IJobProgress {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    std::size_t stopAt = SIZE_MAX;
    int ended = 0;
    bool Progress(std::uint64_t done, std::uint64_t total) override
    {
        calls.emplace_back(done, total);
        return calls.size() <= stopAt;
    }
    void Ended() override { ++ended; }
};

TEST_F(FileJobTest, ProgressRunsFromNothingToTheWholeInputAndStopsWhenAsked)
{
    const Bytes data(20 * 1024 * 1024 + 5, 7); // three slices of the pass
    WriteFile(source.in, data);
    const auto run = [this](FakeProgress& progress) {
        Messages messages;
        messages.onShow = [&progress] { EXPECT_EQ(progress.ended, 1) << "the window goes before the outcome"; };
        FileJob(TFileJobDirection::Encrypt, source, prompt, messages, files, &progress);
        return messages.shown;
    };

    FakeProgress whole;
    EXPECT_EQ(run(whole), Only(TMessageKind::Information, Encrypted));
    ASSERT_GE(whole.calls.size(), 3u);
    EXPECT_EQ(whole.calls.front(), std::make_pair(std::uint64_t(0), std::uint64_t(data.size())));
    EXPECT_EQ(whole.calls.back(), std::make_pair(std::uint64_t(data.size()), std::uint64_t(data.size())));
    EXPECT_TRUE(std::is_sorted(whole.calls.begin(), whole.calls.end()));
    const Bytes sealed = ReadFile(source.out);

    // Stopped at the start, or after a slice: nothing shown, nothing changed.
    for (const std::size_t stopAt : {std::size_t(0), std::size_t(1)}) {
        SCOPED_TRACE(stopAt);
        WriteFile(source.out, {9, 9});
        FakeProgress stopped;
        stopped.stopAt = stopAt;
        EXPECT_TRUE(run(stopped).empty());
        EXPECT_EQ(stopped.calls.size(), stopAt + 1) << "the run went on after the stop";
        EXPECT_EQ(stopped.ended, 1);
        EXPECT_EQ(ReadFile(source.out), (Bytes{9, 9}));
        EXPECT_TRUE(Temporaries(dir.path()).empty());
        EXPECT_FALSE(cipher64.IsKeyed());
    }
    WriteFile(source.out, {});
    FakeProgress again;
    EXPECT_EQ(run(again), Only(TMessageKind::Information, Encrypted));
    EXPECT_EQ(ReadFile(source.out), sealed);
}

} // namespace