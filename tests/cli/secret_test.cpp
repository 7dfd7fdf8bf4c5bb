// Secrets read by the command-line tool leave no copy in freed memory: every
// block handed back to the allocator is searched for the secret's bytes.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>
#include <string>

#include "cli/passphrase.h"
#include "cli/secrettext.h"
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
    for (std::size_t length : {10u, 300u, 5000u}) {
        SCOPED_TRACE(length);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const std::string line = std::string(length, static_cast<char>(Marker)) + "\n";
        ASSERT_EQ(::write(fds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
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
