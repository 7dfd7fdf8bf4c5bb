#include "cli/commands.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "cipher/base64.h"
#include "cipher/wipe.h"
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

void Write(IOutputFile& out, const std::uint8_t* bytes, std::size_t count)
{
    out.Write(bytes, static_cast<std::uint32_t>(count));
}

void Encrypt(TVLM_cipher& cipher)
{
    TInput in;
    auto out = AdoptStandard(TStandardStream::Output);
    SecureArray<std::uint8_t, PlainPiece> piece; // plain text until ciphered in place
    TBase64Encoder encoder;
    std::string text;
    for (std::uint32_t n = PlainPiece; n == PlainPiece;) {
        n = in.Read(piece.data(), PlainPiece);
        cipher.EncryptTextBytes(piece.data(), piece.data(), n);
        text.clear();
        encoder.Add(piece.data(), n, text);
        if (n < PlainPiece) {
            encoder.Finish(text);
            text += '\n';
        }
        Write(*out, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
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
    std::string text(TextPiece, '\0');
    SecureArray<std::uint8_t, TextPiece / 4 * 3 + 3> plain;
    SecureArray<std::uint8_t, PlausibilitySampleSize> start;
    std::size_t held = 0;
    bool judged = false, noise = false;
    TBase64Decoder decoder;
    try {
        for (std::uint32_t n = TextPiece; n == TextPiece;) {
            n = in.Read(reinterpret_cast<std::uint8_t*>(text.data()), TextPiece);
            std::uint32_t count = decoder.Add(text.data(), n, plain.data());
            if (n < TextPiece)
                decoder.Finish();
            cipher.DecryptTextBytes(plain.data(), plain.data(), count);
            const std::uint8_t* next = plain.data();
            if (!judged) {
                const std::size_t taken = std::min<std::size_t>(count, start.size() - held);
                std::copy_n(next, taken, start.data() + held);
                held += taken;
                next += taken;
                count -= static_cast<std::uint32_t>(taken);
                if (held < start.size() && n == TextPiece)
                    continue;
                judged = true;
                noise = JudgeStart({start.data(), held}).plausibility == TPlausibility::Noise;
                if (noise && strict)
                    throw std::runtime_error(std::string("decrypted, the text ") + NoiseExplanation +
                                             "; nothing written (--strict)");
                Write(*out, start.data(), held);
            }
            Write(*out, next, count);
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
