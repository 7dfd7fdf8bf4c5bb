// A run's progress as every front end shows it: nothing until the run has
// gone on for a while, then the share done in a bar's steps, the bytes and
// an estimate of the time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "job/sizetext.h"

// How long a run goes before its progress shows: a second, or
// VELLUMOR_PROGRESS_DELAY_MS where that is a number of milliseconds (the
// tests' way to see it on short runs). Read where a run starts, so that a
// test may set it between runs.
std::chrono::milliseconds ProgressDelay();

// A bar's steps, and the step `done` of `total` bytes reach (the last for an
// empty run).
inline constexpr int ProgressSteps = 1000;
int ProgressStep(std::uint64_t done, std::uint64_t total);

// The time left at the pace so far, rounded up to a second: "about 5 s left",
// "about 2 min 5 s left"; empty at the start and at the end of a run, where
// there is no estimate.
std::string TimeLeftText(std::chrono::milliseconds elapsed, std::uint64_t done, std::uint64_t total);

// The text beside a progress bar: "<done> of <total>", then the time left where
// there is an estimate. `size` writes a byte count.
std::string ProgressText(std::chrono::milliseconds elapsed, std::uint64_t done, std::uint64_t total,
                         const std::function<std::string(std::uint64_t)>& size = SizeText);
