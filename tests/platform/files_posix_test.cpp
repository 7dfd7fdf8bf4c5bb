// What only the POSIX file streams can show.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/files_posix.h"
#include "platform/interrupts.h"
#include "platform/walk.h"
#include "support/files.h"

using namespace vlm::test;

// Buffered writes to a device that refuses them fail no later than at Close.
TEST(PosixFileBuffer, WriteErrorIsReportedByClose)
{
    TempDir dir;
    WriteFile(dir / "in", {});
    auto input = TPosixFile::OpenRead(dir / "in");
    auto full = TPosixFile::Create("/dev/full", *input, true);
    const Bytes data(8192, 0x11);
    try {
        full->Write(data.data(), 8192);
        full->Close();
        ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
        EXPECT_STREQ(e.what(), "/dev/full: No space left on device");
    }
}

// An input goes only as it was read, and only by its own name: never with
// what was written to it since, nor a file that took the name meanwhile.
TEST(PosixRemoveInput, RemovesOnlyTheFileAsItWasRead)
{
    const struct {
        const char* name;
        void (*meanwhile)(const std::string& path, const TempDir& dir);
        const char* refusal; // nullptr: removed
    } cases[] = {
        {"unchanged", [](const std::string&, const TempDir&) {}, nullptr},
        {"appended to", [](const std::string& p, const TempDir&) { WriteFile(p, Of("read, then more")); },
         "it changed after it was read"},
        {"rewritten, same size",
         [](const std::string& p, const TempDir&) {
             // Past the file system's clock tick: a write within the tick
             // of the opening leaves the times as they were.
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             std::FILE* f = std::fopen(p.c_str(), "r+");
             std::fputs("R", f);
             std::fclose(f);
         },
         "it changed after it was read"},
        {"saved over by rename",
         [](const std::string& p, const TempDir& dir) {
             WriteFile(dir / "new", Of("saved by an editor"));
             std::filesystem::rename(dir / "new", p);
         },
         "the name now leads to another file"},
        {"replaced by a link",
         [](const std::string& p, const TempDir& dir) {
             std::filesystem::rename(p, dir / "moved");
             std::filesystem::create_symlink(dir / "moved", p);
         },
         "it is a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string input = dir / "input";
        WriteFile(input, Of("read"));
        std::optional<TFileId> id;
        std::optional<TFileState> state;
        {
            auto file = TPosixFile::OpenRead(input);
            id = file->Id();
            state = file->State();
        }
        ASSERT_TRUE(id && state);
        c.meanwhile(input, dir);
        const Bytes before = std::filesystem::exists(input) ? ReadFile(input) : Bytes{};
        try {
            RemoveInput(input, *id, *state);
            EXPECT_EQ(c.refusal, nullptr);
            EXPECT_FALSE(std::filesystem::exists(input));
        } catch (const ENameError& e) {
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.refusal);
            EXPECT_EQ(ReadFile(input), before);
        }
        // Nothing left aside.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".vellumor-remove-"), std::string::npos);
    }
}

// An interrupt that comes once the output is in place is noted, not the end
// of the run: it finishes (the folder flushed) and succeeds.
TEST(PosixInterrupts, AfterTheCommitAnInterruptLetsTheRunFinish)
{
    TempDir dir;
    WriteFile(dir / "in", Of("data"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const TInterruptScope interrupts(TInterruptMode::End);
        auto input = TPosixFile::OpenRead(dir / "in");
        auto output = TPosixFile::Create(dir / "out", *input, true);
        output->Write(reinterpret_cast<const std::uint8_t*>("x"), 1);
        output->Commit();
        ::raise(SIGINT);
        ::_exit(InterruptRequested() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile(dir / "out"), Of("x"));
}
