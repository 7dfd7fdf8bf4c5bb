// The exact rates at which uniform noise, what a wrong key decrypts to,
// passes the tests JudgeStart applies: the chi-square of the byte counts
// and the text test. They fix the sizes from which each counts as strong
// evidence (vellumor-evidence-bench prints them; plausibility_test checks
// them against Monte Carlo counts).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace vlm::evidence {

// For every n up to `maxBytes`: the probability that n uniform bytes give
// Pearson's chi-square (256 bins) above `threshold`, that is a sum of
// squared counts S above (threshold + n) n / 256.
//
// The counts of n uniform bytes are 256 independent Poisson counts taken
// on the condition that they add up to n, whatever their mean; with mean 1
// a composition's weight is the product of 1/c!, and all of them add up to
// 256^n / n!. A dynamic programme over the bins, with states (bytes so far,
// S capped just above the largest threshold), adds up the weights, and the
// tail for n is the weight of the states over its threshold times n!/256^n.
inline std::vector<long double> ChiSquareTails(std::size_t maxBytes, double threshold)
{
    const auto limit = [&](std::size_t n) {
        return static_cast<std::size_t>(
            std::floor((threshold + static_cast<double>(n)) * static_cast<double>(n) / 256.0));
    };
    const std::size_t cap = limit(maxBytes) + 1; // S >= cap exceeds every threshold
    const std::size_t width = cap + 1;
    std::vector<long double> weight(maxBytes + 1);
    weight[0] = 1;
    for (std::size_t c = 1; c <= maxBytes; ++c)
        weight[c] = weight[c - 1] / static_cast<long double>(c);

    std::vector<long double> dp((maxBytes + 1) * width, 0), next(dp.size());
    dp[0] = 1;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (int bin = 0; bin < 256; ++bin) {
        const auto row = [&](std::size_t m) {
            long double* out = &next[m * width];
            std::fill(out, out + width, 0.0L);
            for (std::size_t c = 0; c <= m; ++c) {
                const long double* in = &dp[(m - c) * width];
                const std::size_t square = c * c;
                if (square >= cap) {
                    long double total = 0;
                    for (std::size_t s = 0; s < width; ++s)
                        total += in[s];
                    out[cap] += total * weight[c];
                    continue;
                }
                for (std::size_t s = 0; s < width; ++s)
                    if (in[s] != 0)
                        out[std::min(s + square, cap)] += in[s] * weight[c];
            }
        };
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                for (std::size_t m = t; m <= maxBytes; m += threads)
                    row(m);
            });
        pool.clear();
        dp.swap(next);
    }
    std::vector<long double> tails(maxBytes + 1);
    for (std::size_t n = 1; n <= maxBytes; ++n) {
        long double over = 0;
        for (std::size_t s = limit(n) + 1; s <= cap; ++s)
            over += dp[n * width + s];
        // n! / 256^n, in logarithms: both ends leave the range of a double.
        const long double scale =
            std::lgamma(static_cast<long double>(n) + 1) - static_cast<long double>(n) * std::log(256.0L);
        tails[n] = over * std::exp(scale);
    }
    return tails;
}

// The probability that n uniform bytes pass the text test as ASCII or
// UTF-8: every byte printable ASCII, tab, line or page end (99 of 256
// values), or part of a well-formed UTF-8 character, the last of which may
// be cut short by the end. A transfer over the length: words[k] counts the
// strings of k bytes made of whole characters.
inline long double TextPassRate(std::size_t n)
{
    // Whole characters of 1 to 4 bytes: 99 ASCII; 30 x 64; E0 and ED 32 x 64,
    // E1-EC and EE-EF 14 x 64^2; F0 48 x 64^2, F1-F3 3 x 64^3, F4 16 x 64^2.
    const long double whole[5] = {0, 99, 30 * 64, 2 * 32 * 64 + 14 * 64.0L * 64,
                                  48 * 4096.0L + 3 * 262144.0L + 16 * 4096.0L};
    // Starts cut after 1 to 3 bytes: every lead byte; the lead and second
    // byte of the 3- and 4-byte ones; the first three of the 4-byte ones.
    const long double cut[4] = {0, 30 + 16 + 5, 2 * 32 + 14 * 64 + 48 + 3 * 64 + 16, 48 * 64 + 3 * 4096 + 16 * 64};
    std::vector<long double> words(n + 1, 0);
    words[0] = 1;
    for (std::size_t k = 1; k <= n; ++k)
        for (std::size_t len = 1; len <= 4 && len <= k; ++len)
            words[k] += words[k - len] * whole[len] / std::pow(256.0L, static_cast<long double>(len));
    long double rate = words[n];
    for (std::size_t len = 1; len <= 3 && len <= n; ++len)
        rate += words[n - len] * cut[len] / std::pow(256.0L, static_cast<long double>(len));
    return rate;
}

// The same for ASCII alone.
inline long double AsciiPassRate(std::size_t n) { return std::pow(99.0L / 256.0L, static_cast<long double>(n)); }

} // namespace vlm::evidence
