/*
 * Converts secret text between encodings through the Windows API. AppendInCodePage goes from UTF-8
 * to a code page one character at a time, so that it can say which one failed; Utf8Secret turns a
 * wide string into UTF-8 in one piece.
 */
#include "platform/codepage_win.h"

#include <windows.h>

#include "cipher/wipe.h"

namespace {

// The length of the UTF-8 sequence that starts at `text[at]`, or 0 where no
// valid one does (overlong forms, surrogates and values past U+10FFFF too).
std::size_t SequenceAt(std::string_view text, std::size_t at)
{
    // Plain char may be signed; without the cast, bytes from 0x80 would turn into huge unsigned
    // values.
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

std::optional<TCodePageFailure> AppendInCodePage(std::string_view utf8, unsigned page, TSecret& bytes)
{
    // UTF-8 and GB18030 have every character, and take no flags.
    const bool unicode = page == CP_UTF8 || page == 54936;
    // Room for one character: values past U+FFFF take two UTF-16 units, a surrogate pair.
    SecureArray<wchar_t, 2> wide;
    SecureArray<char, 16> converted;
    std::size_t character = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        ++character;
        const std::size_t length = SequenceAt(utf8, at);
        // This position counts bytes and the one below counts characters, both from 1: in "aéx"
        // the x is byte 4 but character 3.
        if (length == 0)
            return TCodePageFailure{TCodePageFailure::TKind::NotUtf8, at + 1};
        const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data() + at, int(length),
                                                wide.data(), int(wide.size()));
        // Windows wants a null pointer instead of this for the two Unicode pages. For other pages
        // it reports a character the page lacks, and the flag stops a lookalike from replacing it.
        BOOL usedDefault = FALSE;
        const int n =
            ::WideCharToMultiByte(page, unicode ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), units, converted.data(),
                                  int(converted.size()), nullptr, unicode ? nullptr : &usedDefault);
        if (units <= 0 || n <= 0 || usedDefault)
            return TCodePageFailure{TCodePageFailure::TKind::NotInPage, character};
        // What was appended before a failing character stays in bytes.
        bytes.Append(converted.data(), std::size_t(n));
        at += length;
    }
    return std::nullopt;
}

TSecret Utf8Secret(std::wstring_view text)
{
    TSecret utf8;
    if (text.empty())
        return utf8;
    // This call only measures. The length is passed explicitly, so no terminating zero is added; a
    // failure gives an empty secret.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    utf8.Resize(n > 0 ? std::size_t(n) : 0);
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}
