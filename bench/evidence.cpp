// How often uniform noise, what a wrong key or algorithm decrypts to,
// passes the tests that judge a decryption, and so from which sizes each
// counts as strong evidence (below 10^-9):
//   - the chi-square's tail, exactly (bench/evidence.h) up to MAXBYTES, at
//     the weak and the strong threshold;
//   - the text test's rate, exactly;
//   - what each signature checks, in bits, and the rate at which noise
//     matches any strong one;
//   - Monte Carlo counts of the chi-square at larger sizes, on every core.
//
//   vellumor-evidence-bench [MAXBYTES [TRIES]]   (default 512, 10^8)
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "evidence.h"
#include "job/plausibility.h"

using namespace vlm::evidence;

namespace {

// xoshiro256**: fast, and good enough for counting rare sums of squares.
struct TRandom {
    explicit TRandom(std::uint64_t seed)
    {
        for (auto& w : s) {
            seed += 0x9E3779B97F4A7C15;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
            w = z ^ (z >> 31);
        }
    }
    std::uint64_t Next()
    {
        const std::uint64_t result = std::rotl(s[1] * 5, 7) * 9, t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = std::rotl(s[3], 45);
        return result;
    }
    std::uint64_t s[4];
};

// How many of `tries` noise samples of n bytes exceed each threshold.
std::vector<std::uint64_t> MonteCarlo(std::size_t n, std::uint64_t tries, const std::vector<double>& thresholds)
{
    std::vector<std::atomic<std::uint64_t>> over(thresholds.size());
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    {
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                TRandom rng(n * 1000003 + t);
                std::vector<std::uint8_t> bytes(n + 8);
                std::vector<std::uint64_t> mine(thresholds.size());
                for (std::uint64_t i = t; i < tries; i += threads) {
                    for (std::size_t p = 0; p < n; p += 8) {
                        const std::uint64_t r = rng.Next();
                        std::memcpy(&bytes[p], &r, 8);
                    }
                    const double x = ByteDistributionChiSquare(std::span(bytes).first(n));
                    for (std::size_t k = 0; k < thresholds.size(); ++k)
                        mine[k] += x > thresholds[k];
                }
                for (std::size_t k = 0; k < thresholds.size(); ++k)
                    over[k] += mine[k];
            });
    }
    return {over.begin(), over.end()};
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t maxBytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 512;
    const std::uint64_t tries = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100000000;

    std::printf("Chi-square of n noise bytes, exact: P(X > %.0f), P(X > %.0f)\n", ChiSquareThreshold,
                StrongChiSquareThreshold);
    const std::vector<long double> weak = ChiSquareTails(maxBytes, ChiSquareThreshold);
    const std::vector<long double> strong = ChiSquareTails(maxBytes, StrongChiSquareThreshold);
    for (std::size_t n = 16; n <= maxBytes; n *= 2)
        std::printf("  %5zu  %.2Le  %.2Le\n", n, weak[n], strong[n]);
    long double worst = 0;
    std::size_t from = maxBytes + 1;
    for (std::size_t n = maxBytes; n >= StrongChiSquareSize; --n)
        worst = std::max(worst, strong[n]);
    for (std::size_t n = maxBytes; n >= 16 && strong[n] < 1e-9L; --n)
        from = n;
    std::printf("  from %zu to %zu bytes at most %.2Le; below 10^-9 for every size from %zu\n", StrongChiSquareSize,
                maxBytes, worst, from);

    std::printf("\nText test, exact: n, P(ASCII), P(ASCII or UTF-8)\n");
    for (std::size_t n = 16; n <= 32; ++n)
        std::printf("  %3zu  %.2Le  %.2Le%s\n", n, AsciiPassRate(n), TextPassRate(n),
                    n == StrongAsciiSize  ? "  <- ASCII strong"
                    : n == StrongUtf8Size ? "  <- UTF-8 strong"
                                          : "");

    std::printf("\nSignatures, bits checked when confirmed (strong from %.0f)\n", StrongSignatureBits);
    long double any = 0;
    for (const TSignature& s : Signatures()) {
        const double bits = SignatureBits(s);
        const bool isStrong = bits >= StrongSignatureBits;
        any += isStrong ? std::exp2l(-bits) : 0;
        std::printf("  %5.1f  %s%s\n", bits, s.name, isStrong ? "" : " (weak)");
    }
    std::printf("  noise confirms any of the strong ones with a probability of %.2Le\n", any);

    std::printf("\nChi-square of n noise bytes, Monte Carlo: tries, count over %.0f, count over %.0f\n",
                ChiSquareThreshold, StrongChiSquareThreshold);
    for (const std::size_t n : {std::size_t{256}, std::size_t{1024}, std::size_t{4096}}) {
        const std::uint64_t t = n > 1024 ? tries / 4 : tries;
        const std::vector<std::uint64_t> c = MonteCarlo(n, t, {ChiSquareThreshold, StrongChiSquareThreshold});
        std::printf("  %5zu  %llu  %llu  %llu\n", n, static_cast<unsigned long long>(t),
                    static_cast<unsigned long long>(c[0]), static_cast<unsigned long long>(c[1]));
    }
    return 0;
}
