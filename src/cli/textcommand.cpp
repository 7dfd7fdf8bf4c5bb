#include "cli/commands.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "cipher/base64.h"
#include "cli/passphrase.h"
#include "cli/say.h"
#include "cli/usage.h"
#include "job/key.h"
#include "job/plausibility.h"
#include "platform/console.h"

namespace {

// Standard input is taken in pieces of these sizes, so that a run holds no
// more than a few of them whatever the input's size: a whole number of
// Base64 groups each (3 bytes to 4 characters).
constexpr std::uint32_t PlainPiece = 3 << 14;
constexpr std::uint32_t TextPiece = 4 << 14;

constexpr std::uint64_t MaxTextInput = std::uint64_t(1) << 30;

// Standard input, read a piece at a time with its total checked.
class TInput {
public:
    TInput() : stream_(AdoptStandard(TStandardStream::Input)) {}

    // A short count only at the input's end.
    std::uint32_t Read(std::uint8_t* into, std::uint32_t count)
    {
        const std::uint32_t n = stream_->Read(into, count);
        total_ += n;
        if (total_ > MaxTextInput)
            throw std::runtime_error("standard input: too long for text mode (use encrypt)");
        return n;
    }

private:
    std::unique_ptr<IFileStream> stream_;
    std::uint64_t total_ = 0;
};

void Write(IFileStream& out, const std::string& bytes)
{
    out.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
}

// The text operations chain from one call to the next, and a piece of a
// whole number of groups needs no padding: the pieces' texts, joined, are
// the text of the whole input.
void Encrypt(TVLM_cipher& cipher)
{
    TInput in;
    auto out = AdoptStandard(TStandardStream::Output);
    std::string piece(PlainPiece, '\0');
    for (std::uint32_t n = PlainPiece; n == PlainPiece;) {
        n = in.Read(reinterpret_cast<std::uint8_t*>(piece.data()), PlainPiece);
        piece.resize(n);
        Write(*out, cipher.EncryptText(piece) + (n < PlainPiece ? "\n" : ""));
    }
    out->Close();
}

// Decrypts the Base64 text on standard input to standard output. The first
// PlausibilitySampleSize bytes are held until judged, so that --strict
// refuses noise with nothing written, as does malformed text found before
// they are; what is found past them leaves what was written before it.
void Decrypt(TVLM_cipher& cipher, bool strict)
{
    TInput in;
    auto out = AdoptStandard(TStandardStream::Output);
    std::string text(TextPiece, '\0'), groups, start;
    bool judged = false, noise = false;
    TBase64Groups checked;
    try {
        for (std::uint32_t n = TextPiece; n == TextPiece;) {
            n = in.Read(reinterpret_cast<std::uint8_t*>(text.data()), TextPiece);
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
                noise = JudgeStart({bytes, start.size()}).plausibility == TPlausibility::Noise;
                if (noise && strict)
                    throw std::runtime_error(std::string("decrypted, the text ") + NoiseExplanation +
                                             "; nothing written (--strict)");
                Write(*out, start);
            }
            Write(*out, plain);
        }
    } catch (const EBase64& e) {
        throw std::runtime_error(std::string("standard input: ") + e.what());
    }
    out->Close();
    if (noise)
        Say("warning: " + NoiseWarning("the decrypted text"));
}

} // namespace

int RunTextCommand(const TOptions& o, TFileJobDirection direction)
{
    if (!o.operands.empty())
        throw EUsage(o.command + " reads standard input and takes no file names");
    // The pass phrase first: without a source for it, stop before waiting on
    // input. It keys the cipher at once and is wiped, so that only the key
    // schedule is left while the input is read.
    std::unique_ptr<TVLM_cipher> cipher = FixedAlgorithm(o).Create();
    ReadPassphraseKey(o.passphrase, direction == TFileJobDirection::Encrypt).Key(*cipher);
    struct TWipe {
        TVLM_cipher& cipher;
        ~TWipe() { cipher.Wipe(); }
    } wipe{*cipher};
    if (direction == TFileJobDirection::Encrypt)
        Encrypt(*cipher);
    else
        Decrypt(*cipher, o.strict);
    return 0;
}
