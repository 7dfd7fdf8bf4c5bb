#include "job/cipherpass.h"

#include <algorithm>
#include <memory>
#include <string>

#include "job/sizetext.h"

namespace {

// The stream operation takes 32-bit counts; larger inputs run in slices.
// A slice is a whole number of chunks, so the slices chain as one pass.
constexpr std::uint32_t SliceSize = 1024 * TVLM_cipher::StreamChunkSize;

// The stream operation ignores what a write reports; this does not.
class TCheckedTarget final : public TVLM_stream {
public:
    explicit TCheckedTarget(TVLM_stream& target) : target_(target) {}

    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) override { return target_.Read(buffer, count); }
    std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count) override
    {
        const std::uint32_t n = target_.Write(buffer, count);
        if (n != count)
            throw EFileJobShort(EFileJobShort::TSide::Output, "wrote " + PartOfWholeText(n, count));
        return n;
    }
    std::uint64_t Size() override { return target_.Size(); }

private:
    TVLM_stream& target_;
};

struct TWipeCipher {
    explicit TWipeCipher(TVLM_cipher& wiped) : cipher(wiped) {}
    ~TWipeCipher() { cipher.Wipe(); }
    TWipeCipher(const TWipeCipher&) = delete;
    TWipeCipher& operator=(const TWipeCipher&) = delete;

    TVLM_cipher& cipher;
};

} // namespace

void CipherPass(TFileJobDirection direction, TVLM_cipher& cipher, const TPassphraseKey& key, TVLM_stream& input,
                TVLM_stream& output, std::optional<std::uint64_t> byteCount, const TFileJobProgress& progress)
{
    TWipeCipher wipe{cipher};
    key.Key(cipher);
    const auto op =
        direction == TFileJobDirection::Encrypt ? &TVLM_cipher::EncryptFromStream : &TVLM_cipher::DecryptFromStream;
    TCheckedTarget target(output);
    std::uint64_t done = 0;
    for (;;) {
        const std::uint64_t left = byteCount ? *byteCount - done : SliceSize;
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, SliceSize));
        if (want == 0)
            break;
        const std::uint32_t got = (cipher.*op)(input, target, want);
        done += got;
        if (progress)
            progress(done);
        if (got < want) {
            if (byteCount)
                throw EFileJobShort(EFileJobShort::TSide::Input, "ended after " + PartOfWholeText(done, *byteCount));
            break;
        }
    }
    // A size that was wrong when the input was opened (a growing file, a
    // file system that reports none) would otherwise cut the result short.
    std::uint8_t probe;
    if (byteCount && input.Read(&probe, 1) != 0)
        throw EFileJobShort(EFileJobShort::TSide::Input, "is larger than its size when opened");
}
