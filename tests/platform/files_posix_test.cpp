// What only the POSIX file streams can show.
#include <gtest/gtest.h>

#include "platform/files_posix.h"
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
