#include "cli/progress.h"

#include <cstdio>

#include "job/progress.h"
#include "platform/console.h"

TProgressLine::TProgressLine(bool enabled, std::optional<std::uint64_t> total)
    : enabled_(enabled && IsTerminal(TStandardStream::Error)), total_(total), showAfter_(ProgressDelay())
{
}

TProgressLine::~TProgressLine()
{
    if (shown_)
        std::fputs("\r\033[K", stderr);
}

bool TProgressLine::Due()
{
    using namespace std::chrono_literals;
    const auto now = Clock::now();
    if (!enabled_ || now - start_ < showAfter_ || now - last_ < 200ms)
        return false;
    last_ = now;
    shown_ = true;
    return true;
}

void TProgressLine::Update(std::uint64_t done, const std::string& label)
{
    if (!Due())
        return;
    const double seconds = std::chrono::duration<double>(last_ - start_).count();
    const double megabytes = double(done) / 1e6;
    if (total_ && *total_ > 0)
        std::fprintf(stderr, "\r%s%3d%%  %.1f MB/s\033[K", label.c_str(), int(done * 100 / *total_),
                     megabytes / seconds);
    else
        std::fprintf(stderr, "\r%s%.1f MB  %.1f MB/s\033[K", label.c_str(), megabytes, megabytes / seconds);
    std::fflush(stderr);
}

void TProgressLine::Show(const std::string& text)
{
    if (!Due())
        return;
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
}
