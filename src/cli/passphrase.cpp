#include "cli/passphrase.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "cipher/wipe.h"
#include "cli/encoding.h"
#include "cli/passphrase_platform.h"
#include "cli/say.h"
#include "cli/usage.h"
#include "platform/walk.h"

namespace {

// The longest pass phrase taken: a first line longer than this is refused,
// so that an endless source such as /dev/zero ends.
constexpr std::size_t MaxPassphrase = 64 * 1024;

[[noreturn]] void TooLong(const std::string& name)
{
    throw EUsage(name + ": first line longer than 64 KiB, not a pass phrase");
}

[[noreturn]] void RefuseEmpty(const std::string& source)
{
    throw EUsage(source + ": empty pass phrase refused (use --allow-empty-passphrase to accept it)");
}

TSecret AskTerminal(bool confirm, bool allowEmpty)
{
    const auto tty = OpenTerminal();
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
        ask("Pass phrase: ", first);
        // Refused at once, not after it was typed twice.
        if (first.empty() && !allowEmpty)
            RefuseEmpty("terminal");
        if (confirm) {
            ask("Repeat pass phrase: ", second);
            if (!(first == second))
                throw std::runtime_error("the pass phrases differ");
        }
    } catch (...) {
        WipeStackBelow();
        throw;
    }
    WipeStackBelow();
    return first;
}

} // namespace

bool ReadLine(const TReadSome& read, TSecret& line, const std::string& name, bool blocks)
{
    line.Clear();
    line.Reserve(256); // room for most pass phrases, so that none is moved
    SecureArray<char, 4096> buffer;
    const std::size_t want = blocks ? buffer.size() : 1;
    bool complete = false;
    try {
        for (;;) {
            const std::size_t n = read(buffer.data(), want);
            if (n == 0)
                break;
            const auto* end = static_cast<const char*>(std::memchr(buffer.data(), '\n', n));
            const std::size_t take = end ? static_cast<std::size_t>(end - buffer.data()) : n;
            // One byte over the cap may be the CR of a CRLF.
            if (line.size() + take > MaxPassphrase + 1)
                TooLong(name);
            line.Append(buffer.data(), take);
            if (end) {
                complete = true;
                break;
            }
        }
        if (complete && !line.empty() && line.back() == '\r')
            line.Truncate(line.size() - 1);
        if (line.size() > MaxPassphrase)
            TooLong(name);
    } catch (...) {
        line.Clear();
        throw;
    }
    return complete;
}

TSecret ReadFirstLine(const TReadSome& read, const std::string& name, bool blocks)
{
    TSecret line;
    if (!ReadLine(read, line, name, blocks) && line.empty())
        throw EUsage(name + ": empty, no pass phrase in it");
    return line;
}

void EncodePassphrase(TSecret& passphrase, const std::string& encoding)
{
    try {
        TSecret bytes;
        bytes.Reserve(2 * passphrase.size() + 16);
        ConvertPassphrase(passphrase.View(), encoding, bytes);
        passphrase = std::move(bytes);
    } catch (...) {
        passphrase.Clear();
        throw;
    }
}

namespace {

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

// The pass phrase as its source gives it, before any encoding.
TSecret ReadPassphraseText(const TPassphraseSource& source, bool confirm)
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
    TSecret passphrase = source.kind == TKind::Terminal ? AskTerminal(confirm, source.allowEmpty) : read();
    WipeStackBelow(); // what the reading left there
    if (passphrase.empty() && !source.allowEmpty)
        RefuseEmpty(SourceName(source));
    // Taken as it is, as before; but typed text has none, so the likeliest
    // cause is a binary file (a key file, an image) named by mistake.
    if (passphrase.View().find('\0') != std::string_view::npos)
        Say("warning: " + SourceName(source) +
            ": the pass phrase holds a NUL byte; a binary file read as a pass phrase? (used as it is)");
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

// The character sets tried beside the pass phrase's own bytes: UTF-8, for
// files keyed on systems that use it, and the Windows ANSI code pages, most
// used first. Only those that have every character of the pass phrase and
// give bytes not tried before cost a try, so a pass phrase in one script
// costs two or three.
constexpr const char* KeyVariantEncodings[] = {
    "utf-8",        "windows-1252", "windows-1250", "windows-1251", "cp936",
    "cp932",        "cp949",        "cp950",        "windows-1253", "windows-1254",
    "windows-1257", "windows-1255", "windows-1256", "windows-1258", "windows-874",
};

} // namespace

void CheckPassphraseSource(const TPassphraseSource& source)
{
    if (source.kind == TPassphraseSource::TKind::Descriptor)
        CheckPassphraseDescriptor(source.value);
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

TSecret ReadPassphrase(const TPassphraseSource& source, bool confirm)
{
    TSecret passphrase = ReadPassphraseText(source, confirm);
    if (const std::string encoding = KeyEncoding(source); !encoding.empty())
        EncodePassphrase(passphrase, encoding);
    WipeStackBelow();
    return passphrase;
}

TPassphraseKey ReadPassphraseKey(const TPassphraseSource& source, bool confirm)
{
    return TPassphraseKey(ReadPassphrase(source, confirm).View());
}

TKeyCandidates ReadKeyCandidates(const TPassphraseSource& source, bool confirm, bool variants)
{
    const TSecret text = ReadPassphraseText(source, confirm);
    TKeyCandidates keys;
    const auto add = [&](const std::string& encoding) {
        TSecret bytes(text.View());
        if (!encoding.empty())
            EncodePassphrase(bytes, encoding);
        keys.emplace_back(encoding, bytes.View());
        for (std::size_t i = 0; i + 1 < keys.size(); ++i)
            if (keys[i].key == keys.back().key) {
                keys.pop_back();
                break;
            }
    };
    add(KeyEncoding(source));
    const bool ascii = std::all_of(text.data(), text.data() + text.size(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (variants && source.encoding.empty() && !ascii)
        for (const char* encoding : KeyVariantEncodings) {
            try {
                add(encoding);
            } catch (const EUsage&) {
                // A character the set lacks, or a system that lacks the set.
            }
        }
    WipeStackBelow();
    return keys;
}
