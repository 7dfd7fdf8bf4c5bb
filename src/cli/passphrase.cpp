#include "cli/passphrase.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "cipher/wipe.h"
#include "cli/say.h"
#include "cli/usage.h"
#include "job/keycandidates.h"
#include "platform/encoding.h"
#include "platform/passphrase.h"
#include "platform/walk.h"

namespace {

[[noreturn]] void RefuseEmpty(const TPassphraseSource& source, const std::string& name)
{
    throw EUsage(name + ": empty pass phrase refused" +
                 (source.optionPrefix.empty() ? " (use --allow-empty-passphrase to accept it)" : ""));
}

std::unique_ptr<ITerminal> Terminal(const std::string& prefix)
{
    try {
        return OpenTerminal();
    } catch (const ENoTerminal& e) {
        const std::string option = "--" + prefix + "passphrase-";
        throw EUsage("no " + (prefix.empty() ? "" : prefix.substr(0, prefix.size() - 1) + " ") +
                     "pass phrase given and no " + e.Device + " to ask for it; use " + option + "file" +
                     (HavePassphraseDescriptors ? ", " + option + "fd" : "") + " or " + option + "env");
    }
}

// Asked again when the repeat differs, as often as this in all.
constexpr int ConfirmationTries = 3;

TSecret AskTerminal(bool confirm, const TPassphraseSource& source)
{
    const auto tty = Terminal(source.optionPrefix);
    const bool age = !source.optionPrefix.empty();
    TSecret first, second;
    auto ask = [&](const char* prompt, TSecret& answer) {
        tty->Say(prompt);
        const bool complete = ReadLine([&](char* buffer, std::size_t count) { return tty->Read(buffer, count); },
                                       answer, tty->Name(), false);
        tty->Say("\n");
        if (!complete)
            throw std::runtime_error("no pass phrase entered");
    };
    try {
        for (int tries = 1;; ++tries) {
            ask(age ? "New age pass phrase: " : "Pass phrase: ", first);
            // Refused at once, not after it was typed twice.
            if (first.empty() && !source.allowEmpty)
                RefuseEmpty(source, "terminal");
            if (!confirm)
                break;
            ask(age ? "Repeat age pass phrase: " : "Repeat pass phrase: ", second);
            if (first == second)
                break;
            if (tries == ConfirmationTries)
                throw std::runtime_error("the pass phrases differ");
            tty->Say("The pass phrases differ; try again.\n");
        }
    } catch (...) {
        WipeStackBelow();
        throw;
    }
    WipeStackBelow();
    return first;
}

std::string SourceName(const TPassphraseSource& source)
{
    using TKind = TPassphraseSource::TKind;
    switch (source.kind) {
    case TKind::Environment: return "environment variable " + source.value;
    case TKind::File: return source.value;
    case TKind::Descriptor: return "descriptor " + source.value;
    case TKind::Terminal: break;
    }
    return "terminal";
}

// Where its source or its length makes a pass phrase easy to learn.
void WarnOfWeakness(const TPassphraseSource& source, const TSecret& passphrase, TPassphraseUse use)
{
    if (source.kind == TPassphraseSource::TKind::File && ReadableByOthers(source.value))
        Say("warning: " + source.value + ": other users may read this pass phrase file (chmod go-r it)");
    if (use == TPassphraseUse::New && IsShortPassphrase(passphrase.View()))
        Say("warning: the pass phrase has under " + std::to_string(ShortPassphraseCharacters) +
            " characters, which guessing finds quickly (used as it is)");
}

// The pass phrase as its source gives it, before any encoding.
TSecret ReadPassphraseText(const TPassphraseSource& source, TPassphraseUse use)
{
    using TKind = TPassphraseSource::TKind;
    // Each way returns its string itself, so that no moved-from copy is left.
    const auto read = [&source]() -> TSecret {
        switch (source.kind) {
        case TKind::Environment: return TakeFromEnvironment(source.value);
        case TKind::File: return ReadPassphraseFile(source.value);
        case TKind::Descriptor: return ReadPassphraseDescriptor(source.value);
        case TKind::Terminal: break;
        }
        throw std::logic_error("unknown pass phrase source");
    };
    TSecret passphrase = source.kind == TKind::Terminal ? AskTerminal(use != TPassphraseUse::Existing, source) : read();
    WipeStackBelow(); // what the reading left there
    if (passphrase.empty() && !source.allowEmpty)
        RefuseEmpty(source, SourceName(source));
    // Taken as it is, as before; but typed text has none, so the likeliest
    // cause is a binary file (a key file, an image) named by mistake.
    if (passphrase.View().find('\0') != std::string_view::npos)
        Say("warning: " + SourceName(source) +
            ": the pass phrase holds a NUL byte; a binary file read as a pass phrase? (used as it is)");
    WarnOfWeakness(source, passphrase, use);
    return passphrase;
}

// A file or descriptor gives bytes, taken as they are unless an encoding is
// named; typed text and the environment's are text in the system's.
std::string KeyEncoding(const TPassphraseSource& source)
{
    using TKind = TPassphraseSource::TKind;
    const bool text = source.kind == TKind::Terminal || source.kind == TKind::Environment;
    return source.encoding.empty() && text ? SystemPassphraseEncoding() : source.encoding;
}

} // namespace

void CheckPassphraseSource(const TPassphraseSource& source)
{
    if (source.kind != TPassphraseSource::TKind::Descriptor)
        return;
    const std::string option = "--" + source.optionPrefix + "passphrase-";
    if (!HavePassphraseDescriptors)
        throw EUsage(option + "fd is not available on Windows; use " + option + "file or " + option + "env");
    if (!DescriptorOpen(source.value))
        throw EUsage(option + "fd " + source.value + ": descriptor not open");
}

std::optional<TFileId> PassphraseFileId(const TPassphraseSource& source)
{
    if (source.kind != TPassphraseSource::TKind::File)
        return std::nullopt;
    return RegularFileId(source.value);
}

void CheckNotPassphraseFile(const TPassphraseSource& source, const std::optional<TFileId>& file, const char* role)
{
    if (file && PassphraseFileId(source) == file)
        throw EUsage(source.value + ": the pass phrase file is the " + role + "; give the pass phrase another way");
}

TSecret ReadPassphrase(const TPassphraseSource& source, TPassphraseUse use)
{
    TSecret passphrase = ReadPassphraseText(source, use);
    if (const std::string encoding = KeyEncoding(source); !encoding.empty())
        EncodePassphrase(passphrase, encoding);
    WipeStackBelow();
    return passphrase;
}

TPassphraseKey ReadPassphraseKey(const TPassphraseSource& source, TPassphraseUse use)
{
    return TPassphraseKey(ReadPassphrase(source, use).View());
}

TKeyCandidates ReadKeyCandidates(const TPassphraseSource& source, TPassphraseUse use, bool variants)
{
    TKeyCandidates keys =
        KeyCandidates(ReadPassphraseText(source, use), KeyEncoding(source), variants && source.encoding.empty());
    WipeStackBelow();
    return keys;
}
