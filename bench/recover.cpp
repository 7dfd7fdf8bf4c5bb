// The limit of a pass phrase search: MD5 of each candidate and our key
// schedule, nothing else, on as many threads as the process may use (or
// --threads N). bench/recover.sh runs it beside vellumor-cli recover on the
// same candidates, "x0000000" and on, which
// vellumor-cli recover --pattern 'x{0000000..N}' makes.
//
//   vellumor-recover-bench -a ALGORITHM [--threads N] COUNT
//
// Prints the candidates per second and the nanoseconds per candidate on one
// thread.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cipher/md5.h"
#include "cipher/registry.h"
#include "cipher/textcase.h"
#include "platform/processors.h"

namespace {

void Schedule(const TVLM_cipherclass& algorithm, std::uint64_t from, std::uint64_t to, std::atomic<unsigned>& sink)
{
    const std::unique_ptr<TVLM_cipher> cipher = algorithm.Create();
    TVLM_md5 md5(nullptr);
    std::uint8_t digest[16];
    char text[16];
    const int n = std::snprintf(text, sizeof text, "x%07llu", static_cast<unsigned long long>(from));
    unsigned seen = 0;
    for (std::uint64_t i = from; i < to; ++i) {
        md5.Start();
        md5.Absorb(reinterpret_cast<const std::uint8_t*>(text), static_cast<std::uint32_t>(n));
        // The next number in place: cheaper than formatting it.
        for (int d = n - 1; d > 0 && ++text[d] > '9'; --d)
            text[d] = '0';
        md5.Finish(digest);
        cipher->SetupFromDigest(digest, 128);
        seen += digest[0];
    }
    sink += seen;
}

} // namespace

int main(int argc, char** argv)
{
    const TVLM_cipherclass* algorithm = nullptr;
    unsigned threads = Processors();
    std::uint64_t count = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-a") && i + 1 < argc)
            algorithm = FindCipherClass(argv[++i]);
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = static_cast<unsigned>(std::stoul(argv[++i]));
        else
            count = std::stoull(argv[i]);
    }
    if (!algorithm || count == 0 || threads == 0) {
        std::fputs("usage: vellumor-recover-bench -a ALGORITHM [--threads N] COUNT\n", stderr);
        return 2;
    }
    std::atomic<unsigned> sink = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back(Schedule, std::cref(*algorithm), count * t / threads, count * (t + 1) / threads,
                                 std::ref(sink));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %u threads, %.2f M candidates/s, %.0f ns per candidate per thread (%u)\n",
                AsciiLowerText(algorithm->QueryAlgorithm()).c_str(), threads, double(count) / seconds / 1e6,
                seconds * 1e9 * threads / double(count), sink.load() & 1);
    return 0;
}
