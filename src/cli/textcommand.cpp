#include "cli/commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "cipher/secret.h"
#include "cipher/wipe.h"
#include "cli/passphrase.h"
#include "cli/say.h"
#include "cli/usage.h"
#include "job/key.h"
#include "job/plausibility.h"
#include "platform/console.h"

namespace {

constexpr std::size_t MaxTextInput = std::size_t(1) << 30;

void ReadAll(IFileStream& in, TSecret& text)
{
    SecureArray<std::uint8_t, 65536> buffer;
    text.Reserve(buffer.size());
    for (;;) {
        const std::uint32_t n = in.Read(buffer.data(), buffer.size());
        if (text.size() + n > MaxTextInput)
            throw std::runtime_error("standard input: too long for text mode (use encrypt)");
        text.Append(reinterpret_cast<const char*>(buffer.data()), n);
        if (n < buffer.size())
            return;
    }
}

void WriteAll(std::string_view bytes)
{
    auto out = AdoptStandard(TStandardStream::Output);
    out->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    out->Close();
}

// Padding only at the end, whole groups only: Base64DecodeText itself
// decodes anything, which would turn a damaged paste into silent garbage.
bool IsBase64(std::string_view s)
{
    if (s.size() % 4 != 0)
        return false;
    const std::size_t data = s.find_last_not_of('=') + 1;
    if (s.size() - data > 2)
        return false;
    return std::all_of(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(data),
                       [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '/'; });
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
    auto input = AdoptStandard(TStandardStream::Input);
    TSecret text;
    ReadAll(*input, text);
    // The text operations take and give std::string: each one here is
    // wiped once used.
    std::string result;
    TWipeOnExit wipeResult{result};
    if (direction == TFileJobDirection::Encrypt) {
        std::string plain(text.View());
        TWipeOnExit wipePlain{plain};
        text.Clear();
        result = cipher->EncryptText(plain) + "\n";
    } else {
        const std::string_view all = text.View();
        const auto first = all.find_first_not_of(" \t\r\n\v\f");
        const std::string base64(first == std::string_view::npos
                                     ? std::string_view()
                                     : all.substr(first, all.find_last_not_of(" \t\r\n\v\f") - first + 1));
        if (!IsBase64(base64))
            throw std::runtime_error("standard input: not Base64 text");
        result = cipher->DecryptText(base64);
    }
    cipher->Wipe();
    const bool noise = direction == TFileJobDirection::Decrypt &&
                       JudgeStart({reinterpret_cast<const std::uint8_t*>(result.data()), result.size()}).plausibility ==
                           TPlausibility::Noise;
    if (noise && o.strict)
        throw std::runtime_error(std::string("decrypted, the text ") + NoiseExplanation +
                                 "; nothing written (--strict)");
    WriteAll(result);
    if (noise)
        Say("warning: " + NoiseWarning("the decrypted text"));
    return 0;
}
