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

#include "cipher/registry.h"
#include "cipher/secret.h"
#include "cipher/wipe.h"
#include "cli/commands.h"
#include "cli/passphrase.h"
#include "cli/usage.h"
#include "job/keycandidates.h"
#include "support/freedmemory.h"

namespace {

using vlm::test::CopiesFreedDuring;
using vlm::test::Marker;
using vlm::test::MarkerRun;

// Growing, moving, shortening and dropping a secret leave no copy behind;
// a move hands the one buffer over, however short the secret.
TEST(Secrets, SecretLeavesNoCopyWhereverItGoes)
{
    char chunk[1000];
    std::fill(std::begin(chunk), std::end(chunk), static_cast<char>(Marker));
    const int copies = CopiesFreedDuring([&] {
        TSecret text;
        for (int i = 0; i < 100; ++i)
            text.Append(chunk, sizeof chunk);
        EXPECT_EQ(text.size(), 100000u);
        TSecret moved = std::move(text);
        EXPECT_TRUE(text.empty());
        moved.Truncate(10);
        TSecret small(chunk, 10);
        const char* buffer = small.data();
        moved = std::move(small);
        EXPECT_EQ(moved.data(), buffer);
        EXPECT_EQ(moved.View(), std::string_view(chunk, 10));
    });
    SecureZero(chunk, sizeof chunk);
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
            const TSecret passphrase = ReadPassphrase(source, TPassphraseUse::Existing);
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
                const TSecret passphrase = ReadPassphrase(source, TPassphraseUse::Existing);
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
        const int copies =
            CopiesFreedDuring([&] { EXPECT_THROW(ReadPassphrase(source, TPassphraseUse::Existing), EBadRequest); });
        EXPECT_EQ(copies, 0);
    }
    ::close(fd);
}

// The variable's bytes are overwritten where they stand, then it is removed.
TEST(Secrets, EnvironmentVariableIsWipedAndRemoved)
{
    // Wiped when it goes, so that no later test meets its block again.
    std::string value(40, static_cast<char>(Marker));
    const TWipeOnExit wipeValue(value);
    ASSERT_EQ(::setenv("VLM_SECRET_TEST", value.c_str(), 1), 0);
    const char* where = std::getenv("VLM_SECRET_TEST"); // glibc keeps it allocated
    ASSERT_NE(where, nullptr);
    const TPassphraseSource source{TPassphraseSource::TKind::Environment, "VLM_SECRET_TEST"};
    const int copies = CopiesFreedDuring([&] {
        const TSecret passphrase = ReadPassphrase(source, TPassphraseUse::Existing);
        EXPECT_EQ(passphrase.View(), value);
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
        TSecret passphrase;
        passphrase.Reserve(2 * length);
        for (std::size_t i = 0; i < length; ++i)
            passphrase.Append("\xC2\xA7", 2);
        const int copies = CopiesFreedDuring([&] { EncodePassphrase(passphrase, "windows-1252"); });
        // Compared in place: a string of the expected bytes would leave a
        // copy in freed memory, which a later test's blocks could meet.
        EXPECT_EQ(passphrase.size(), length);
        EXPECT_TRUE(std::all_of(passphrase.data(), passphrase.data() + passphrase.size(),
                                [](char c) { return c == static_cast<char>(Marker); }));
        EXPECT_EQ(copies, 0);
    }
}

// Empty is refused unless allowed; the refusal is a usage error.
TEST(Secrets, EmptyPassphraseOnlyWhenAllowed)
{
    ASSERT_EQ(::setenv("VLM_EMPTY_TEST", "", 1), 0);
    TPassphraseSource source{TPassphraseSource::TKind::Environment, "VLM_EMPTY_TEST"};
    EXPECT_THROW(ReadPassphrase(source, TPassphraseUse::Existing), EUsage);
    ASSERT_EQ(::setenv("VLM_EMPTY_TEST", "", 1), 0);
    source.allowEmpty = true;
    EXPECT_TRUE(ReadPassphrase(source, TPassphraseUse::Existing).empty());
}

// recover reads its candidates from a file, tries them on every processor
// and prints the hit: no candidate is left in a freed block.
TEST(Secrets, RecoverLeavesNoCandidateInFreedMemory)
{
    const TScratchFile list(2 * MarkerRun, "1\n");
    TSecret right;
    for (std::size_t i = 0; i < 2 * MarkerRun; ++i)
        right.Append(static_cast<char>(Marker));
    right.Append('1');
    // Its start encrypted as a run encrypts it: text, in one chunk.
    std::string encrypted(400, 'a');
    const std::unique_ptr<TVLM_cipher> des = FindCipherClass("des")->Create();
    TPassphraseKey(right.View()).Key(*des);
    des->EncryptBuffer(reinterpret_cast<const std::uint8_t*>(encrypted.data()),
                       reinterpret_cast<std::uint8_t*>(encrypted.data()), static_cast<std::uint32_t>(encrypted.size()));
    des->Wipe();
    std::string file = "/tmp/vellumor-recover-XXXXXX";
    const int fd = ::mkstemp(file.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, encrypted.data(), encrypted.size()), static_cast<ssize_t>(encrypted.size()));
    ::close(fd);
    TOptions o;
    o.command = "recover";
    o.quiet = true;
    o.candidateLists = {list.name};
    o.operands = {file};
    const int copies = CopiesFreedDuring([&] { EXPECT_EQ(RunRecoverCommand(o, TFileJobDirection::Decrypt), 0); });
    EXPECT_EQ(copies, 0);
    ::unlink(file.c_str());
}

} // namespace
