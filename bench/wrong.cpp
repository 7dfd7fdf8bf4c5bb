// How often a wrong pass phrase is taken for the right one: the start of
// encrypted files, of a few kinds and lengths, decrypted under many wrong
// pass phrases with each algorithm exactly as identify and -a auto decrypt
// it (JudgeDecryption), counting the decryptions judged plausible and those
// judged strong. Strong is what may choose a candidate or remove an input,
// so it must stay below 10^-9 per try. Most tries go to the short lengths,
// where noise passes most often; then it times the judgement alone and a
// whole try, on one core.
//
//   vellumor-wrong-bench [TRIES]   (per algorithm, default 10^8)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cipher/registry.h"
#include "cipher/textcase.h"
#include "job/identify.h"

#include "encryptstart.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// splitmix64: a fixed, fast stream for the contents.
struct TRandom {
    std::uint64_t state;
    std::uint64_t Next()
    {
        std::uint64_t z = state += 0x9E3779B97F4A7C15;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }
};

TBytes RandomBytes(std::size_t n, std::uint64_t seed)
{
    TRandom random{seed};
    TBytes bytes(n);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random.Next());
    return bytes;
}

// A header, then random bytes, as compressed image data is.
TBytes HeaderThenRandom(std::string_view header, std::size_t n, std::uint64_t seed)
{
    TBytes bytes = RandomBytes(n, seed);
    std::copy(header.begin(), header.end(), bytes.begin());
    return bytes;
}

TBytes Text(std::size_t n)
{
    const std::string_view line = "The quick brown fox jumps over the lazy dog, and the file keeps its secrets.\n";
    TBytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(line[i % line.size()]);
    return bytes;
}

constexpr std::size_t Longest = PlausibilitySampleSize;

struct TContent {
    const char* name;
    TBytes bytes; // Longest bytes; a shorter file is its start
};

std::vector<TContent> Contents()
{
    using namespace std::string_view_literals;
    return {
        {"text", Text(Longest)},
        {"random", RandomBytes(Longest, 1)},
        {"PNG", HeaderThenRandom("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0\0"sv, Longest, 2)},
        {"JPEG",
         HeaderThenRandom("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xFF\xDB\0\x43\0"sv, Longest, 3)},
        {"zeros", TBytes(Longest, 0)}};
}

// The lengths, and each one's share of the tries in thousandths: the short
// ones take most, as noise passes there most often and each try is cheap.
struct TLength {
    std::size_t bytes;
    std::uint64_t perMille;
};
constexpr TLength Lengths[] = {{16, 200}, {21, 200}, {32, 200}, {100, 150}, {128, 150}, {1000, 99}, {Longest, 1}};

// The wrong pass phrase of one try: unique over the algorithm's tries.
std::string WrongPassphrase(std::uint64_t index) { return "wrong pass phrase " + std::to_string(index); }

struct TCount {
    std::uint64_t tries = 0, plausible = 0, strong = 0;
    void Add(const TCount& o)
    {
        tries += o.tries;
        plausible += o.plausible;
        strong += o.strong;
    }
};

// Tries [first, first + tries) of one algorithm on one encrypted start, on
// every core; strong ones are printed as found.
TCount CountWrong(const TVLM_cipherclass& algorithm, const TBytes& encrypted, std::uint64_t first, std::uint64_t tries,
                  const char* where)
{
    std::atomic<std::uint64_t> plausible{0}, strong{0};
    std::mutex printing;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    {
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                const std::unique_ptr<TVLM_cipher> cipher = algorithm.Create();
                std::uint64_t mine = 0, mineStrong = 0;
                for (std::uint64_t i = first + t; i < first + tries; i += threads) {
                    const TJudgement j = JudgeDecryption(encrypted, *cipher, TPassphraseKey(WrongPassphrase(i)));
                    if (j.plausibility != TPlausibility::Plausible)
                        continue;
                    ++mine;
                    if (j.strong) {
                        ++mineStrong;
                        const std::scoped_lock lock(printing);
                        std::printf("STRONG: %s, \"%s\": %s\n", where, WrongPassphrase(i).c_str(), j.type.c_str());
                    }
                }
                plausible += mine;
                strong += mineStrong;
            });
    }
    return {tries, plausible, strong};
}

std::string Lower(const TVLM_cipherclass& algorithm) { return AsciiLowerText(algorithm.QueryAlgorithm()); }

double PerTry(std::uint64_t count, std::uint64_t tries) { return tries ? static_cast<double>(count) / tries : 0; }

// The nanoseconds one call of `work` takes, over `rounds` calls on one core.
template <class F>
double Nanoseconds(std::uint64_t rounds, F&& work)
{
    const auto started = std::chrono::steady_clock::now();
    for (std::uint64_t r = 0; r < rounds; ++r)
        work(r);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started).count() /
           static_cast<double>(rounds);
}

// JudgeStart alone on noise, and a whole try (key, decryption,
// judgement) with each algorithm, per length.
void PrintTimes(const std::vector<TContent>& contents)
{
    const TPassphraseKey right("the right pass phrase");
    std::printf("\nTime on one core, random content: JudgeStart alone on noise (ns), and a whole "
                "try (keying, decryption, judgement; us) per algorithm\n\n| bytes | judgement ns |");
    for (const TVLM_cipherclass* algorithm : CipherClasses())
        std::printf(" %s try us |", Lower(*algorithm).c_str());
    std::printf("\n|---:|---:|");
    for (std::size_t a = 0; a < CipherClasses().size(); ++a)
        std::printf("---:|");
    std::printf("\n");
    for (const TLength& length : Lengths) {
        const std::uint64_t rounds = length.bytes > 1000 ? 2000 : 200000;
        const std::span<const std::uint8_t> plain = std::span(contents[1].bytes).first(length.bytes);
        // Noise, which is what a wrong key decrypts to, a few buffers in turn.
        std::vector<TBytes> noise;
        for (std::uint64_t k = 0; k < 64; ++k)
            noise.push_back(RandomBytes(length.bytes, 100 + k));
        std::uint64_t plausible = 0;
        const double judge = Nanoseconds(rounds, [&](std::uint64_t r) {
            plausible += JudgeStart(noise[r % noise.size()]).plausibility == TPlausibility::Plausible;
        });
        std::printf("| %zu | %.0f |", length.bytes, judge);
        for (const TVLM_cipherclass* algorithm : CipherClasses()) {
            const TBytes encrypted = EncryptStart(plain, *algorithm, right);
            const std::unique_ptr<TVLM_cipher> c = algorithm->Create();
            const double whole = Nanoseconds(rounds / 10, [&](std::uint64_t r) {
                plausible += JudgeDecryption(encrypted, *c, TPassphraseKey(WrongPassphrase(r))).strong;
            });
            std::printf(" %.2f |", whole / 1000);
        }
        std::printf("%s\n", plausible ? " (a wrong decryption was plausible)" : "");
    }
}

int Run(std::uint64_t triesPerAlgorithm)
{
    const std::vector<TContent> contents = Contents();
    const TPassphraseKey right("the right pass phrase");
    std::printf("%llu wrong pass phrases per algorithm on %u threads; contents %zu kinds, lengths",
                static_cast<unsigned long long>(triesPerAlgorithm), std::max(1u, std::thread::hardware_concurrency()),
                contents.size());
    for (const TLength& length : Lengths)
        std::printf(" %zu (%.1f %%)", length.bytes, length.perMille / 10.0);
    std::printf(".\n\n");

    std::vector<TCount> byLength(std::size(Lengths)), byKind(contents.size());
    TCount all;
    std::printf("| algorithm | tries | judged plausible | per try | judged strong | per try | seconds |\n"
                "|---|---:|---:|---:|---:|---:|---:|\n");
    std::fflush(stdout);
    for (const TVLM_cipherclass* algorithm : CipherClasses()) {
        const auto started = std::chrono::steady_clock::now();
        TCount mine;
        std::uint64_t first = 0;
        for (std::size_t l = 0; l < std::size(Lengths); ++l)
            for (std::size_t k = 0; k < contents.size(); ++k) {
                const std::uint64_t tries =
                    (triesPerAlgorithm * Lengths[l].perMille / 1000 + contents.size() - 1) / contents.size();
                const TBytes encrypted =
                    EncryptStart(std::span(contents[k].bytes).first(Lengths[l].bytes), *algorithm, right);
                const std::string where =
                    Lower(*algorithm) + ", " + contents[k].name + ", " + std::to_string(Lengths[l].bytes) + " bytes";
                const TCount c = CountWrong(*algorithm, encrypted, first, tries, where.c_str());
                first += tries;
                mine.Add(c);
                byLength[l].Add(c);
                byKind[k].Add(c);
            }
        all.Add(mine);
        std::printf("| %s | %llu | %llu | %.1e | %llu | %.1e | %.0f |\n", Lower(*algorithm).c_str(),
                    static_cast<unsigned long long>(mine.tries), static_cast<unsigned long long>(mine.plausible),
                    PerTry(mine.plausible, mine.tries), static_cast<unsigned long long>(mine.strong),
                    PerTry(mine.strong, mine.tries),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        std::fflush(stdout);
    }
    const auto row = [](const std::string& name, const TCount& c) {
        std::printf("| %s | %llu | %llu | %.1e | %llu | %.1e |\n", name.c_str(),
                    static_cast<unsigned long long>(c.tries), static_cast<unsigned long long>(c.plausible),
                    PerTry(c.plausible, c.tries), static_cast<unsigned long long>(c.strong), PerTry(c.strong, c.tries));
    };
    std::printf("\n| length (bytes) | tries | judged plausible | per try | judged strong | per try |\n"
                "|---:|---:|---:|---:|---:|---:|\n");
    for (std::size_t l = 0; l < std::size(Lengths); ++l)
        row(std::to_string(Lengths[l].bytes), byLength[l]);
    std::printf("\n| content | tries | judged plausible | per try | judged strong | per try |\n"
                "|---|---:|---:|---:|---:|---:|\n");
    for (std::size_t k = 0; k < contents.size(); ++k)
        row(contents[k].name, byKind[k]);
    row("**all**", all);
    // No strong one at all: then the rate is below 3/tries with 95 %
    // confidence (the rule of three).
    if (all.strong == 0)
        std::printf("\nNo wrong pass phrase judged strong: below %.1e per try (95 %% confidence).\n",
                    3.0 / static_cast<double>(all.tries));
    PrintTimes(contents);
    return all.strong == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc > 2 || (argc == 2 && std::strtoull(argv[1], nullptr, 10) == 0)) {
            std::fprintf(stderr, "usage: vellumor-wrong-bench [TRIES]   (per algorithm, default 100000000)\n");
            return 2;
        }
        return Run(argc == 2 ? std::strtoull(argv[1], nullptr, 10) : 100000000);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vellumor-wrong-bench: %s\n", e.what());
        return 1;
    }
}
