#include "cli/progress.h"

#include <cstdio>
#include <string>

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
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(last_ - start_);
    const double rate = double(done) / 1e6 / std::chrono::duration<double>(last_ - start_).count();
    // "42%  12.3 MiB of 29.2 MiB, about 5 s left  80.1 MB/s", as the windows
    // show it; without a total, what was done so far.
    const std::string amount = total_ && *total_ > 0
                                   ? std::to_string(ProgressStep(done, *total_) * 100 / ProgressSteps) + "%  " +
                                         ProgressText(elapsed, done, *total_)
                                   : SizeText(done);
    std::fprintf(stderr, "\r%s%s  %.1f MB/s\033[K", label.c_str(), amount.c_str(), rate);
    std::fflush(stderr);
}

void TProgressLine::Show(const std::string& text)
{
    if (!Due())
        return;
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
}
