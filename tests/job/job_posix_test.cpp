// The file job over what only POSIX systems have: advisory locks, /dev/full,
// symbolic links made with POSIX calls, and permission bits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <type_traits>
#include <vector>

#include "job/jobtest.h"
#include "platform/files_posix.h"

using namespace jobtest;

namespace {

static_assert(!std::is_copy_constructible_v<TPosixFile> && !std::is_copy_assignable_v<TPosixFile>);

mode_t Umask()
{
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

mode_t Mode(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(FileJobTest, FileLockedElsewhereIsRefused)
{
    const Bytes plain = RandomBytes(20, 17);
    WriteFile(source.in, plain);
    WriteFile(source.out, {7, 7, 7});
    for (const std::string& locked : {source.in, source.out}) {
        SCOPED_TRACE(locked);
        const int fd = ::open(locked.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(Run(), Only(TMessageKind::Error, IoError));
        ::close(fd);
        EXPECT_EQ(ReadFile(source.in), plain);
        EXPECT_EQ(ReadFile(source.out), (Bytes{7, 7, 7}));
    }
}

TEST_F(FileJobTest, FullDiskIsAnError)
{
    WriteFile(source.in, RandomBytes(100, 19));
    source.out = "/dev/full";
    EXPECT_EQ(Run(), Only(TMessageKind::Error, IoError));
}

// A symbolic link as OUTPUT stays a link; the file it leads to is replaced,
// through a temporary file beside it, or kept whole on a failure.
TEST_F(AtomicOutputTest, SymbolicLinkOutputStaysALink)
{
    WriteFile(source.in, plain);
    std::filesystem::create_directory(dir / "elsewhere");
    const std::string target = dir / "elsewhere/target";
    WriteFile(target, old);
    std::filesystem::create_symlink("elsewhere/target", source.out);

    HookedFiles failing;
    failing.failAtWrite = 2;
    std::vector<std::string> seen;
    failing.beforeWrite = [&] { seen = Temporaries(dir / "elsewhere"); };
    EXPECT_EQ(RunWith(failing), Only(TMessageKind::Error, IoError));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_symlink(source.out));
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_TRUE(Temporaries(dir / "elsewhere").empty());
    EXPECT_TRUE(Temporaries(dir.path()).empty());

    EXPECT_EQ(Run(), Only(TMessageKind::Information, Encrypted));
    EXPECT_TRUE(std::filesystem::is_symlink(source.out));
    EXPECT_EQ(std::filesystem::read_symlink(source.out), "elsewhere/target");
    EXPECT_EQ(ReadFile(target).size(), plain.size());
    EXPECT_NE(ReadFile(target), plain);
    EXPECT_TRUE(Temporaries(dir / "elsewhere").empty());

    // A link to nowhere: the file is made where it leads.
    std::filesystem::remove(source.out);
    std::filesystem::remove(target);
    std::filesystem::create_symlink("elsewhere/target", source.out);
    EXPECT_EQ(Run(), Only(TMessageKind::Information, Encrypted));
    EXPECT_TRUE(std::filesystem::is_symlink(source.out));
    EXPECT_EQ(ReadFile(target).size(), plain.size());
}

// A new output gets the input's permission bits less the umask; a replaced
// file keeps its own bits (a private one stays private), owner and group, as
// cp does. The temporary file is private meanwhile.
TEST_F(AtomicOutputTest, OutputPermissionsAndOwner)
{
    WriteFile(source.in, plain);
    const mode_t mask = Umask();
    for (const mode_t inputMode : {0600, 0644, 0666, 0400}) {
        for (const int replacedMode : {-1, 0600, 0640, 0666}) {
            SCOPED_TRACE(std::to_string(inputMode) + " over " + std::to_string(replacedMode));
            std::filesystem::remove(source.out);
            if (replacedMode >= 0) {
                WriteFile(source.out, old);
                ASSERT_EQ(::chmod(source.out.c_str(), mode_t(replacedMode)), 0);
            }
            ASSERT_EQ(::chmod(source.in.c_str(), inputMode), 0);
            HookedFiles fs;
            mode_t tempMode = 0;
            fs.beforeWrite = [&] {
                const auto temps = Temporaries(dir.path());
                if (temps.size() == 1)
                    tempMode = Mode(dir / temps[0]);
            };
            EXPECT_EQ(RunWith(fs), Only(TMessageKind::Information, Encrypted));
            EXPECT_EQ(tempMode, 0600u & ~mask);
            EXPECT_EQ(Mode(source.out), replacedMode >= 0 ? mode_t(replacedMode) : inputMode & ~mask);
        }
    }
    ::chmod(source.in.c_str(), 0600);

    // Another user's file, replaced by root, is still theirs.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root gives a file to another user";
    WriteFile(source.out, old);
    ASSERT_EQ(::chown(source.out.c_str(), 12345, 23456), 0);
    EXPECT_EQ(Run(), Only(TMessageKind::Information, Encrypted));
    struct stat st {};
    ASSERT_EQ(::stat(source.out.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
    EXPECT_EQ(ReadFile(source.out).size(), plain.size());
}

} // namespace
