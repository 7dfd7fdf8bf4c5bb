// The one progress model every front end shows: the size text, the bar's
// steps, the time left and when the progress appears.
#include <gtest/gtest.h>

#include <cstdlib>

#include "job/progress.h"

namespace {

using std::chrono::milliseconds;

// Null unsets it (as the empty value does on Windows).
void SetDelay(const char* value)
{
#ifdef _WIN32
    _putenv_s("VELLUMOR_PROGRESS_DELAY_MS", value ? value : "");
#else
    if (value)
        setenv("VELLUMOR_PROGRESS_DELAY_MS", value, 1);
    else
        unsetenv("VELLUMOR_PROGRESS_DELAY_MS");
#endif
}

// Each unit starts where one decimal of the one below would read 1024.0.
TEST(Progress, SizesMoveToTheNextUnitWhereOneDecimalWouldRoundUpTo1024)
{
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.0 KiB"},
        {1048524, "1023.9 KiB"},
        {1048525, "1.0 MiB"},
        {1048575, "1.0 MiB"},
        {1048576, "1.0 MiB"},
        {1073741823, "1.0 GiB"},
        {1073741824, "1.0 GiB"},
        {std::uint64_t(1) << 40, "1.0 TiB"},
        {std::uint64_t(1) << 50, "1024.0 TiB"}, // no unit above
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

TEST(Progress, TheTimeLeftKeepsThePaceSoFarRoundedUpToASecond)
{
    const struct {
        milliseconds elapsed;
        std::uint64_t done, total;
        const char* text;
    } cases[] = {
        {milliseconds(1000), 0, 100, ""},   // no pace yet
        {milliseconds(1000), 100, 100, ""}, // done
        {milliseconds(1000), 50, 100, "about 1 s left"},
        {milliseconds(1000), 60, 100, "about 1 s left"}, // 667 ms
        {milliseconds(1001), 50, 100, "about 2 s left"},
        {milliseconds(59000), 50, 100, "about 59 s left"},
        {milliseconds(60000), 50, 100, "about 1 min 0 s left"},
        {milliseconds(1000), 1, 126, "about 2 min 5 s left"},
        {milliseconds(2000), std::uint64_t(1) << 40, std::uint64_t(1) << 41, "about 2 s left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeLeftText(c.elapsed, c.done, c.total), c.text) << c.done << " of " << c.total;
}

TEST(Progress, TheTextAndTheStepsShowTheShareDone)
{
    EXPECT_EQ(ProgressText(milliseconds(3000), 1048575, 4194304), "1.0 MiB of 4.0 MiB, about 9 s left");
    EXPECT_EQ(ProgressText(milliseconds(3000), 0, 1023), "0 bytes of 1023 bytes");
    EXPECT_EQ(ProgressText(milliseconds(3000), 5, 5, [](std::uint64_t n) { return std::to_string(n) + " B"; }),
              "5 B of 5 B");
    EXPECT_EQ(ProgressStep(0, 100), 0);
    EXPECT_EQ(ProgressStep(999, 1000), 999);
    EXPECT_EQ(ProgressStep(100, 100), ProgressSteps);
    EXPECT_EQ(ProgressStep(0, 0), ProgressSteps); // an empty run is whole at once
}

// A second unless the setting is a whole number of milliseconds.
TEST(Progress, TheDelayIsASecondUnlessSetToANumberOfMilliseconds)
{
    const struct {
        const char* value; // null: unset
        milliseconds delay;
    } cases[] = {
        {nullptr, milliseconds(1000)}, {"0", milliseconds(0)},     {"250", milliseconds(250)},
        {"", milliseconds(1000)},      {"-1", milliseconds(1000)}, {"10ms", milliseconds(1000)},
        {" 5", milliseconds(1000)},
    };
    for (const auto& c : cases) {
        SetDelay(c.value);
        EXPECT_EQ(ProgressDelay(), c.delay) << (c.value ? c.value : "(unset)");
    }
    SetDelay(nullptr);
}

} // namespace
