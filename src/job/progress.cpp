#include "job/progress.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

std::chrono::milliseconds ProgressDelay()
{
    const char* value = std::getenv("VELLUMOR_PROGRESS_DELAY_MS");
    const std::string_view text = value ? value : "";
    unsigned ms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (error == std::errc() && end == text.data() + text.size())
        return std::chrono::milliseconds(ms);
    return std::chrono::seconds(1);
}

int ProgressStep(std::uint64_t done, std::uint64_t total)
{
    return total == 0 ? ProgressSteps : int(double(done) / double(total) * ProgressSteps);
}

std::string TimeLeftText(std::chrono::milliseconds elapsed, std::uint64_t done, std::uint64_t total)
{
    if (done == 0 || done >= total)
        return {};
    const auto ms = std::uint64_t(double(elapsed.count()) * double(total - done) / double(done));
    const std::uint64_t s = (ms + 999) / 1000;
    if (s < 60)
        return "about " + std::to_string(s) + " s left";
    return "about " + std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s left";
}

std::string ProgressText(std::chrono::milliseconds elapsed, std::uint64_t done, std::uint64_t total,
                         const std::function<std::string(std::uint64_t)>& size)
{
    const std::string left = TimeLeftText(elapsed, done, total);
    return size(done) + " of " + size(total) + (left.empty() ? "" : ", " + left);
}
