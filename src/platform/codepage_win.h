// Text as the bytes of a Windows code page, a character at a time, so that
// the character a page lacks is found rather than keyed as "?": what the
// command-line tool and the window both key a pass phrase from.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "cipher/secret.h"

// Where a conversion stopped: at a byte (counted from 1) that starts no
// valid UTF-8 sequence, or at a character (counted from 1) the page lacks.
struct TCodePageFailure {
    enum class TKind { NotUtf8, NotInPage } kind;
    std::size_t position;
};

// Appends the UTF-8 text's bytes in code page `page` to `bytes`, or says
// where it cannot; wipes its own copies. Code pages that take no
// conversion flags or whose bytes depend on what came before are the
// caller's to refuse.
std::optional<TCodePageFailure> AppendInCodePage(std::string_view utf8, unsigned page, TSecret& bytes);

// UTF-16 text (a box's) as UTF-8, into wiped storage; an unpaired
// surrogate becomes U+FFFD, which no ANSI code page has.
TSecret Utf8Secret(std::wstring_view text);
