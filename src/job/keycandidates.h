// The keys a pass phrase gives: its own bytes and, for a file whose
// algorithm is unknown, those of the character sets it may have been keyed
// in where the file was made.
#pragma once

#include <string>

#include "cipher/secret.h"
#include "job/identify.h"
#include "platform/request.h"

// Replaces the pass phrase, read as text in the locale's character set,
// with its bytes in `encoding` (see ConvertPassphrase). Every intermediate
// copy is wiped; on a failure, which raises EBadRequest, the pass phrase is
// wiped too.
void EncodePassphrase(TSecret& passphrase, const std::string& encoding);

// The key of `text` in `encoding` (empty: the bytes as given) first, and
// with `variants`, for a pass phrase with characters beyond ASCII, those of
// its bytes in UTF-8 and in the Windows ANSI code pages that have all its
// characters; each distinct key once, labelled with its encoding. Raises
// EBadRequest where `text` cannot be written in `encoding`.
TKeyCandidates KeyCandidates(const TSecret& text, const std::string& encoding, bool variants);
