#include "job/textrun.h"

#include <algorithm>
#include <string>

#include "cipher/base64.h"
#include "job/plausibility.h"

namespace {

// The pieces: a whole number of Base64 groups each (3 bytes to 4
// characters), so that no piece but the last needs padding.
constexpr std::uint32_t PlainPiece = 3 << 14;
constexpr std::uint32_t TextPiece = 4 << 14;

// The input, read a piece at a time with its total checked.
class TCountedInput {
public:
    explicit TCountedInput(IFileStream& input) : input_(input) {}

    // A short count only at the input's end.
    std::uint32_t Read(std::string& into, std::uint32_t count)
    {
        into.resize(count);
        const std::uint32_t n = input_.Read(reinterpret_cast<std::uint8_t*>(into.data()), count);
        into.resize(n);
        total_ += n;
        if (total_ > MaxTextInput)
            throw ETextTooLong();
        return n;
    }

private:
    IFileStream& input_;
    std::uint64_t total_ = 0;
};

void Write(IFileStream& out, const std::string& bytes)
{
    out.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
}

} // namespace

void EncryptTextRun(TVLM_cipher& cipher, IFileStream& input, IFileStream& output)
{
    TCountedInput in(input);
    std::string piece;
    for (std::uint32_t n = PlainPiece; n == PlainPiece;) {
        n = in.Read(piece, PlainPiece);
        Write(output, cipher.EncryptText(piece) + (n < PlainPiece ? "\n" : ""));
    }
}

TVerdict DecryptTextRun(TVLM_cipher& cipher, IFileStream& input, IFileStream& output, const TCipherRequest& request)
{
    TCountedInput in(input);
    std::string text, groups, start;
    bool judged = false;
    TVerdict verdict = TVerdict::Data;
    TBase64Groups checked;
    for (std::uint32_t n = TextPiece; n == TextPiece;) {
        n = in.Read(text, TextPiece);
        groups.clear();
        checked.Add(text.data(), n, groups);
        if (n < TextPiece)
            checked.Finish();
        std::string plain = cipher.DecryptText(groups);
        if (!judged) {
            const std::size_t taken = std::min(plain.size(), PlausibilitySampleSize - start.size());
            start.append(plain, 0, taken);
            plain.erase(0, taken);
            if (start.size() < PlausibilitySampleSize && n == TextPiece)
                continue;
            judged = true;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(start.data());
            verdict = CheckJudgement(request, JudgeStart({bytes, start.size()}), start.size());
            Write(output, start);
        }
        Write(output, plain);
    }
    return verdict;
}
