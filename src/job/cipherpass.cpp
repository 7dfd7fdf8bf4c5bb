#include "job/cipherpass.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cipher/wipe.h"
#include "job/passthreads.h"
#include "job/sizetext.h"
#include "platform/processors.h"

namespace {

// Progress is reported once per slice, not per chunk: the window repaints
// on each report.
constexpr std::uint32_t SliceSize = 8 * PassChunkSize;
static_assert(PassChunkSize % TVLM_cipher::StreamChunkSize == 0);

// The ring's slots at least where a pass's threads share the processors:
// DES decryption on two of them (AVX-512, two cipher threads of the rule)
// took 1.05x the time of eight cipher threads with five slots, the same
// with as many as eight threads' (measured in BENCHMARKS.md).
constexpr std::size_t SharedRingSlots = 11;

// Where the chunks start. The kernel's copy into a buffer off a 32-byte
// boundary ran at a third of its speed on AMD Zen 3, and a large block from
// operator new starts 16 bytes into a page.
constexpr std::align_val_t ChunkAlignment{4096};
static_assert(PassChunkSize % static_cast<std::size_t>(ChunkAlignment) == 0);

struct TAlignedDelete {
    void operator()(std::uint8_t* ring) const { ::operator delete[](ring, ChunkAlignment); }
};

struct TWipeCipher {
    explicit TWipeCipher(TVLM_cipher& wiped) : cipher(wiped) {}
    ~TWipeCipher() { cipher.Wipe(); }
    TWipeCipher(const TWipeCipher&) = delete;
    TWipeCipher& operator=(const TWipeCipher&) = delete;

    TVLM_cipher& cipher;
};

// A copy of the caller's cipher, wiped before it goes.
struct TWipeAndDelete {
    void operator()(TVLM_cipher* cipher) const
    {
        cipher->Wipe();
        delete cipher;
    }
};
using TCipherCopy = std::unique_ptr<TVLM_cipher, TWipeAndDelete>;

// One chunk of the stream on its way from the input to the output. Free
// slots belong to the reader, read ones to the cipher, ciphered ones to the
// writer; the state changes under the pass's lock.
struct TSlot {
    enum class TState { Free, Read, Ciphered };
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t used = 0;    // the most it has held, to erase
    std::uint64_t offset = 0;  // of its first byte in the input
    std::uint32_t written = 0; // what the writer writes: size, or what the sealer made of it
    // For CBC decryption: the cipher block before the chunk, the initial
    // vector before the first.
    std::array<std::uint8_t, MaxBlockBytes> chain{};
    // Raised once the chunk is written: where the stream failed.
    std::exception_ptr failure;
    bool last = false;
    TState state = TState::Free;
};

class TPass final {
public:
    TPass(TFileJobDirection direction, TVLM_cipher& cipher, const TPassphraseKey& key, TVLM_stream& input,
          TVLM_stream& output, std::optional<std::uint64_t> byteCount, unsigned threads, IChunkSealer* sealer);
    ~TPass();
    TPass(const TPass&) = delete;
    TPass& operator=(const TPass&) = delete;

    void Run(const TFileJobProgress& progress);

private:
    TSlot& Slot(std::uint64_t sequence) { return slots_[sequence % slots_.size()]; }
    // Sets up the ring with `wanted` slots, or with fewer down to one where
    // memory is short; returns the count.
    std::size_t AllocateRing(std::size_t wanted, std::optional<std::uint64_t> byteCount);

    // Each stage handles its next chunk; false once it has handled the last
    // (or the pass was stopped). A thread of a stage runs it in a loop; a
    // stage without one runs on the calling thread, in turn with the others.
    bool ReadNext();
    bool CipherNext(TVLM_cipher& cipher);
    bool WriteNext(const TFileJobProgress& progress);
    // Fills a slot from the input; what fails is kept in it, for the writer.
    void Fill(TSlot& slot);
    // Ends the threads' waits: the pass goes no further.
    void Stop() noexcept;
    // The threads' first wait: until the headroom is given back, since the
    // input's buffer, allocated at its first read, is what it is kept for.
    void AwaitStart();

    TChunkReader reader_;
    IChunkSealer* const sealer_;
    TVLM_stream& output_;
    void (TVLM_cipher::*op_)(const std::uint8_t*, std::uint8_t*, std::uint32_t);
    // CBC decryption: each chunk is deciphered from the chain value its slot
    // carries, by whichever cipher takes it.
    bool independent_ = false;
    std::size_t blockSize_ = 0;
    std::array<std::uint8_t, MaxBlockBytes> chain_{}; // the last cipher block read, for the next slot

    // The first is the caller's; more for the chunks deciphered at once.
    std::vector<TVLM_cipher*> ciphers_;
    std::vector<TCipherCopy> copies_;
    bool threaded_ = false;

    std::unique_ptr<std::uint8_t[], TAlignedDelete> ring_;
    // Held back while the ring and the threads are set up, for what the
    // streams allocate once they run (a file's buffer each, of a chunk's
    // size): under a memory limit the pass takes fewer chunks and threads,
    // not the streams' room.
    std::unique_ptr<std::uint8_t[], TAlignedDelete> headroom_;
    std::vector<TSlot> slots_;
    std::uint64_t written_ = 0;

    // Each waits for its own: the reader for a free slot, the cipher threads
    // for a read one, the writer for its next ciphered. A hand-off wakes one
    // thread, the one that can take it. The helpers first wait together for
    // the start, once the headroom is given back.
    std::mutex lock_;
    std::condition_variable freed_, readable_, ciphered_, begun_;
    // Chunks are numbered from 0; the next each stage handles.
    std::uint64_t readNext_ = 0, cipherNext_ = 0, writeNext_ = 0;
    bool readDone_ = false, cipherDone_ = false, stopped_ = false, started_ = false;
};

TPass::TPass(TFileJobDirection direction, TVLM_cipher& cipher, const TPassphraseKey& key, TVLM_stream& input,
             TVLM_stream& output, std::optional<std::uint64_t> byteCount, unsigned threads, IChunkSealer* sealer)
    : reader_(input, byteCount), sealer_(sealer), output_(output),
      op_(direction == TFileJobDirection::Encrypt ? &TVLM_cipher::EncryptBuffer : &TVLM_cipher::DecryptBuffer)
{
    key.Key(cipher);
    ciphers_.push_back(&cipher);
    if (CiphersChunksApart(cipher, direction)) {
        auto& block = static_cast<TVLM_blockcipher&>(cipher);
        independent_ = true;
        blockSize_ = block.QueryBlockSize() / 8;
        block.ReadChain(chain_.data());
    }

    threads = std::min(threads == 0 ? PassThreads(cipher, direction, Processors()) : threads, PassMaxThreads);
    // A pass of one chunk has nothing to overlap. A stream of unknown length
    // (a pipe, a terminal) may stall for good, and a read on another thread
    // could not be abandoned when the pass stops: it is read in turn.
    const std::uint64_t chunks = byteCount ? *byteCount / PassChunkSize + 1 : 1;
    threaded_ = threads > 1 && chunks > 1;
    std::size_t parallel = independent_ && threaded_ ? std::min<std::uint64_t>(threads, chunks) : 1;
    if (threaded_) {
        try {
            // Called, not a new-expression, which the compiler may leave out.
            headroom_.reset(static_cast<std::uint8_t*>(::operator new[](2 * PassChunkSize, ChunkAlignment)));
        } catch (const std::bad_alloc&) {
            // Less room than that: the ring below takes what there is.
        }
    }

    // A chunk in each stage, one more for each cipher thread, and one to
    // spare so that a stage that is a little late stalls no other. Where the
    // threads outnumber the processors they take turns in time slices, so
    // each stage runs in bursts: a deeper ring keeps the others fed.
    std::size_t wanted = threaded_ ? parallel + 3 : 1;
    if (independent_ && threaded_ && parallel + 2 > Processors())
        wanted = std::max(wanted, SharedRingSlots);
    const std::size_t slots = AllocateRing(wanted, byteCount);
    // With fewer slots than that (too little memory for the ring) the
    // stages still overlap; with one they take turns on this thread.
    threaded_ = slots > 1;
    parallel = threaded_ ? std::min(parallel, slots) : 1;
    try {
        for (std::size_t i = 1; i < parallel; ++i) {
            copies_.emplace_back(cipher.ClassType().Create().release());
            key.Key(*copies_.back());
            ciphers_.push_back(copies_.back().get());
        }
    } catch (const std::bad_alloc&) {
        // The keyed copies decipher; fewer of them only take longer.
    }
}

std::size_t TPass::AllocateRing(std::size_t wanted, std::optional<std::uint64_t> byteCount)
{
    const std::uint32_t chunk =
        byteCount
            ? static_cast<std::uint32_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(*byteCount, 1), PassChunkSize))
            : PassChunkSize;
    const auto capacity = static_cast<std::uint32_t>(sealer_ ? sealer_->SealedSize(chunk) : chunk);
    // More than one slot only for a file of more than one chunk: each slot
    // is then a whole chunk, and starts aligned. Under a memory limit the
    // pass takes as many as there is room for; one it cannot do without.
    std::size_t slots = wanted;
    for (;;) {
        try {
            ring_.reset(new (ChunkAlignment) std::uint8_t[slots * capacity]);
            break;
        } catch (const std::bad_alloc&) {
            if (slots > 1)
                --slots;
            else if (headroom_)
                headroom_.reset(); // room for one chunk only: no threads
            else
                throw;
        }
    }
    slots_.resize(slots);
    for (std::size_t i = 0; i < slots; ++i)
        slots_[i].data = ring_.get() + i * capacity;
    return slots;
}

TPass::~TPass()
{
    // The slots held plain text on one side or the other.
    for (TSlot& slot : slots_) {
        SecureZero(slot.data, slot.used);
        SecureZero(slot.chain.data(), slot.chain.size());
    }
    SecureZero(chain_.data(), chain_.size());
}

void TPass::Fill(TSlot& slot)
{
    slot.size = 0;
    slot.offset = reader_.Done();
    slot.failure = nullptr;
    slot.last = false;
    if (independent_)
        slot.chain = chain_;
    try {
        // A read that fails may have filled part of the slot.
        slot.used = std::max(slot.used, reader_.Next());
        reader_.Read(slot.data, slot.size, slot.last);
        if (independent_ && slot.size >= blockSize_)
            std::memcpy(chain_.data(), slot.data + slot.size - blockSize_, blockSize_);
    } catch (...) {
        slot.failure = std::current_exception();
        slot.last = true;
    }
}

bool TPass::ReadNext()
{
    TSlot* slot;
    {
        std::unique_lock lock(lock_);
        slot = &Slot(readNext_);
        freed_.wait(lock, [&] { return stopped_ || readDone_ || slot->state == TSlot::TState::Free; });
        if (stopped_ || readDone_)
            return false;
    }
    Fill(*slot);
    const bool last = slot->last;
    {
        const std::lock_guard lock(lock_);
        slot->state = TSlot::TState::Read;
        ++readNext_;
        readDone_ = last;
    }
    readable_.notify_one();
    return !last;
}

bool TPass::CipherNext(TVLM_cipher& cipher)
{
    TSlot* slot;
    std::uint64_t sequence;
    bool last;
    {
        std::unique_lock lock(lock_);
        readable_.wait(lock, [&] { return stopped_ || cipherDone_ || cipherNext_ < readNext_; });
        if (stopped_ || cipherDone_)
            return false;
        sequence = cipherNext_++;
        slot = &Slot(sequence);
        last = cipherDone_ = slot->last;
    }
    // The other cipher threads have no more to wait for.
    if (last)
        readable_.notify_all();
    try {
        if (independent_)
            static_cast<TVLM_blockcipher&>(cipher).LoadIV(slot->chain.data());
        (cipher.*op_)(slot->data, slot->data, slot->size);
        slot->written = slot->size;
        // A chunk that failed to be read is written no further.
        if (sealer_ && !slot->failure) {
            slot->written = static_cast<std::uint32_t>(sealer_->Seal(slot->offset, slot->data, slot->size, slot->last));
            slot->used = std::max(slot->used, slot->written);
        }
    } catch (...) {
        slot->failure = std::current_exception();
        slot->size = slot->written = 0;
    }
    bool next;
    {
        const std::lock_guard lock(lock_);
        slot->state = TSlot::TState::Ciphered;
        next = sequence == writeNext_;
    }
    // A chunk ciphered ahead of the writer's waits for it to come by.
    if (next)
        ciphered_.notify_one();
    return !last;
}

bool TPass::WriteNext(const TFileJobProgress& progress)
{
    TSlot* slot;
    {
        std::unique_lock lock(lock_);
        slot = &Slot(writeNext_);
        ciphered_.wait(lock, [&] { return slot->state == TSlot::TState::Ciphered; });
    }
    WriteChunk(output_, slot->data, slot->written);
    const std::uint64_t before = written_;
    written_ += slot->size;
    if (progress && (slot->last || before / SliceSize != written_ / SliceSize))
        progress(written_);
    if (slot->failure)
        std::rethrow_exception(slot->failure);
    const bool last = slot->last;
    {
        const std::lock_guard lock(lock_);
        slot->state = TSlot::TState::Free;
        ++writeNext_;
    }
    freed_.notify_one();
    return !last;
}

void TPass::Stop() noexcept
{
    {
        const std::lock_guard lock(lock_);
        stopped_ = true;
    }
    freed_.notify_all();
    readable_.notify_all();
    ciphered_.notify_all();
    begun_.notify_all();
}

void TPass::AwaitStart()
{
    std::unique_lock lock(lock_);
    begun_.wait(lock, [&] { return started_ || stopped_; });
}

void TPass::Run(const TFileJobProgress& progress)
{
    std::vector<std::jthread> helpers;
    // Declared after the threads, so that they are stopped before they are
    // joined, whichever way the pass ends.
    struct TStopper {
        TPass& pass;
        ~TStopper() { pass.Stop(); }
    } stopper{*this};

    // A thread that cannot be had (a process or memory limit) leaves its
    // stage to the calling thread, or its chunks to the other cipher threads.
    bool reading = false;
    std::size_t ciphering = 0;
    if (threaded_) {
        try {
            helpers.emplace_back([this] {
                AwaitStart();
                while (ReadNext()) {
                }
            });
            reading = true;
            for (TVLM_cipher* cipher : ciphers_) {
                helpers.emplace_back([this, cipher] {
                    AwaitStart();
                    while (CipherNext(*cipher)) {
                    }
                });
                ++ciphering;
            }
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }
    headroom_.reset();
    {
        const std::lock_guard lock(lock_);
        started_ = true;
    }
    begun_.notify_all();
    do {
        if (!reading)
            ReadNext();
        if (ciphering == 0)
            CipherNext(*ciphers_.front());
    } while (WriteNext(progress));
}

} // namespace

TChunkBuffer::~TChunkBuffer() { Release(); }

void TChunkBuffer::Release() noexcept
{
    if (!data_)
        return;
    SecureZero(data_, capacity_);
    ::operator delete[](data_, ChunkAlignment);
}

TChunkBuffer::TChunkBuffer(TChunkBuffer&& other) noexcept : data_(other.data_), capacity_(other.capacity_)
{
    other.data_ = nullptr;
    other.capacity_ = 0;
}

std::uint8_t* TChunkBuffer::Reserve(std::uint32_t size)
{
    if (size > capacity_) {
        auto* data = new (ChunkAlignment) std::uint8_t[size];
        Release();
        data_ = data;
        capacity_ = size;
    }
    return data_;
}

std::uint32_t TChunkReader::Next() const
{
    const std::uint64_t left = byteCount_ ? *byteCount_ - done_ : chunkSize_;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(left, chunkSize_));
}

void TChunkReader::Read(std::uint8_t* data, std::uint32_t& size, bool& last)
{
    const std::uint32_t want = Next();
    size = want > 0 ? input_.Read(data, want) : 0;
    done_ += size;
    last = size < want || (byteCount_ && done_ == *byteCount_);
    if (size < want) {
        if (byteCount_)
            throw EFileJobShort(EFileJobShort::TSide::Input, "ended after " + PartOfWholeText(done_, *byteCount_));
    } else if (last) {
        // A size that was wrong when the input was opened (a growing file, a
        // file system that reports none) would otherwise cut the result short.
        std::uint8_t probe;
        if (input_.Read(&probe, 1) != 0)
            throw EFileJobShort(EFileJobShort::TSide::Input, "is larger than its size when opened");
    }
}

void WriteChunk(TVLM_stream& output, const std::uint8_t* data, std::uint32_t size)
{
    const std::uint32_t n = size > 0 ? output.Write(data, size) : 0;
    if (n != size)
        throw EFileJobShort(EFileJobShort::TSide::Output, "wrote " + PartOfWholeText(n, size));
}

void CipherPass(TFileJobDirection direction, TVLM_cipher& cipher, const TPassphraseKey& key, TVLM_stream& input,
                TVLM_stream& output, std::optional<std::uint64_t> byteCount, const TFileJobProgress& progress,
                unsigned threads, IChunkSealer* sealer)
{
    TWipeCipher wipe{cipher};
    try {
        TPass(direction, cipher, key, input, output, byteCount, threads, sealer).Run(progress);
    } catch (const std::bad_alloc&) {
        throw ENotEnoughMemory(direction);
    }
}
