/*
 * Draws a single progress line on stderr, rewriting it in place with a carriage return and an
 * erase to the line's end. Update may be called as often as the caller likes: it stays silent
 * until the initial delay has passed, then draws at most every 200 ms.
 */
#include "cli/progress.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/console.h"

namespace {

// A second, or VELLUMOR_PROGRESS_DELAY_MS where that is a number of milliseconds.
std::chrono::milliseconds ShowAfter()
{
    const char* value = std::getenv("VELLUMOR_PROGRESS_DELAY_MS");
    const std::string_view text = value ? value : "";
    unsigned ms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // The whole text must be a number: "500" gives 500 ms, while "500ms", an empty value or an
    // unset variable gives one second.
    if (error == std::errc() && end == text.data() + text.size())
        return std::chrono::milliseconds(ms);
    return std::chrono::seconds(1);
}

} // namespace

TProgressLine::TProgressLine(bool enabled, std::optional<std::uint64_t> total)
    : enabled_(enabled && IsTerminal(TStandardStream::Error)), total_(total), showAfter_(ShowAfter())
{
}

TProgressLine::~TProgressLine()
{
    if (shown_)
        std::fputs("\r\033[K", stderr);
}

void TProgressLine::Update(std::uint64_t done, const std::string& label)
{
    using namespace std::chrono_literals;
    const auto now = Clock::now();
    if (!enabled_ || now - start_ < showAfter_ || now - last_ < 200ms)
        return;
    last_ = now;
    shown_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double megabytes = double(done) / 1e6;
    // With 50,000,000 of 200,000,000 bytes done after 2 seconds this shows 25% and 25.0 MB/s; an
    // unknown or zero total shows the megabytes done instead, which also avoids dividing by zero.
    if (total_ && *total_ > 0)
        std::fprintf(stderr, "\r%s%3d%%  %.1f MB/s\033[K", label.c_str(), int(done * 100 / *total_),
                     megabytes / seconds);
    else
        std::fprintf(stderr, "\r%s%.1f MB  %.1f MB/s\033[K", label.c_str(), megabytes, megabytes / seconds);
    std::fflush(stderr);
}
