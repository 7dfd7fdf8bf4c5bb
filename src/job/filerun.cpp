#include "job/filerun.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

#include "job/plausibility.h"
#include "platform/walk.h"

namespace {

// The input with the bytes already read from it put back in front.
class TReplayedInput final : public TVLM_stream {
public:
    TReplayedInput(std::span<const std::uint8_t> start, TVLM_stream& rest) : start_(start), rest_(rest) {}

    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) override
    {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, start_.size()));
        if (n > 0)
            std::memcpy(buffer, start_.data(), n);
        start_ = start_.subspan(n);
        return n == count ? n : n + rest_.Read(buffer + n, count - n);
    }
    std::uint32_t Write(const std::uint8_t*, std::uint32_t) override { throw std::logic_error("an input written to"); }
    std::uint64_t Size() override { return rest_.Size(); }

private:
    std::span<const std::uint8_t> start_;
    TVLM_stream& rest_;
};

} // namespace

TFileRun::TFileRun(IFileSystem& files, const std::string& input, const std::string& output, bool replaceExisting)
    : files_(files), outputName_(output), input_(files.OpenRead(input)), length_(input_->Length())
{
    if (!replaceExisting && files.Exists(output, false))
        throw EOutputExists(output + ": already exists");
    files.CheckOutput(output, *input_);
}

std::span<const std::uint8_t> TFileRun::Start()
{
    if (!startRead_) {
        // A read is short only at the input's end.
        start_.resize(PlausibilitySampleSize);
        start_.resize(input_->Read(start_.data(), static_cast<std::uint32_t>(start_.size())));
        startRead_ = true;
    }
    return start_;
}

TVLM_stream& TFileRun::Open()
{
    // Until Commit the output is a temporary file, which Fail (or the
    // destructor, for anything else raised) removes; the file of that name
    // stays as it was.
    output_ = files_.Create(outputName_, *input_);
    startRead_ = true; // the input is read from here on, and then closed
    replayed_ = std::make_unique<TReplayedInput>(start_, *input_);
    return *replayed_;
}

bool TFileRun::Commit()
{
    input_->Close();
    const bool regular = output_->Id().has_value();
    output_->Commit();
    return regular;
}

void TFileRun::Fail(TFileJobDirection direction)
{
    std::string failure;
    try {
        throw;
    } catch (const EFileNotDurable&) {
        throw; // in place: nothing to discard
    } catch (const EFileJobShort& e) {
        // Its message says what fell short but not of which file.
        failure = (e.Side == EFileJobShort::TSide::Input ? input_->Name() : output_->Name()) + ": " + e.what();
    } catch (const std::bad_alloc&) {
        failure = ENotEnoughMemory(direction).what(); // its own text names nothing
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        output_.reset(); // a cancel: the temporary goes before it passes on
        throw;
    }
    throw EFileRunError(failure, output_->Discard());
}

bool TFileRun::Run(TFileJobDirection direction, TVLM_cipher& cipher, const TPassphraseKey& key,
                   const TFileJobProgress& progress, unsigned threads, TOutputFormat* format)
{
    TVLM_stream& input = Open();
    try {
        if (progress)
            progress(0);
        if (format)
            format->Begin(*output_);
        CipherPass(direction, cipher, key, input, *output_, length_, progress, threads, format);
        return Commit();
    } catch (...) {
        Fail(direction);
    }
}

void RemoveCommitted(const std::string& name, const TFileRun& run, bool synced)
{
    const std::string kept = name + ": output written, input kept: ";
    if (!synced || !run.InputId() || !run.InputState())
        throw EFileError(kept + "the output is not a regular file");
    try {
        RemoveInput(name, *run.InputId(), *run.InputState());
    } catch (const ENameError& e) {
        throw EFileError(kept + e.what());
    }
}
