// Pass phrase encodings on Windows: the system's code pages, named as iconv
// names them elsewhere, so that one command line serves both platforms.
#include "cli/encoding.h"

#include <cctype>
#include <charconv>
#include <string>

#include <windows.h>

#include "cipher/secret.h"
#include "cipher/wipe.h"
#include "cli/usage.h"

namespace {

std::string Upper(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The number after `prefix`, or 0.
unsigned NumberAfter(const std::string& name, const std::string& prefix)
{
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return 0;
    unsigned n = 0;
    const char* end = name.data() + name.size();
    const auto [at, error] = std::from_chars(name.data() + prefix.size(), end, n);
    return error == std::errc() && at == end ? n : 0;
}

// Code pages whose bytes depend on what came before (ISO-2022, ISCII,
// UTF-7), which a conversion a character at a time would get wrong, and the
// symbol page, which takes no conversion flags.
bool Unsupported(unsigned page)
{
    return page == 42 || (page >= 50220 && page <= 50229) || page == 52936 || (page >= 57002 && page <= 57011) ||
           page == 65000;
}

// The code page an iconv-style name stands for, or 0.
unsigned CodePageOf(const std::string& encoding)
{
    static const struct {
        const char* name;
        unsigned page;
    } Names[] = {
        {"UTF-8", CP_UTF8}, {"UTF8", CP_UTF8}, {"ASCII", 20127},   {"US-ASCII", 20127},
        {"KOI8-R", 20866},  {"KOI8-U", 21866}, {"SHIFT_JIS", 932}, {"SHIFT-JIS", 932},
        {"SJIS", 932},      {"GBK", 936},      {"GB2312", 936},    {"GB18030", 54936},
        {"BIG5", 950},      {"EUC-JP", 20932}, {"EUC-KR", 51949},  {"MACINTOSH", 10000},
    };
    const std::string name = Upper(encoding);
    unsigned page = 0;
    for (const auto& n : Names)
        if (name == n.name)
            page = n.page;
    for (const char* prefix : {"CP", "WINDOWS-", "IBM"})
        if (!page)
            page = NumberAfter(name, prefix);
    for (const char* prefix : {"ISO-8859-", "ISO8859-", "ISO_8859-"})
        if (const unsigned part = NumberAfter(name, prefix); !page && part >= 1 && part <= 15)
            page = 28590 + part;
    return page && !Unsupported(page) && ::IsValidCodePage(page) ? page : 0;
}

unsigned CodePage(const std::string& encoding)
{
    if (encoding.empty())
        throw EUsage("--passphrase-encoding needs an encoding name");
    if (const unsigned page = CodePageOf(encoding))
        return page;
    throw EUsage("unknown pass phrase encoding '" + encoding + "'");
}

// The length of the UTF-8 sequence that starts at `text[at]`, or 0 where no
// valid one does (overlong forms, surrogates and values past U+10FFFF too).
std::size_t SequenceAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    if (lead < 0x80)
        return 1;
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    const unsigned second = byte(at + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

} // namespace

void CheckPassphraseEncoding(const std::string& encoding) { CodePage(encoding); }

std::string SystemPassphraseEncoding()
{
    const unsigned page = ::GetACP();
    return page == CP_UTF8 ? "UTF-8" : "windows-" + std::to_string(page);
}

void ConvertPassphrase(std::string_view passphrase, const std::string& encoding, TSecret& bytes)
{
    const unsigned page = CodePage(encoding);
    // The text is UTF-8 here (the console and the environment are read as
    // UTF-16 and kept as UTF-8); each character is converted on its own, so
    // that the one the code page lacks can be named.
    const bool unicode = page == CP_UTF8 || page == 54936;
    SecureArray<wchar_t, 2> wide;
    SecureArray<char, 16> converted;
    std::size_t character = 0;
    for (std::size_t at = 0; at < passphrase.size();) {
        ++character;
        const std::size_t length = SequenceAt(passphrase, at);
        if (length == 0)
            throw EUsage("pass phrase: byte " + std::to_string(at + 1) + " is not UTF-8 text");
        const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, passphrase.data() + at,
                                                static_cast<int>(length), wide.data(), int(wide.size()));
        BOOL usedDefault = FALSE;
        const int n =
            ::WideCharToMultiByte(page, unicode ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), units, converted.data(),
                                  int(converted.size()), nullptr, unicode ? nullptr : &usedDefault);
        if (units <= 0 || n <= 0 || usedDefault)
            throw EUsage("pass phrase: character " + std::to_string(character) + " cannot be written in " + encoding);
        bytes.Append(converted.data(), std::size_t(n));
        at += length;
    }
}
