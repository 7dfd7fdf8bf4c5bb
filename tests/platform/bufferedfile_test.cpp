// The platform's file streams read and write through a buffer: what reaches
// the file, what a read returns and the size seen while writing must be as
// if every call went straight to the file, for any mix of call sizes.
#include <gtest/gtest.h>

#include <string>

#include "platform/bufferedfile.h"
#include "support/files.h"

using namespace vlm::test;

namespace {

constexpr std::uint32_t Buf = TBufferedFile::BufferSize, Direct = TBufferedFile::DirectSize;

// Call sizes that straddle the buffer's edges and the size that bypasses
// it, and some larger than the buffer.
const std::uint32_t Chunks[] = {1,  8192,    8191,       Buf - 1, 3,          Buf, 2 * Buf + 5, 8192,
                                17, Buf + 1, Direct - 1, Direct,  Direct + 1, 5,   Direct};

} // namespace

TEST(FileBuffer, WritesAndReadsOfAnySizeMatchTheFile)
{
    TempDir dir;
    std::uint64_t total = 0;
    for (std::uint32_t c : Chunks)
        total += c;
    const Bytes data = RandomBytes(std::size_t(total), 5);

    const std::string name = dir / "out";
    WriteFile(dir / "in", {});
    const auto files = CreateFileSystem();
    auto input = files->OpenRead(dir / "in");
    auto output = files->Create(name, *input);
    std::uint64_t done = 0;
    for (std::uint32_t c : Chunks) {
        ASSERT_EQ(output->Write(data.data() + done, c), c);
        done += c;
        ASSERT_EQ(output->Size(), done) << "the size counts what was written";
    }
    output->Commit();
    ASSERT_EQ(ReadFile(name), data);

    auto reader = files->OpenRead(name);
    Bytes back(data.size() + 100, 0xEE);
    done = 0;
    for (std::uint32_t c : Chunks) {
        ASSERT_EQ(reader->Read(back.data() + done, c), c);
        done += c;
    }
    EXPECT_EQ(reader->Read(back.data() + done, 100), 0u) << "then the end of the file";
    back.resize(data.size());
    EXPECT_EQ(back, data);

    // A request past the end returns what is left.
    reader.reset();
    auto again = files->OpenRead(name);
    Bytes all(data.size() + 10);
    EXPECT_EQ(again->Read(all.data(), 8192), 8192u);
    EXPECT_EQ(again->Read(all.data() + 8192, std::uint32_t(all.size() - 8192)), data.size() - 8192);
}
