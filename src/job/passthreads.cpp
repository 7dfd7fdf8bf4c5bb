#include "job/passthreads.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "job/cipherpass.h"
#include "job/key.h"

namespace {

// The fastest of a few decryptions of this many bytes: long enough for the
// clock, short enough that the first file of a run does not wait for it. A
// browser runs WebAssembly first as its baseline compiler makes it, several
// times slower, until its optimising compiler has caught up: the fastest of
// a longer while is the code the run will have.
constexpr std::uint32_t SampleSize = 64 * 1024;
#ifdef __EMSCRIPTEN__
constexpr auto SampleTime = std::chrono::milliseconds(40);
#else
constexpr auto SampleTime = std::chrono::milliseconds(2);
#endif

// Bytes per second of `cipher`'s algorithm decrypting one chunk of CBC on
// this processor, with the code the library chose for it here. Keyed from
// an empty pass phrase, so that nothing secret goes through it.
double MeasureDecryptRate(const TVLM_cipher& cipher)
{
    const auto copy = cipher.ClassType().Create();
    TPassphraseKey("").Key(*copy);
    std::vector<std::uint8_t> sample(SampleSize);
    using TClock = std::chrono::steady_clock;
    const TClock::time_point start = TClock::now();
    TClock::duration fastest = TClock::duration::max();
    // The first run pays for the cold caches; the fastest is the least
    // disturbed by other work on the machine.
    for (int run = 0; run < 2 || TClock::now() - start < SampleTime; ++run) {
        const TClock::time_point before = TClock::now();
        copy->DecryptBuffer(sample.data(), sample.data(), SampleSize);
        fastest = std::min(fastest, TClock::now() - before);
    }
    const double seconds = std::chrono::duration<double>(fastest).count();
    return seconds > 0 ? SampleSize / seconds : HUGE_VAL;
}

// Measured once for each algorithm, whichever thread asks first.
double DecryptRate(const TVLM_cipher& cipher)
{
    static std::mutex lock;
    static std::map<std::uint32_t, double> rates;
    const std::lock_guard guard(lock);
    if (const auto known = rates.find(cipher.QueryId()); known != rates.end())
        return known->second;
    const double rate = MeasureDecryptRate(cipher);
    rates.emplace(cipher.QueryId(), rate);
    return rate;
}

} // namespace

unsigned PassThreads(bool parallel, const TPassRates& rates, unsigned processors)
{
    // On one processor threads would only take turns, and hand chunks over.
    if (processors <= 1)
        return 1;
    // One chain: the reader and the writer beside it.
    if (!parallel)
        return 2;
    // A byte takes 1/cipher of a cipher thread's time and 1/copy of the
    // reader's and of the writer's. The pass goes no faster than they copy,
    // nor faster than the processors do all of it; enough cipher threads for
    // that rate, and two at least, so that the reading and the writing
    // still overlap the ciphering.
    const double perByte = 1 / rates.cipher + 2 / rates.copy;
    const double rate = std::min(rates.copy, processors / perByte);
    return static_cast<unsigned>(std::clamp(std::ceil(rate / rates.cipher), 2.0, double(PassMaxThreads)));
}

unsigned PassThreads(const TVLM_cipher& cipher, TFileJobDirection direction, unsigned processors, double copyRate)
{
    const bool parallel = CiphersChunksApart(cipher, direction);
    const bool measured = parallel && processors > 1;
    return PassThreads(parallel, measured ? TPassRates{DecryptRate(cipher), copyRate} : TPassRates{}, processors);
}

bool CiphersChunksApart(const TVLM_cipher& cipher, TFileJobDirection direction)
{
    const auto* block = dynamic_cast<const TVLM_blockcipher*>(&cipher);
    return block && block->CipherMode == cmCBC && direction == TFileJobDirection::Decrypt;
}
