#include "job/recover.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "cipher/md5.h"
#include "cipher/wipe.h"
#include "job/keycandidates.h"
#include "platform/processors.h"
#include "platform/request.h"

namespace {

// Candidates a thread takes at once: few enough that a stop comes within
// milliseconds, many enough that taking them costs nothing.
constexpr std::uint64_t BatchSize = 256;
// Candidates tried together: hashed at once, and each algorithm decrypts the
// first file's start under all their keys at once (32 fill DES's lanes).
constexpr std::size_t GroupSize = 32;
// What the gate and the first judgement see of the first file: a whole
// number of blocks of every algorithm, so that it decrypts as the start of
// the whole file does.
constexpr std::size_t GateSize = 64;
// What the threads write apart: a line one thread writes while the others
// read it moves between their caches on every write, and on 15 threads
// that cost the fastest algorithm a fifth of its time.
constexpr std::size_t CacheLine = 64;
constexpr std::uint64_t NoBatch = UINT64_MAX;

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether `encoding` writes ASCII as ASCII, so that an ASCII candidate's
// bytes are its key in it too.
bool KeepsAscii(const std::string& encoding)
{
    if (encoding.empty())
        return true;
    TSecret probe;
    for (char c = ' '; c < 0x7F; ++c)
        probe.Append(c);
    TSecret converted(probe.View());
    EncodePassphrase(converted, encoding);
    return converted == probe;
}

// A thread's place in the search, written by it alone.
struct alignas(CacheLine) TSlot {
    // The first candidate of the batch it is on: one left unfinished
    // stays here, so that the resumption starts at it.
    std::atomic<std::uint64_t> batch = NoBatch;
    std::atomic<std::uint64_t> done = 0; // candidates of its finished batches
};

struct TFound {
    TRecoverHit hit;
    bool told = false;
};

class TSearch {
public:
    TSearch(const TCandidates& candidates, const TRecoverRequest& request)
        : candidates_(candidates), request_(request), keepsAscii_(KeepsAscii(request.encoding)), next_(request.skip)
    {
    }

    TRecoverOutcome Run(const std::function<void(const TRecoverHit&)>& hit,
                        const std::function<bool(std::uint64_t)>& progress)
    {
        const unsigned threads = request_.threads ? request_.threads : Processors();
        running_ = threads;
        slots_ = std::vector<TSlot>(threads);
        {
            std::vector<std::jthread> workers;
            // The threads already started stop before they are joined, when a
            // thread cannot be started or a call raises.
            try {
                for (unsigned t = 0; t < threads; ++t)
                    workers.emplace_back([this, &slot = slots_[t]] { Work(slot); });
                Watch(hit, progress);
            } catch (...) {
                stop_ = true;
                throw;
            }
        }
        if (error_)
            std::rethrow_exception(error_);
        std::unique_lock lock(mutex_);
        Tell(lock, hit);
        const std::uint64_t end = std::max(request_.skip, candidates_.Count());
        lock.unlock();
        std::uint64_t reached = std::min<std::uint64_t>(next_, end);
        for (const TSlot& slot : slots_)
            reached = std::min(reached, slot.batch.load());
        progress(reached);
        return {reached < end, reached};
    }

private:
    // Tells the hits and the progress until every thread is done.
    void Watch(const std::function<void(const TRecoverHit&)>& hit, const std::function<bool(std::uint64_t)>& progress)
    {
        using namespace std::chrono_literals;
        if (!progress(request_.skip))
            stop_ = true;
        std::unique_lock lock(mutex_);
        while (running_ > 0) {
            changed_.wait_for(lock, 100ms);
            Tell(lock, hit);
            lock.unlock();
            if (!progress(request_.skip + Done()))
                stop_ = true;
            lock.lock();
        }
    }

    std::uint64_t Done() const
    {
        std::uint64_t done = 0;
        for (const TSlot& slot : slots_)
            done += slot.done.load(std::memory_order_relaxed);
        return done;
    }

    // The hits not told yet, with the lock held but for the calls.
    void Tell(std::unique_lock<std::mutex>& lock, const std::function<void(const TRecoverHit&)>& hit)
    {
        // By number: a deque's elements stay where they are as others are
        // added meanwhile, its iterators do not.
        for (std::size_t i = 0; i < found_.size(); ++i)
            if (!found_[i].told) {
                found_[i].told = true;
                lock.unlock();
                hit(found_[i].hit);
                lock.lock();
            }
    }

    // A thread's own ciphers and buffers, all wiped when it ends.
    struct TWorker {
        // For each algorithm, an object for each candidate of a group.
        std::vector<std::array<std::unique_ptr<TVLM_cipher>, GroupSize>> ciphers;
        // A group of candidates, their digests and the first file's start
        // decrypted under each.
        TSecret texts[GroupSize];
        SecureArray<std::array<std::uint8_t, 16>, GroupSize> digests;
        SecureArray<std::uint8_t, GateSize * GroupSize> plain;
        ~TWorker()
        {
            for (const auto& group : ciphers)
                for (const auto& c : group)
                    if (c) // not where making them failed
                        c->Wipe();
        }
    };

    void Work(TSlot& slot)
    {
        try {
            TWorker w;
            for (const TVLM_cipherclass* algorithm : request_.algorithms)
                for (auto& cipher : w.ciphers.emplace_back())
                    cipher = algorithm->Create();
            for (TSecret& text : w.texts)
                text.Reserve(256);
            while (!stop_ && TakeBatch(w, slot))
                ;
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!error_)
                error_ = std::current_exception();
            stop_ = true;
        }
        // Hashing and keying leave the candidates' bytes below this frame.
        WipeStackBelow();
        WipeVectorRegisters();
        const std::lock_guard lock(mutex_);
        --running_;
        changed_.notify_all();
    }

    // Tries the next batch; false once there is none.
    bool TakeBatch(TWorker& w, TSlot& slot)
    {
        const std::uint64_t count = candidates_.Count();
        const std::uint64_t first = next_.fetch_add(BatchSize);
        if (first >= count)
            return false;
        const std::uint64_t end = std::min(first + BatchSize, count);
        slot.batch = first;
        for (std::uint64_t i = first; i < end; i += GroupSize) {
            if (stop_)
                return false;
            TryGroup(w, i, std::min<std::uint64_t>(GroupSize, end - i));
        }
        slot.batch = NoBatch;
        slot.done.fetch_add(end - first, std::memory_order_relaxed);
        return true;
    }

    // Candidates from `first` on, hashed at once where their bytes are
    // their key and fit in one MD5 block (nearly all), one by one otherwise.
    void TryGroup(TWorker& w, std::uint64_t first, std::size_t count)
    {
        std::string_view fast[GroupSize];
        std::size_t lane[GroupSize], fastCount = 0;
        for (std::size_t l = 0; l < count; ++l) {
            TSecret& text = w.texts[l];
            text.Clear();
            candidates_.Append(first + l, text);
            if (keepsAscii_ && IsAscii(text.View()) && text.size() <= Md5ShortMessage) {
                lane[fastCount] = l;
                fast[fastCount++] = text.View();
            }
        }
        for (std::size_t f = 0; f < fastCount; f += Md5Lanes)
            Md5OfShortMessages(std::span(fast + f, std::min(Md5Lanes, fastCount - f)), w.digests.data() + f);
        for (std::size_t a = 0; a < w.ciphers.size(); ++a) {
            TVLM_cipher* keyed[GroupSize];
            for (std::size_t f = 0; f < fastCount; ++f) {
                keyed[f] = w.ciphers[a][f].get();
                keyed[f]->SetupFromDigest(w.digests[f].data(), 8 * 16);
            }
            TryKeyed(w, std::span(keyed, fastCount), [&](std::size_t f, TVLM_cipher& cipher) {
                Confirm(first + lane[f], w.texts[lane[f]], request_.encoding, a, cipher, nullptr);
            });
        }
        for (std::size_t f = 0, l = 0; l < count; ++l) {
            if (f < fastCount && lane[f] == l)
                ++f;
            else
                TryVariants(w, first + l, w.texts[l]);
        }
    }

    // The keys KeyCandidates makes of a candidate beyond ASCII, or in a set
    // that writes ASCII otherwise.
    void TryVariants(TWorker& w, std::uint64_t index, const TSecret& text)
    {
        TKeyCandidates keys;
        try {
            keys = KeyCandidates(text, request_.encoding, request_.encoding.empty());
        } catch (const EBadRequest&) {
            return; // a character the set lacks: not a pass phrase of its files
        }
        for (const TKeyCandidate& k : keys)
            for (std::size_t a = 0; a < w.ciphers.size(); ++a) {
                TVLM_cipher* const cipher = w.ciphers[a].front().get();
                k.key.Key(*cipher);
                TryKeyed(w, std::span(&cipher, 1),
                         [&](std::size_t, TVLM_cipher& c) { Confirm(index, text, k.encoding, a, c, &k.key); });
            }
    }

    // The first file's start decrypted under each of `keyed`, objects of one
    // algorithm, all at once; `pass` is called with the place and the object
    // of each whose start passes the gate and the first judgement.
    template <class Pass>
    void TryKeyed(TWorker& w, std::span<TVLM_cipher* const> keyed, const Pass& pass)
    {
        if (keyed.empty())
            return;
        const std::vector<std::uint8_t>& first = request_.files.front().start;
        const std::size_t n = std::min(GateSize, first.size());
        keyed.front()->DecryptUnderEach(keyed, first.data(), w.plain.data(), static_cast<std::uint32_t>(n));
        for (std::size_t k = 0; k < keyed.size(); ++k) {
            const std::span<const std::uint8_t> gated(w.plain.data() + n * k, n);
            if (MayBePlausible(gated) && JudgeStart(gated).plausibility == TPlausibility::Plausible)
                pass(k, *keyed[k]);
        }
    }

    // The judgement identify makes, on every file; a hit where each gives
    // strong evidence.
    void Confirm(std::uint64_t index, const TSecret& text, const std::string& encoding, std::size_t algorithm,
                 TVLM_cipher& cipher, const TPassphraseKey* key)
    {
        std::optional<TPassphraseKey> own;
        const TPassphraseKey& k = key ? *key : own.emplace(text.View());
        std::vector<std::string> types;
        for (const TRecoverFile& file : request_.files) {
            const TJudgement j = JudgeDecryption(file.start, cipher, k);
            if (j.plausibility != TPlausibility::Plausible || !j.strong)
                return;
            types.push_back(j.type);
        }
        const TVLM_cipherclass* cls = request_.algorithms[algorithm];
        const std::lock_guard lock(mutex_);
        for (const TFound& f : found_)
            if (f.hit.algorithm == cls && f.hit.encoding == encoding && f.hit.passphrase.View() == text.View())
                return;
        found_.push_back({TRecoverHit{index, TSecret(text.View()), cls, encoding, std::move(types)}});
        changed_.notify_all();
    }

    const TCandidates& candidates_;
    const TRecoverRequest& request_;
    const bool keepsAscii_;
    // Read on every group of candidates, written once at the most.
    alignas(CacheLine) std::atomic<bool> stop_ = false;
    // Taken from by every thread at every batch.
    alignas(CacheLine) std::atomic<std::uint64_t> next_;
    alignas(CacheLine) std::mutex mutex_;
    std::condition_variable changed_;
    unsigned running_ = 0;
    std::vector<TSlot> slots_;
    std::deque<TFound> found_;
    std::exception_ptr error_;
};

} // namespace

TRecoverOutcome Recover(const TCandidates& candidates, const TRecoverRequest& request,
                        const std::function<void(const TRecoverHit&)>& hit,
                        const std::function<bool(std::uint64_t done)>& progress)
{
    if (request.files.empty())
        throw EBadRequest("no file to recover the pass phrase of");
    for (const TRecoverFile& f : request.files)
        if (f.start.size() < PlausibilityMinimumSize)
            throw EBadRequest(f.name + ": under " + std::to_string(PlausibilityMinimumSize) +
                              " bytes, which cannot be told from noise: no pass phrase can be recovered from it");
    return TSearch(candidates, request).Run(hit, progress);
}
