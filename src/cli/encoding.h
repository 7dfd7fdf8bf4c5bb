// Pass phrases for files made where the pass phrase's bytes were those of
// another character set, such as a Windows ANSI code page.
#pragma once

#include <string>

// Raises EUsage unless iconv knows `encoding` (e.g. "windows-1252").
void CheckPassphraseEncoding(const std::string& encoding);

// Replaces the pass phrase, read as text in the locale's character set
// (UTF-8 under the C locale, which says nothing of what a terminal sends),
// with its bytes in `encoding`. Raises EUsage for bytes that are not text in
// the locale's set or a character that `encoding` lacks, naming its position
// but never the character. Every intermediate copy is wiped; on a failure
// the pass phrase is wiped too.
void EncodePassphrase(std::string& passphrase, const std::string& encoding);
