// One updating line on stderr for runs longer than the progress delay: the
// share done, the bytes, the time left (job/progress.h) and the rate.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class TProgressLine final {
public:
    // Shows nothing unless enabled and stderr is a terminal.
    TProgressLine(bool enabled, std::optional<std::uint64_t> total);
    ~TProgressLine(); // clears the line if one was shown

    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    // `label`, where given, leads the line (a batch's count of files).
    void Update(std::uint64_t done, const std::string& label = {});
    // Shows `text` as the line, at the pace Update keeps.
    void Show(const std::string& text);

private:
    // Whether a line is due now; it then counts as shown.
    bool Due();
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    bool shown_ = false;
    std::optional<std::uint64_t> total_;
    Clock::duration showAfter_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_{};
};
