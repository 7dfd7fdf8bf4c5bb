// Our age reader as a program for the tests against Debian's age: FILE's
// plain text to standard output under the pass phrase in the environment
// variable AGE_TEST_PASSPHRASE; exit status 1 and the reason when refused.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "job/age.h"
#include "platform/files.h"

int main(int argc, char** argv)
{
    const char* passphrase = std::getenv("AGE_TEST_PASSPHRASE");
    if (argc != 2 || !passphrase) {
        std::fputs("usage: AGE_TEST_PASSPHRASE=... age_read FILE\n", stderr);
        return 2;
    }
    try {
        const auto file = CreateFileSystem()->OpenRead(argv[1]);
        ReadAge(*file, TSecret(std::string_view(passphrase)),
                [](std::span<const std::uint8_t> plain) { std::fwrite(plain.data(), 1, plain.size(), stdout); });
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "age_read: %s\n", e.what());
        return 1;
    }
}
