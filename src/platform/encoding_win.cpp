// Pass phrase encodings on Windows: the system's code pages, named as iconv
// names them elsewhere, so that one command line serves both platforms.
#include "platform/encoding.h"

#include <cctype>
#include <charconv>
#include <string>

#include <windows.h>

#include "cipher/secret.h"
#include "platform/codepage_win.h"
#include "platform/request.h"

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
        throw EBadRequest("no pass phrase encoding named");
    if (const unsigned page = CodePageOf(encoding))
        return page;
    throw EBadRequest("unknown pass phrase encoding '" + encoding + "'");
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
    // UTF-16 and kept as UTF-8).
    if (const auto failure = AppendInCodePage(passphrase, page, bytes)) {
        if (failure->kind == TCodePageFailure::TKind::NotUtf8)
            throw EBadRequest("pass phrase: byte " + std::to_string(failure->position) + " is not UTF-8 text");
        throw EBadRequest("pass phrase: character " + std::to_string(failure->position) + " cannot be written in " +
                          encoding);
    }
}
