// An input of 4 GiB or more runs whole, not cut to its size modulo 2^32.
// Writes over 4 GiB: runs only with VELLUMOR_SLOW_TESTS set.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "job/filejob.h"
#include "platform/files_posix.h"
#include "support/files.h"
#include "support/testcipher.h"

using namespace vlm::test;

namespace {

// The job borrows the cipher through this pointer, so the test must set it and keep the cipher
// alive until FileJob returns.
struct Source final : IFileJobSource {
    std::string in, out;
    TVLM_cipher* cipher;
    std::string InputName() const override { return in; }
    std::string OutputName() const override { return out; }
    int AlgorithmIndex() const override { return 0; }
    TVLM_cipher* CipherAt(int i) const override { return i == 0 ? cipher : nullptr; }
};

// Encrypting asks for the pass phrase twice; giving the same answer each time lets the
// confirmation agree.
struct FixedPrompt final : IPassphrasePrompt {
    bool Prompt(TSecret& passphrase, TPassphraseRequest) override
    {
        passphrase = TSecret(std::string_view("big"));
        return true;
    }
};

struct Messages final : IMessageDisplay {
    std::string last;
    void ShowMessage(TMessageKind, const std::string& text, const std::string&) override { last = text; }
    bool Ask(const std::string&, TQuestionKind) override { return false; }
};

TEST(FileJobSlow, InputOver4GiBIsProcessedWhole)
{
    if (!std::getenv("VELLUMOR_SLOW_TESTS"))
        GTEST_SKIP() << "set VELLUMOR_SLOW_TESTS=1 to run";

    // 4294967309 bytes: a size cut to 32 bits would be 13, and the output would have 13 bytes too.
    const std::uint64_t size = (std::uint64_t(1) << 32) + 13;
    TempDir dir;
    Source source;
    source.in = dir / "in";
    source.out = dir / "out";
    {
        const int fd = ::open(source.in.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0); // sparse: all zero
        ::close(fd);
    }
    TestCipher<8> cipher;
    source.cipher = &cipher;
    FixedPrompt prompt;
    Messages messages;
    TPosixFileSystem files;
    FileJob(TFileJobDirection::Encrypt, source, prompt, messages, files);
    ASSERT_EQ(messages.last, "File encrypted sucessfully.");
    ASSERT_EQ(std::filesystem::file_size(source.out), size);

    // The last block and the tail of one CBC pass over all the zeros.
    TestCipher<8> oracle;
    // Md5 gives 16 bytes, of which the 64-bit setup takes the first 8.
    Bytes key = Md5("big");
    oracle.Setup(key.data(), 64);
    // 8 MiB is a whole number of 8-byte blocks, so the chain runs on from call to call: 512 full
    // chunks, then 13 bytes.
    Bytes chunk(1 << 23);
    Bytes last;
    for (std::uint64_t done = 0; done < size;) {
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk.size(), size - done));
        // The previous call encrypted in place, so the chunk holds ciphertext and must be zeroed
        // again.
        std::fill(chunk.begin(), chunk.end(), 0);
        oracle.EncryptBuffer(chunk.data(), chunk.data(), n);
        done += n;
        if (done == size)
            last.assign(chunk.begin() + n - 13, chunk.begin() + n);
    }
    Bytes tail(13);
    const int fd = ::open(source.out.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // These 13 bytes are one full block and a 5-byte tail. CBC chaining makes them depend on every
    // block before, so comparing them checks the whole pass without reading 4 GiB back.
    ASSERT_EQ(::pread(fd, tail.data(), tail.size(), static_cast<off_t>(size - 13)), 13);
    ::close(fd);
    EXPECT_EQ(tail, last);
}

} // namespace
