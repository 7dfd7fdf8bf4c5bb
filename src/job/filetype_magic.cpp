#include "job/filetype.h"

#include <magic.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

// A libmagic handle, loaded with the system's database. Not to be used by
// two threads at once.
class TMagic final {
public:
    // No decompression: it would run helper programs on the data.
    TMagic() : cookie_(magic_open(MAGIC_NO_CHECK_COMPRESS | MAGIC_ERROR))
    {
        if (cookie_ && magic_load(cookie_, nullptr) != 0) {
            magic_close(cookie_);
            cookie_ = nullptr;
        }
    }
    ~TMagic()
    {
        if (cookie_)
            magic_close(cookie_);
    }
    TMagic(const TMagic&) = delete;
    TMagic& operator=(const TMagic&) = delete;

    std::string Describe(std::span<const std::uint8_t> bytes)
    {
        const char* text = cookie_ ? magic_buffer(cookie_, bytes.data(), bytes.size()) : nullptr;
        if (!text || std::string_view(text) == "data")
            return {};
        return text;
    }

private:
    magic_t cookie_;
};

// Each handle holds its own copy of the database, megabytes of it (a batch
// of 64 jobs, one handle each, peaked at 557 MB): the process keeps a few,
// made as they are first wanted and lent out one thread at a time.
class TMagicPool final {
public:
    std::string Describe(std::span<const std::uint8_t> bytes)
    {
        std::unique_ptr<TMagic> magic = Borrow();
        struct TReturn {
            TMagicPool& pool;
            std::unique_ptr<TMagic>& magic;
            ~TReturn() { pool.Return(std::move(magic)); }
        } giveBack{*this, magic};
        return magic->Describe(bytes);
    }

private:
    static constexpr std::size_t MaxHandles = 4;

    std::unique_ptr<TMagic> Borrow()
    {
        std::unique_lock lock(lock_);
        returned_.wait(lock, [&] { return !idle_.empty() || made_ < MaxHandles; });
        if (idle_.empty()) {
            ++made_;
            lock.unlock();
            try {
                return std::make_unique<TMagic>(); // loaded while the others go on
            } catch (...) {
                lock.lock();
                --made_;
                lock.unlock();
                returned_.notify_one();
                throw;
            }
        }
        std::unique_ptr<TMagic> magic = std::move(idle_.back());
        idle_.pop_back();
        return magic;
    }

    void Return(std::unique_ptr<TMagic> magic)
    {
        {
            const std::lock_guard lock(lock_);
            idle_.push_back(std::move(magic));
        }
        returned_.notify_one();
    }

    std::mutex lock_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<TMagic>> idle_;
    std::size_t made_ = 0;
};

} // namespace

std::string DescribeFileType(std::span<const std::uint8_t> bytes)
{
    static TMagicPool pool;
    return pool.Describe(bytes);
}

bool HaveFileTypeLibrary() { return true; }
