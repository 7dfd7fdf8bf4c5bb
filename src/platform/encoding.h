// Pass phrases for files made where the pass phrase's bytes were those of
// another character set, such as a Windows ANSI code page.
#pragma once

#include <string>
#include <string_view>

#include "cipher/secret.h"
#include "platform/request.h"

// Raises EBadRequest unless `encoding` names a character set the platform can
// convert to (iconv's names, e.g. "windows-1252"; on Windows its code pages
// under those names: "windows-1252", "cp850", "iso-8859-2", "utf-8", ...).
void CheckPassphraseEncoding(const std::string& encoding);

// The encoding a pass phrase typed or taken from the environment is keyed
// in when none is named: on Windows the ANSI code page ("windows-1252", or
// "UTF-8" where that is the system's), whose bytes the window keys from
// there too, so that files made on Windows open unchanged; elsewhere none,
// the bytes as given.
std::string SystemPassphraseEncoding();

// Appends to `bytes` the pass phrase's bytes in `encoding`, the pass phrase
// read as text in the locale's character set (UTF-8 under the C locale,
// which says nothing of what a terminal sends; on Windows always UTF-8, as
// the console and environment are read). Raises EBadRequest for bytes that
// are not text in the locale's set or a character that `encoding` lacks,
// naming its position but never the character. Wipes its own intermediate
// copies.
void ConvertPassphrase(std::string_view passphrase, const std::string& encoding, TSecret& bytes);
