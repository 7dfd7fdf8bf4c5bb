#include "job/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cipher/wipe.h"
#include "job/ageexport.h"
#include "job/cipherpass.h"
#include "job/filerun.h"
#include "job/passthreads.h"
#include "platform/interrupts.h"
#include "platform/processors.h"
#include "platform/walk.h"

namespace {

using TItem = TBatchItem;
using TOutcome = TItem::TOutcome;
using TCause = TItem::TCause;
using TKind = TNameInfo::TKind;

// What `name` leads to; a name that cannot be looked at counts as Other.
TNameInfo LookAtOrOther(const std::string& name)
{
    try {
        return LookAt(name, true);
    } catch (const ENameError&) {
        return {};
    }
}

// The files the operands name, and with recursive what is below them.
class TCollector final {
public:
    explicit TCollector(const TBatchPlan& plan) : plan_(plan), decrypt_(plan.direction == TFileJobDirection::Decrypt) {}

    void Operand(const std::string& name)
    {
        // Whatever is wrong with a name that cannot be looked at, the run
        // reports.
        const TNameInfo info = LookAtOrOther(name);
        if (info.kind == TKind::Directory) {
            // Named, yet not processed: the run has not done what it was asked.
            if (!plan_.recursive)
                return Note(name, TOutcome::Failed, "is a directory", TCause::NotWalked);
            std::vector<TFileId> path{info.id};
            return Walk(name, path);
        }
        File(name, false, info);
    }

    std::vector<TItem> items;

private:
    void Note(const std::string& name, TOutcome outcome, const std::string& reason, TCause cause = TCause::Other)
    {
        items.push_back({name, {}, outcome, reason, cause});
    }

    // Regular files only: a link is followed only when asked, and a
    // directory already on the way down is not entered again.
    void Walk(const std::string& dir, std::vector<TFileId>& path)
    {
        std::vector<std::string> names;
        try {
            names = DirectoryNames(dir);
        } catch (const ENameError& e) {
            return Note(dir, TOutcome::Failed, e.what());
        }
        // Byte order of the names, the same on every platform.
        std::sort(names.begin(), names.end());
        const bool joined = PathSeparators.find(dir.back()) != std::string_view::npos;
        for (const std::string& n : names) {
            const std::string name = dir + (joined ? "" : std::string(1, PathSeparator)) + n;
            TNameInfo info;
            try {
                info = LookAt(name, false);
            } catch (const ENameError& e) {
                Note(name, TOutcome::Failed, e.what());
                continue;
            }
            if (info.kind == TKind::Link) {
                if (!plan_.followLinks) {
                    Note(name, TOutcome::Skipped, "symbolic link, not followed", TCause::NotFollowed);
                    continue;
                }
                try {
                    info = LookAt(name, true);
                } catch (const ENameError& e) {
                    Note(name, TOutcome::Failed, std::string("symbolic link to nothing usable: ") + e.what());
                    continue;
                }
            }
            if (info.kind == TKind::Directory) {
                if (std::find(path.begin(), path.end(), info.id) != path.end()) {
                    Note(name, TOutcome::Skipped, "leads back to a directory being walked");
                    continue;
                }
                path.push_back(info.id);
                Walk(name, path);
                path.pop_back();
            } else if (info.kind == TKind::Regular) {
                File(name, true, info);
            } else {
                Note(name, TOutcome::Skipped, "not a regular file");
            }
        }
    }

    // Encrypting, a walk passes over files that already carry the suffix;
    // decrypting, it takes only those.
    void File(const std::string& name, bool walked, const TNameInfo& info)
    {
        const std::string& suffix = plan_.suffix;
        const bool suffixed = HasSuffix(name, suffix);
        if (!decrypt_ && walked && suffixed)
            return Note(name, TOutcome::Skipped, "ends in " + suffix + " already");
        if (decrypt_ && !suffixed && (walked || !plan_.age)) {
            if (!walked)
                Note(name, TOutcome::Failed, "name does not end in " + suffix);
            return;
        }
        const std::string output = plan_.age ? AgeOutputName(name, suffix) : OutputName(plan_.direction, name, suffix);
        std::optional<TFileId> id;
        if (info.kind == TKind::Regular)
            id = info.id;
        items.push_back({name, output, TOutcome::Pending, {}, TCause::Other, info.size, id, walked});
    }

    const TBatchPlan& plan_;
    bool decrypt_;
};

struct TFileIdOrder {
    bool operator()(const TFileId& a, const TFileId& b) const
    {
        return a.device != b.device ? a.device < b.device : a.file < b.file;
    }
};

// Before anything runs, what would make one file of the batch destroy
// another, or the pass phrase: the same input twice (with -j its runs would
// race), an output that is another input (written before that input is read,
// in whatever order the runs go), an input or output that is the pass phrase
// file.
void CheckPlan(std::vector<TItem>& items, const std::optional<TFileId>& passphraseFile)
{
    std::map<TFileId, const TItem*, TFileIdOrder> inputs;
    for (TItem& item : items) {
        if (item.outcome != TOutcome::Pending || !item.id)
            continue;
        if (item.id == passphraseFile) {
            item.outcome = item.walked ? TOutcome::Skipped : TOutcome::Failed;
            item.reason = "the pass phrase file";
        } else if (const auto [at, added] = inputs.emplace(*item.id, &item); !added) {
            item.outcome = TOutcome::Skipped;
            const std::string& first = at->second->input;
            item.reason = first == item.input ? "named twice" : "the same file as " + first;
        }
    }
    for (TItem& item : items) {
        if (item.outcome != TOutcome::Pending)
            continue;
        const std::optional<TFileId> output = RegularFileId(item.output);
        if (!output)
            continue;
        if (output == passphraseFile) {
            item.outcome = TOutcome::Failed;
            item.reason = "its output " + item.output + " is the pass phrase file; nothing written";
        } else if (const auto other = inputs.find(*output); other != inputs.end()) {
            item.outcome = TOutcome::Failed;
            item.reason = "its output " + item.output + " is another input of this batch (" + other->second->input +
                          "); nothing written";
        }
    }
}

// An output already there, passed over with skipExisting.
void SkipAsExisting(TItem& item)
{
    item.outcome = TOutcome::Skipped;
    item.reason = item.output + " exists already";
}

// With skipExisting, the items whose output is there already, so that a run
// over a tree done before asks for nothing.
void SkipExisting(std::vector<TItem>& items)
{
    const std::unique_ptr<IFileSystem> files = CreateFileSystem(false);
    for (TItem& item : items)
        if (item.outcome == TOutcome::Pending && files->Exists(item.output, false))
            SkipAsExisting(item);
}

struct TBatch {
    const TBatchPlan& plan;
    // Taken once; no run needs the pass phrase itself.
    const TKeyCandidates& keys;
    IFileSystem& files;
    std::vector<TItem*> work;
    // Files run at once, and the processors they share.
    unsigned jobs = 1, budget = 1;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::atomic<std::uint64_t> bytes{0};
};

// The processors a file starting now may take: its share of the budget
// beside the files that run with it, all of it for the last one left.
unsigned FileProcessors(const TBatch& b)
{
    const std::size_t running = std::min<std::size_t>(b.jobs, b.work.size() - b.finished);
    return std::max<unsigned>(1, b.budget / static_cast<unsigned>(std::max<std::size_t>(running, 1)));
}

// Once the output is in place: the input removed, where asked.
void Committed(const TBatch& b, TItem& item, const TRunCipher& chosen, TFileRun& run, bool synced)
{
    if (b.plan.removeInput)
        CheckInputRemovable(b.plan.direction, chosen, run.Start(), item.input);
    item.verdict = chosen.verdict;
    if (b.plan.removeInput)
        RemoveCommitted(item.input, run, synced);
}

// The file whole, as a single file's run.
void RunWhole(TBatch& b, TItem& item, TFileRun& run, const TRunCipher& chosen)
{
    const TFileJobDirection direction = b.plan.direction;
    item.chosen = chosen.chosen;
    std::uint64_t counted = 0;
    const auto progress = [&](std::uint64_t done) {
        b.bytes += done - counted;
        counted = done;
        if (InterruptRequested())
            throw std::runtime_error("interrupted");
    };
    // The same rule as a single file's pass, within the file's share: with
    // as many files as processors, each runs on one, with no hand-offs.
    const unsigned threads = PassThreads(*chosen.cipher, direction, FileProcessors(b));
    if (b.plan.age) {
        RunAgeExport(b.files, run, chosen, *b.plan.age, item.input, item.output, b.plan.removeInput, progress, threads);
        item.verdict = chosen.verdict;
        return;
    }
    Committed(b, item, chosen, run, run.Run(direction, *chosen.cipher, *chosen.key, progress, threads));
}

void RunItem(TBatch& b, TItem& item)
{
    TFileRun run(b.files, item.input, item.output, b.plan.force);
    RunWhole(b, item, run, ChooseRunCipher(b.plan.cipher, b.plan.direction, run, b.keys));
}

// Gives `item` the outcome and reason of the exception being handled.
void Settle(const TBatch& b, TItem& item) noexcept
{
    item.outcome = TOutcome::Failed;
    try {
        throw;
    } catch (const EFileNotDurable& e) {
        // Raised before the input's removal, which waits for a durable output.
        item.outcome = TOutcome::NotDurable;
        item.reason = e.what() + std::string(b.plan.removeInput ? "; input kept" : "");
    } catch (const EOutputExists& e) {
        if (b.plan.skipExisting) {
            SkipAsExisting(item);
        } else {
            item.reason = e.what();
            item.cause = TCause::OutputExists;
        }
    } catch (const ECipherRefused& e) {
        item.reason = e.what();
        item.cause = TCause::Refused;
        item.refused = e.Why;
    } catch (const std::bad_alloc&) {
        item.reason = ENotEnoughMemory(b.plan.direction).what();
    } catch (const std::exception& e) {
        item.reason = e.what();
    } catch (...) {
        item.reason = "unknown error";
    }
}

void Work(TBatch& b)
{
    for (std::size_t i; (i = b.next++) < b.work.size();) {
        TItem& item = *b.work[i];
        try {
            if (InterruptRequested())
                throw std::runtime_error("not started: interrupted");
            RunItem(b, item);
            item.outcome = TOutcome::Done;
        } catch (...) {
            Settle(b, item);
        }
        ++b.finished;
    }
}

// Encrypting, the threads take files' CBC chains rather than whole files:
// one chain is serial, bound by its algorithm's latency, so a thread
// advances several files' chains together, a chunk of each through one
// EncryptChainsCBC, and gives them back to the shared set for any thread to
// take next. With more chains open than threads, every thread has chains to
// advance until the last chunks; whole files, one a thread, left most
// threads idle in the last round (64 files on 15: 11 of them).

// Files open at once without --jobs, for each thread: enough chains for
// every thread to advance several at once and for the files to end near
// one another, each costing three descriptors (the input, the output and
// its folder) and no buffer of its own.
constexpr std::size_t ChainsPerThread = 8;
// Files open at once at most without --jobs, as with it.
constexpr std::size_t MaxOpenChains = 256;
// The process's descriptors a chain is counted for: its three, and one to
// spare for whatever else the process holds open meanwhile.
constexpr std::size_t DescriptorsPerChain = 4;
// A chain's step: a quarter of the pass's chunk, so that the few a thread
// advances together stay in its processor's cache.
constexpr std::uint32_t ChainChunkSize = PassChunkSize / 4;
// The most chains a thread advances together: the widest kernel's lanes.
constexpr std::size_t MaxChainsTogether = 32;

// A file on its way as one CBC chain: its run, its cipher keyed and the
// chain value, on whichever thread advances it.
struct TChain {
    TChain(TBatch& b, TItem& file)
        : item(file), run(b.files, file.input, file.output, b.plan.force),
          chosen(ChooseRunCipher(b.plan.cipher, b.plan.direction, run, b.keys)),
          cipher(dynamic_cast<TVLM_blockcipher*>(chosen.cipher.get()))
    {
    }
    ~TChain() { chosen.cipher->Wipe(); }
    TChain(const TChain&) = delete;
    TChain& operator=(const TChain&) = delete;

    // Creates the output and keys the cipher; false for a file that is not
    // one chain of known length (a pipe named as input), to be run whole.
    bool Start()
    {
        if (!cipher || cipher->CipherMode != cmCBC || !run.Length())
            return false;
        reader.emplace(run.Open(), run.Length(), ChainChunkSize);
        chosen.key->Key(*cipher);
        cipher->ReadChain(value.data());
        return true;
    }

    // Runs `step` on the chain; what it raises fails the file as its run
    // would (the output discarded), giving it its outcome. True when nothing
    // was raised.
    template <class F>
    bool Attempt(const TBatch& b, F step)
    {
        try {
            try {
                step();
            } catch (...) {
                run.Fail(b.plan.direction);
            }
            return true;
        } catch (...) {
            Settle(b, item);
            return false;
        }
    }

    TItem& item;
    TFileRun run;
    TRunCipher chosen;
    TVLM_blockcipher* cipher;
    std::optional<TChunkReader> reader;
    SecureArray<std::uint8_t, MaxBlockBytes> value; // the last cipher block, the initial vector first
    bool last = false;                              // its last chunk read
};

using TChains = std::vector<std::unique_ptr<TChain>>;

// The chains between steps, and the files not opened yet, which threads
// take in the run order.
class TChainSet final {
public:
    TChainSet(TBatch& b, std::size_t threads)
        : b_(b), threads_(threads),
          most_(b.plan.jobs ? b.plan.jobs
                            : std::clamp<std::size_t>(OpenFilesLimit() / DescriptorsPerChain, 1,
                                                      std::min(MaxOpenChains, ChainsPerThread * threads)))
    {
    }

    // Chains for this thread's next step, and files to open as chains:
    // its share of those left, waiting while others hold them all. False
    // once every file is done.
    bool Take(TChains& chains, std::vector<TItem*>& opening)
    {
        std::unique_lock lock(m_);
        for (;;) {
            const std::size_t left = open_ + b_.work.size() - next_;
            if (left == 0)
                return false;
            // Of the chains that can be open at once: with more files than
            // that, the first threads would otherwise take them all.
            const std::size_t share = std::clamp<std::size_t>(std::min(left, most_) / threads_, 1, MaxChainsTogether);
            for (; opening.size() < share && next_ < b_.work.size() && open_ < most_; ++open_)
                opening.push_back(b_.work[next_++]);
            for (; chains.size() + opening.size() < share && !idle_.empty(); idle_.pop_front())
                chains.push_back(std::move(idle_.front()));
            if (!chains.empty() || !opening.empty())
                return true;
            changed_.wait(lock);
        }
    }

    // The chains of a step back, for the next, and `ended` taken that are done.
    void GiveBack(TChains& chains, std::size_t ended)
    {
        {
            const std::lock_guard lock(m_);
            for (std::unique_ptr<TChain>& c : chains)
                idle_.push_back(std::move(c));
            open_ -= ended;
        }
        chains.clear();
        changed_.notify_all();
    }

private:
    TBatch& b_;
    const std::size_t threads_, most_;
    std::mutex m_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<TChain>> idle_;
    std::size_t next_ = 0, open_ = 0; // open_: taken from the files and not ended
};

// Starts the file's chain; a file that cannot be one runs whole here. Null
// once the file is over either way.
std::unique_ptr<TChain> OpenChain(TBatch& b, TItem& item)
{
    std::unique_ptr<TChain> chain;
    try {
        if (InterruptRequested())
            throw std::runtime_error("not started: interrupted");
        chain = std::make_unique<TChain>(b, item);
        if (chain->Start())
            return chain;
        RunWhole(b, item, chain->run, chain->chosen);
        item.outcome = TOutcome::Done;
    } catch (...) {
        Settle(b, item);
    }
    ++b.finished;
    return nullptr;
}

// One chunk of each chain: read, ciphered together, written, and the output
// committed after its last. Leaves in `chains` those that go on; returns
// how many ended.
std::size_t Step(TBatch& b, TChains& chains, std::vector<TChunkBuffer>& buffers)
{
    buffers.resize(std::max(buffers.size(), chains.size()));
    std::vector<TVLM_cbcchain> spans;
    TChains read;
    for (std::size_t i = 0; i < chains.size(); ++i) {
        TChain& c = *chains[i];
        std::uint32_t size = 0;
        std::uint8_t* data = nullptr;
        if (c.Attempt(b, [&] {
                if (InterruptRequested())
                    throw std::runtime_error("interrupted");
                data = buffers[i].Reserve(c.reader->Next());
                c.reader->Read(data, size, c.last);
            })) {
            spans.push_back({data, data, size, c.value.data()});
            read.push_back(std::move(chains[i]));
        } else {
            ++b.finished;
        }
    }
    // Encrypting, every file has the algorithm asked for and the first key.
    if (!read.empty())
        read.front()->cipher->EncryptChainsCBC(spans);
    std::size_t ended = chains.size() - read.size();
    chains.clear();
    for (std::size_t i = 0; i < read.size(); ++i) {
        TChain& c = *read[i];
        bool synced = false;
        const bool written = c.Attempt(b, [&] {
            WriteChunk(c.run.Output(), spans[i].out, spans[i].byteCount);
            if (c.last)
                synced = c.run.Commit();
        });
        if (written)
            b.bytes += spans[i].byteCount;
        if (written && !c.last) {
            chains.push_back(std::move(read[i]));
            continue;
        }
        if (written) {
            try {
                Committed(b, c.item, c.chosen, c.run, synced);
                c.item.outcome = TOutcome::Done;
            } catch (...) {
                Settle(b, c.item);
            }
        }
        ++ended;
        ++b.finished;
    }
    return ended;
}

void AdvanceChains(TBatch& b, TChainSet& set)
{
    std::vector<TChunkBuffer> buffers;
    TChains chains;
    std::vector<TItem*> opening;
    while (set.Take(chains, opening)) {
        std::size_t ended = 0;
        for (TItem* item : opening) {
            if (std::unique_ptr<TChain> chain = OpenChain(b, *item))
                chains.push_back(std::move(chain));
            else
                ++ended;
        }
        opening.clear();
        ended += Step(b, chains, buffers);
        set.GiveBack(chains, ended);
    }
}

// `work` on `threads` threads, which share b.budget processors; this
// thread tells the progress meanwhile.
void RunAll(TBatch& b, std::size_t threads, const std::function<void()>& work, std::uint64_t total,
            const std::function<void(const TBatchProgress&)>& progress)
{
    std::mutex m;
    std::condition_variable changed;
    std::size_t running = 0;
    {
        std::vector<std::jthread> pool;
        for (std::size_t t = 0; t < threads; ++t) {
            {
                const std::lock_guard lock(m);
                ++running;
            }
            try {
                pool.emplace_back([&] {
                    work();
                    const std::lock_guard lock(m);
                    --running;
                    changed.notify_one();
                });
            } catch (const std::system_error&) {
                // No more threads to be had (a process or memory limit): the
                // ones started share the work, or this one does it alone.
                const std::lock_guard lock(m);
                --running;
                break;
            }
        }
        if (pool.empty())
            work();
        // Shown at least once, at the end, however quickly the runs went.
        std::unique_lock lock(m);
        for (;;) {
            const bool over = running == 0;
            progress({b.finished.load(), b.work.size(), b.bytes.load(), total});
            if (over)
                break;
            changed.wait_for(lock, std::chrono::milliseconds(200));
        }
    }
}

} // namespace

bool HasSuffix(const std::string& name, const std::string& suffix)
{
    const std::string base = name.substr(name.find_last_of(PathSeparators) + 1);
    return base.size() > suffix.size() && base.ends_with(suffix);
}

std::string OutputName(TFileJobDirection direction, const std::string& name, const std::string& suffix)
{
    if (direction == TFileJobDirection::Encrypt)
        return name + suffix;
    if (!HasSuffix(name, suffix))
        throw std::logic_error(name + " does not end in " + suffix);
    return name.substr(0, name.size() - suffix.size());
}

std::vector<TBatchItem> PlanBatch(const TBatchPlan& plan, const std::vector<std::string>& operands)
{
    TCollector collector(plan);
    for (const std::string& name : operands)
        collector.Operand(name);
    CheckPlan(collector.items, plan.passphraseFile);
    if (plan.skipExisting && !plan.force)
        SkipExisting(collector.items);
    return std::move(collector.items);
}

std::vector<TBatchItem*> RunOrder(std::vector<TBatchItem>& items)
{
    std::vector<std::vector<TItem*>> groups;
    std::unordered_map<std::string, std::size_t> group;
    std::size_t pending = 0;
    for (TItem& item : items) {
        if (item.outcome != TOutcome::Pending)
            continue;
        const std::size_t cut = item.output.find_last_of(PathSeparators);
        const auto [at, added] =
            group.try_emplace(cut == std::string::npos ? std::string() : item.output.substr(0, cut), groups.size());
        if (added)
            groups.emplace_back();
        groups[at->second].push_back(&item);
        ++pending;
    }
    std::vector<TItem*> order;
    order.reserve(pending);
    for (std::size_t i = 0; order.size() < pending; ++i)
        for (const std::vector<TItem*>& g : groups)
            if (i < g.size())
                order.push_back(g[i]);
    return order;
}

void RunBatch(const TBatchPlan& plan, std::vector<TBatchItem>& items, const TKeyCandidates& keys,
              const std::function<void(const TBatchProgress&)>& progress)
{
    std::vector<TItem*> work = RunOrder(items);
    if (work.empty())
        return;
    std::uint64_t total = 0;
    for (const TItem* item : work)
        total += item->size;
    const std::unique_ptr<IFileSystem> files = CreateFileSystem(plan.force);
    TBatch batch{plan, keys, *files, std::move(work)};
    batch.jobs = plan.jobs ? plan.jobs : Processors();
    batch.budget = plan.threads ? plan.threads : Processors();
    if (plan.direction == TFileJobDirection::Encrypt && !plan.age) {
        const std::size_t threads = std::min<std::size_t>({batch.budget, batch.work.size(), batch.jobs});
        TChainSet chains(batch, threads);
        RunAll(
            batch, threads, [&] { AdvanceChains(batch, chains); }, total, progress);
    } else {
        RunAll(
            batch, std::min<std::size_t>(batch.jobs, batch.work.size()), [&] { Work(batch); }, total, progress);
    }
}
