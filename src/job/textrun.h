// Text encryption of a whole stream: its bytes to one line of Base64, or
// Base64 (on one line or wrapped in many) back to bytes, a piece at a time
// so that memory does not grow with the input.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "cipher/cipher.h"
#include "job/runcipher.h"
#include "platform/files.h"

// The most input a text run takes: text mode is for texts, not files.
inline constexpr std::uint64_t MaxTextInput = std::uint64_t(1) << 30;

// The input was longer than MaxTextInput; what was read so far is written.
class ETextTooLong : public std::runtime_error {
public:
    ETextTooLong() : std::runtime_error("too long for text mode") {}
};

// The Base64 text of the cipher's text encryption of all of `input`, and a
// line end. The cipher's text operations chain from call to call, so the
// pieces give the text one call over the whole input would.
void EncryptTextRun(TVLM_cipher& cipher, IFileStream& input, IFileStream& output);

// Decrypts the Base64 text of `input` into `output`. The first
// PlausibilitySampleSize bytes are held until judged, so that a result the
// request refuses raises ECipherRefused (see CheckJudgement) with nothing
// written, as malformed text found before then raises EBase64; what is
// found past them leaves what was written before it. The request's
// algorithm is not read: the cipher is the one given, keyed.
TVerdict DecryptTextRun(TVLM_cipher& cipher, IFileStream& input, IFileStream& output, const TCipherRequest& request);
