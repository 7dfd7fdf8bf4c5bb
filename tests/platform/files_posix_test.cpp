// What only the POSIX file streams can show.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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

// Only files, terminals and the devices that keep nothing are outputs: a
// FIFO (with a reader waiting on it), a socket or another device under the
// name is refused, by CheckOutput and by Create, without a byte written to it.
TEST(PosixOutputs, OnlyFilesTerminalsAndSinks)
{
    TempDir dir;
    WriteFile(dir / "in", Of("plain text"));
    auto input = TPosixFile::OpenRead(dir / "in");
    const bool root = ::geteuid() == 0;

    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketName = dir / "socket";
    socketName.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    int master = -1, slave = -1;
    char terminal[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, terminal, nullptr, nullptr), 0);
    if (root) {
        // A copy of /dev/null under another name is the same sink; of
        // /dev/urandom, a device that takes what is written.
        ASSERT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
        ASSERT_EQ(::mknod((dir / "urandom").c_str(), S_IFCHR | 0666, ::makedev(1, 9)), 0);
        ASSERT_EQ(::mknod((dir / "disk").c_str(), S_IFBLK | 0600, ::makedev(7, 200)), 0);
    }
    const struct {
        std::string name;
        const char* refusal; // nullptr: written
        bool pipe = false;
    } cases[] = {
        {dir / "fifo", ": is a named pipe (FIFO), not a file", true},
        {socketName, ": is a socket, not a file"},
        {dir / "urandom", ": is a device, not a file"},
        {dir / "disk", ": is a block device, not a file"},
        {"/dev/null", nullptr},
        {"/dev/zero", nullptr},
        {dir / "null", nullptr},
        {terminal, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!std::filesystem::exists(std::filesystem::symlink_status(c.name)))
            continue; // made by root only
        TPosixFileSystem files;
        for (const bool create : {false, true}) {
            try {
                if (create) {
                    auto out = files.Create(c.name, *input);
                    out->Write(reinterpret_cast<const std::uint8_t*>("x"), 1);
                    out->Commit();
                } else {
                    files.CheckOutput(c.name, *input);
                }
                EXPECT_EQ(c.refusal, nullptr);
            } catch (const ENotAFile& e) {
                ASSERT_NE(c.refusal, nullptr) << e.what();
                EXPECT_EQ(e.what(), c.name + c.refusal + "; an output goes only to a file, a terminal or /dev/null");
                EXPECT_EQ(e.Pipe, c.pipe);
            }
        }
    }
    char got[8];
    EXPECT_EQ(::read(reader, got, sizeof got), 0) << "written to the FIFO";
    EXPECT_EQ(::read(master, got, sizeof got), 1);
    for (int fd : {reader, socket, master, slave})
        ::close(fd);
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
