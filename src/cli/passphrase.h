// Where the pass phrase comes from: a file, a descriptor, the environment or
// the terminal. It is never echoed, printed or logged.
#pragma once

#include <optional>
#include <string>

#include "cipher/secret.h"
#include "job/identify.h"
#include "job/key.h"
#include "platform/files.h"

struct TPassphraseSource {
    enum class TKind { Terminal, File, Descriptor, Environment } kind = TKind::Terminal;
    std::string value{};     // file name, descriptor number or variable name
    bool allowEmpty = false; // take an empty pass phrase instead of refusing it
    std::string encoding{};  // name of the bytes wanted; empty: the system's
    // "age-" for the age file's pass phrase, whose options and prompt say so;
    // an empty one is always refused.
    std::string optionPrefix{};
};

// What the pass phrase is read for: a file made with it before, the same
// asked twice where a typo would cost files, or a new one (asked twice, and
// a warning when it is short).
enum class TPassphraseUse { Existing, ExistingConfirmed, New };

// Raises EBadRequest (EUsage where the words are the tool's own) when the
// source cannot be read (no terminal included), ends before its first byte,
// has a first line over 64 KiB or gives an empty pass phrase without
// allowEmpty, or the pass phrase cannot be written in the encoding; and a
// plain error when input ends or, confirmed on the terminal, the two entries
// differ three times (each time they are asked again). A regular file is read
// in blocks; a pipe, descriptor or terminal a byte at a time, so that nothing
// after the line is taken. An environment variable's value is overwritten in
// place and the variable removed once read. A pass phrase file that others
// may read, and a New pass phrase under ShortPassphraseCharacters, are
// warned of. With an encoding, the pass phrase is then converted to it (see
// EncodePassphrase); without, a typed pass phrase or one from the
// environment is converted to SystemPassphraseEncoding().
TSecret ReadPassphrase(const TPassphraseSource& source, TPassphraseUse use);

// Raises EUsage where the source cannot be what the user meant, checked
// before the command opens any file: a descriptor that is not open (the
// command's own files would take its number).
void CheckPassphraseSource(const TPassphraseSource& source);
// The regular file a pass phrase file names, where it names one: no file
// of a run may be it. Read for the pass phrase, an input would be read as
// data from its start too; an output would replace the only copy of the
// pass phrase with what nothing could then decrypt.
std::optional<TFileId> PassphraseFileId(const TPassphraseSource& source);
// Raises EUsage where `file`, the run's `role` ("input", "output"), is the
// pass phrase file.
void CheckNotPassphraseFile(const TPassphraseSource& source, const std::optional<TFileId>& file, const char* role);

// The key the pass phrase from `source` gives, read as ReadPassphrase does;
// the pass phrase is wiped before this returns.
TPassphraseKey ReadPassphraseKey(const TPassphraseSource& source, TPassphraseUse use);

// The keys to try for a file whose algorithm is unknown: the one
// ReadPassphraseKey gives and, with `variants`, for a
// pass phrase with characters beyond ASCII and no encoding named, those of
// its bytes in UTF-8 and in the Windows ANSI code pages that have all its
// characters, each distinct key once, labelled with its encoding.
TKeyCandidates ReadKeyCandidates(const TPassphraseSource& source, TPassphraseUse use, bool variants);
