// Secrets read by the command-line tool leave no copy in freed memory: every
// block handed back to the allocator is searched for the secret's bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "cipher/wipe.h"
#include "cli/encoding.h"
#include "cli/passphrase.h"
#include "cli/secrettext.h"
#include "cli/usage.h"
#include "job/cipherpass.h"

namespace {

constexpr unsigned char Marker = 0xA7; // the secret is made of this byte only
constexpr std::size_t Run = 8;         // this many in a row is a copy of it
bool watching = false;
int leakedCopies = 0;

void Inspect(void* p)
{
    if (!watching || !p)
        return;
    const auto* b = static_cast<const unsigned char*>(p);
    const std::size_t n = ::malloc_usable_size(p);
    const unsigned char run[Run] = {Marker, Marker, Marker, Marker, Marker, Marker, Marker, Marker};
    if (std::search(b, b + n, run, run + Run) != b + n)
        ++leakedCopies;
}

// Counts the copies freed while `body` runs.
template <class F>
int CopiesFreedDuring(F body)
{
    leakedCopies = 0;
    watching = true;
    body();
    watching = false;
    return leakedCopies;
}

TEST(Secrets, GrowingTextWipesEachBufferItLeaves)
{
    const int copies = CopiesFreedDuring([] {
        std::string text;
        TWipeOnExit wipe{text};
        char chunk[1000];
        std::fill(std::begin(chunk), std::end(chunk), static_cast<char>(Marker));
        for (int i = 0; i < 100; ++i)
            AppendSecret(text, chunk, sizeof chunk);
        EXPECT_EQ(text.size(), 100000u);
    });
    EXPECT_EQ(copies, 0);
}

TEST(Secrets, PassphraseLineLeavesNoCopy)
{
    for (std::size_t length : {10u, 300u, 5000u, 60000u}) {
        SCOPED_TRACE(length);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::string line; // in one buffer, wiped once written (see TScratchFile)
        line.reserve(length + 1);
        line.append(length, static_cast<char>(Marker)).append("\n");
        ASSERT_EQ(::write(fds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
        SecureZero(line.data(), line.size());
        ::close(fds[1]);
        const TPassphraseSource source{TPassphraseSource::TKind::Descriptor, std::to_string(fds[0])};
        const int copies = CopiesFreedDuring([&] {
            std::string passphrase = ReadPassphrase(source, false);
            TWipeOnExit wipe{passphrase};
            EXPECT_EQ(passphrase.size(), length);
        });
        EXPECT_EQ(copies, 0);
        ::close(fds[0]);
    }
}

// A scratch file holding `markers` secret bytes and then `ending`, removed
// when it goes. The text is made in one buffer and wiped, so that no freed
// block the allocator hands out again still holds the secret.
struct TScratchFile {
    TScratchFile(std::size_t markers, const char* ending)
    {
        std::string text;
        text.reserve(markers + std::strlen(ending));
        text.append(markers, static_cast<char>(Marker)).append(ending);
        const int fd = ::mkstemp(name.data());
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
        SecureZero(text.data(), text.size());
    }
    ~TScratchFile() { ::unlink(name.c_str()); }
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;

    std::string name = "/tmp/vellumor-secret-XXXXXX";
};

// A regular file is read in blocks; the line grows past several buffers.
TEST(Secrets, PassphraseFromAFileLeavesNoCopy)
{
    for (std::size_t length : {10u, 300u, 5000u, 65536u}) {
        for (const char* ending : {"\n", "\r\nmore", ""}) {
            SCOPED_TRACE(std::to_string(length) + " " + std::to_string(std::strlen(ending)));
            const TScratchFile file(length, ending);
            const TPassphraseSource source{TPassphraseSource::TKind::File, file.name};
            const int copies = CopiesFreedDuring([&] {
                std::string passphrase = ReadPassphrase(source, false);
                TWipeOnExit wipe{passphrase};
                EXPECT_EQ(passphrase.size(), length);
            });
            EXPECT_EQ(copies, 0);
        }
    }
}

// A first line over the cap is refused, and what was read of it wiped.
TEST(Secrets, OverlongLineIsRefusedWithoutACopy)
{
    const TScratchFile file(70000, "\n");
    const int fd = ::open(file.name.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const TPassphraseSource sources[] = {{TPassphraseSource::TKind::File, file.name},
                                         {TPassphraseSource::TKind::Descriptor, std::to_string(fd)}};
    for (const auto& source : sources) {
        const int copies = CopiesFreedDuring([&] { EXPECT_THROW(ReadPassphrase(source, false), EUsage); });
        EXPECT_EQ(copies, 0);
    }
    ::close(fd);
}

// The variable's bytes are overwritten where they stand, then it is removed.
TEST(Secrets, EnvironmentVariableIsWipedAndRemoved)
{
    const std::string value(40, static_cast<char>(Marker));
    ASSERT_EQ(::setenv("VLM_SECRET_TEST", value.c_str(), 1), 0);
    const char* where = std::getenv("VLM_SECRET_TEST"); // glibc keeps it allocated
    ASSERT_NE(where, nullptr);
    const TPassphraseSource source{TPassphraseSource::TKind::Environment, "VLM_SECRET_TEST"};
    const int copies = CopiesFreedDuring([&] {
        std::string passphrase = ReadPassphrase(source, false);
        TWipeOnExit wipe{passphrase};
        EXPECT_EQ(passphrase, value);
    });
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(std::getenv("VLM_SECRET_TEST"), nullptr);
    EXPECT_EQ(std::string(where, value.size()), std::string(value.size(), '\0'));
}

// Converted to another character set, the pass phrase leaves no copy of
// its new bytes behind: "§" is the marker byte in windows-1252.
TEST(Secrets, EncodedPassphraseLeavesNoCopy)
{
    ASSERT_EQ(::setenv("LC_ALL", "C.UTF-8", 1), 0);
    for (std::size_t length : {10u, 300u, 5000u}) {
        SCOPED_TRACE(length);
        std::string passphrase;
        TWipeOnExit wipe{passphrase};
        passphrase.reserve(2 * length);
        for (std::size_t i = 0; i < length; ++i)
            passphrase.append("\xC2\xA7");
        const int copies = CopiesFreedDuring([&] { EncodePassphrase(passphrase, "windows-1252"); });
        EXPECT_EQ(passphrase, std::string(length, static_cast<char>(Marker)));
        EXPECT_EQ(copies, 0);
    }
}

// Empty is refused unless allowed; the refusal is a usage error.
TEST(Secrets, EmptyPassphraseOnlyWhenAllowed)
{
    ASSERT_EQ(::setenv("VLM_EMPTY_TEST", "", 1), 0);
    TPassphraseSource source{TPassphraseSource::TKind::Environment, "VLM_EMPTY_TEST"};
    EXPECT_THROW(ReadPassphrase(source, false), EUsage);
    ASSERT_EQ(::setenv("VLM_EMPTY_TEST", "", 1), 0);
    source.allowEmpty = true;
    EXPECT_EQ(ReadPassphrase(source, false), "");
}

} // namespace

// The allocator replaced with malloc, so that each freed block can be read.
void* operator new(std::size_t n)
{
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    Inspect(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
