// encrypt-files and decrypt-files: many files under one pass phrase, each a
// run of its own on a pool of threads.
#include "cli/commands.h"

#include <dirent.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cipher/wipe.h"
#include "cli/filerun.h"
#include "cli/passphrase.h"
#include "cli/progress.h"
#include "cli/secrettext.h"
#include "cli/usage.h"

namespace {

std::string Reason(int error) { return std::strerror(error); }

struct TItem {
    enum class TOutcome { Pending, Done, Failed, Skipped };
    std::string input, output;
    TOutcome outcome = TOutcome::Pending;
    std::string reason;
    std::uint64_t size = 0;
};
using TOutcome = TItem::TOutcome;

// The files a command line names: operands, and with -r what is below them.
class TCollector final {
public:
    TCollector(const TOptions& o, bool decrypt) : o_(o), decrypt_(decrypt) {}

    void Operand(const std::string& name)
    {
        struct stat st {};
        if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (!o_.recursive)
                return Note(name, TOutcome::Skipped, "is a directory (use -r to walk it)");
            std::vector<std::pair<dev_t, ino_t>> path{{st.st_dev, st.st_ino}};
            return Walk(name, path);
        }
        // Whatever else is wrong with it, the run reports.
        File(name, false, st.st_size);
    }

    std::vector<TItem> items;

private:
    void Note(const std::string& name, TOutcome outcome, const std::string& reason)
    {
        items.push_back({name, {}, outcome, reason});
    }

    // Regular files only: a link is followed only when asked, and a
    // directory already on the way down is not entered again.
    void Walk(const std::string& dir, std::vector<std::pair<dev_t, ino_t>>& path)
    {
        std::vector<std::string> names;
        DIR* d = ::opendir(dir.c_str());
        if (!d)
            return Note(dir, TOutcome::Failed, Reason(errno));
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        ::closedir(d);
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            const std::string name = dir + (dir.ends_with('/') ? "" : "/") + n;
            struct stat st {};
            if (::lstat(name.c_str(), &st) != 0) {
                Note(name, TOutcome::Failed, Reason(errno));
                continue;
            }
            if (S_ISLNK(st.st_mode)) {
                if (!o_.followLinks) {
                    Note(name, TOutcome::Skipped, "symbolic link, not followed (use --follow-links)");
                    continue;
                }
                if (::stat(name.c_str(), &st) != 0) {
                    Note(name, TOutcome::Failed, "symbolic link to nothing usable: " + Reason(errno));
                    continue;
                }
            }
            if (S_ISDIR(st.st_mode)) {
                const std::pair id{st.st_dev, st.st_ino};
                if (std::find(path.begin(), path.end(), id) != path.end()) {
                    Note(name, TOutcome::Skipped, "leads back to a directory being walked");
                    continue;
                }
                path.push_back(id);
                Walk(name, path);
                path.pop_back();
            } else if (S_ISREG(st.st_mode)) {
                File(name, true, st.st_size);
            } else {
                Note(name, TOutcome::Skipped, "not a regular file");
            }
        }
    }

    // Encrypting, a walk passes over files that already carry the suffix;
    // decrypting, it takes only those.
    void File(const std::string& name, bool walked, off_t size)
    {
        const std::string& suffix = o_.suffix;
        const std::string base = name.substr(name.find_last_of('/') + 1);
        const bool suffixed = base.size() > suffix.size() && base.ends_with(suffix);
        if (!decrypt_ && walked && suffixed)
            return Note(name, TOutcome::Skipped, "ends in " + suffix + " already");
        if (decrypt_ && !suffixed) {
            if (!walked)
                Note(name, TOutcome::Failed, "name does not end in " + suffix);
            return;
        }
        const std::string output = decrypt_ ? name.substr(0, name.size() - suffix.size()) : name + suffix;
        items.push_back({name, output, TOutcome::Pending, {}, size > 0 ? std::uint64_t(size) : 0});
    }

    const TOptions& o_;
    bool decrypt_;
};

// The first SIGINT, SIGTERM or SIGHUP stops every file at its next slice, so
// that each run's own clean-up removes its temporary file; the process then
// ends by that signal. A second one ends it at once. Signals the caller
// ignores (nohup) stay ignored. SIGXFSZ is ignored, so that a write past the
// file size limit fails that file only.
std::atomic<int> interruptedBy{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void StopBatch(int signal)
{
    interruptedBy = signal;
    ::signal(signal, SIG_DFL);
}

class TBatchInterrupts final {
public:
    TBatchInterrupts()
    {
        struct sigaction action {};
        action.sa_handler = StopBatch;
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(Signals); ++i) {
            ::sigaction(Signals[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler != SIG_IGN)
                ::sigaction(Signals[i], &action, nullptr);
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previousFileSize_);
    }
    ~TBatchInterrupts()
    {
        for (std::size_t i = 0; i < std::size(Signals); ++i)
            ::sigaction(Signals[i], &previous_[i], nullptr);
        ::sigaction(SIGXFSZ, &previousFileSize_, nullptr);
    }
    TBatchInterrupts(const TBatchInterrupts&) = delete;
    TBatchInterrupts& operator=(const TBatchInterrupts&) = delete;

private:
    static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous_[std::size(Signals)]{};
    struct sigaction previousFileSize_ {};
};

unsigned Processors()
{
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The input goes only once its output is on the disk, and only when its
// name still leads to the very file that was read.
void RemoveInput(const std::string& name, const TPosixFile& input, bool synced)
{
    const std::string kept = name + ": output written, input kept: ";
    if (!synced)
        throw EFileError(kept + "the output is not a regular file");
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0)
        throw EFileError(kept + Reason(errno));
    if (S_ISLNK(st.st_mode))
        throw EFileError(kept + "it is a symbolic link");
    if (st.st_dev != input.Device() || st.st_ino != input.Inode())
        throw EFileError(kept + "the name now leads to another file");
    if (::unlink(name.c_str()) != 0)
        throw EFileError(kept + Reason(errno));
}

struct TBatch {
    const TOptions& o;
    TFileJobDirection direction;
    const std::string& passphrase;
    std::vector<TItem*> work;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::atomic<std::uint64_t> bytes{0};
};

void RunItem(TBatch& b, TItem& item)
{
    TFileRun run(item.input, item.output, b.o.force);
    // Each run keys from its own copy, which the pass wipes.
    std::string passphrase;
    TWipeOnExit wipe{passphrase};
    AppendSecret(passphrase, b.passphrase.data(), b.passphrase.size());
    std::unique_ptr<TVLM_cipher> cipher = b.o.algorithm->Create();
    std::uint64_t counted = 0;
    const auto progress = [&](std::uint64_t done) {
        b.bytes += done - counted;
        counted = done;
        if (interruptedBy != 0)
            throw std::runtime_error("interrupted");
    };
    const bool synced = run.Run(b.direction, *cipher, passphrase, progress, false);
    if (b.o.removeInput)
        RemoveInput(item.input, run.Input(), synced);
}

void Work(TBatch& b)
{
    for (std::size_t i; (i = b.next++) < b.work.size();) {
        TItem& item = *b.work[i];
        item.outcome = TOutcome::Failed;
        try {
            if (interruptedBy != 0)
                throw std::runtime_error("not started: interrupted");
            RunItem(b, item);
            item.outcome = TOutcome::Done;
        } catch (const std::exception& e) {
            item.reason = e.what();
        } catch (...) {
            item.reason = "unknown error";
        }
        ++b.finished;
    }
}

// All runs on `jobs` threads; this thread shows the progress meanwhile.
void RunAll(TBatch& b, unsigned jobs, std::uint64_t total)
{
    const std::size_t threads = std::min<std::size_t>(jobs, b.work.size());
    std::mutex m;
    std::condition_variable changed;
    std::size_t running = threads;
    TProgressLine progress(!b.o.quiet, total);
    {
        std::vector<std::jthread> pool;
        for (std::size_t t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                Work(b);
                const std::lock_guard lock(m);
                --running;
                changed.notify_one();
            });
        std::unique_lock lock(m);
        while (running > 0) {
            changed.wait_for(lock, std::chrono::milliseconds(200));
            const std::string label =
                std::to_string(b.finished.load()) + "/" + std::to_string(b.work.size()) + " files  ";
            progress.Update(b.bytes, label);
        }
    }
}

// "NAME: reason", the name not twice where the reason starts with it.
void Report(const TItem& item, const char* prefix)
{
    const bool named = item.reason.starts_with(item.input + ": ");
    std::fprintf(stderr, "vellumor-cli: %s%s%s%s\n", named ? "" : item.input.c_str(), named ? "" : ": ", prefix,
                 item.reason.c_str());
}

} // namespace

int RunBatchCommand(const TOptions& o, TFileJobDirection direction)
{
    if (o.operands.empty())
        throw EUsage(o.command + " needs at least one FILE");
    for (const std::string& name : o.operands)
        if (name == "-")
            throw EUsage(o.command + " takes files, not standard input ('-'); use ./- for a file of that name");
    TCollector collector(o, direction == TFileJobDirection::Decrypt);
    for (const std::string& name : o.operands)
        collector.Operand(name);
    std::vector<TItem>& items = collector.items;

    std::vector<TItem*> work;
    std::uint64_t total = 0;
    for (TItem& item : items)
        if (item.outcome == TOutcome::Pending) {
            work.push_back(&item);
            total += item.size;
        }
    std::string passphrase;
    TWipeOnExit wipe{passphrase};
    if (!work.empty()) {
        passphrase = ReadPassphrase(o.passphrase, direction == TFileJobDirection::Encrypt);
        WipeStackBelow();
    }
    TBatch batch{o, direction, passphrase, std::move(work)};
    {
        const TBatchInterrupts interrupts;
        RunAll(batch, o.jobs ? o.jobs : Processors(), total);
    }

    std::size_t counts[4]{};
    for (const TItem& item : items) {
        ++counts[static_cast<int>(item.outcome)];
        if (item.outcome == TOutcome::Failed)
            Report(item, "");
        else if (item.outcome == TOutcome::Skipped)
            Report(item, "skipped: ");
    }
    const std::size_t failed = counts[static_cast<int>(TOutcome::Failed)];
    if (!o.quiet || failed > 0)
        std::fprintf(stderr, "vellumor-cli: %zu done, %zu failed, %zu skipped\n",
                     counts[static_cast<int>(TOutcome::Done)], failed, counts[static_cast<int>(TOutcome::Skipped)]);
    if (const int signal = interruptedBy.load()) {
        std::fflush(stderr);
        ::raise(signal);
        return 128 + signal;
    }
    return failed > 0 ? 1 : 0;
}
