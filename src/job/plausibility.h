// Whether decrypted bytes look like something a person stored or like the
// uniform noise a wrong key or algorithm gives. The file format carries no
// check value, so this is the only way to tell, and only a likelihood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The start of an output that is judged: more says little more, and this
// much decrypts in well under a millisecond with every algorithm.
constexpr std::size_t PlausibilitySampleSize = 64 * 1024;
// Fewer bytes than this cannot tell data from noise with any confidence.
constexpr std::size_t PlausibilityMinimumSize = 16;

enum class TPlausibility { CannotTell, Noise, Plausible };

struct TJudgement {
    TPlausibility plausibility = TPlausibility::CannotTell;
    // What plausible data looks like ("PNG image data, 16 x 16, ...",
    // "ASCII text", "data"); empty otherwise.
    std::string type;
};

// What is said of an output judged noise, after its name.
inline constexpr const char* NoiseExplanation =
    "looks like random noise, not data: the pass phrase or the algorithm may be wrong";

// Judges the first bytes of an output (all of it, if it is shorter than
// PlausibilitySampleSize). Plausible are: a file type with a signature that
// noise matches less than once in 2^24 tries, text (ASCII or UTF-8), and any
// byte distribution that a uniform one gives less than once in about 10^8
// tries. Compressed data without such a signature reads as noise.
TJudgement JudgeStart(std::span<const std::uint8_t> start);

// Pearson's chi-square statistic of the byte counts against a uniform
// distribution: about 255 for noise, more the less uniform the bytes are.
double ByteDistributionChiSquare(std::span<const std::uint8_t> bytes);
// Above this the distribution is taken as not uniform. For 255 degrees of
// freedom it lies about 6.4 standard deviations above the mean: noise of
// 1 KiB or more exceeds it about once in 10^8 tries. Short noise is
// lumpier: measured over 10^6 tries each, 1.2 in 10^4 at 16 bytes, 4 in
// 10^6 at 64, none from 256.
constexpr double ChiSquareThreshold = 400.0;

// The length of the well-formed UTF-8 character at `p` (2 to 4 bytes), 0
// for none; with `cutCounts`, one cut short by the end counts when its
// start is well-formed.
std::size_t Utf8Length(std::span<const std::uint8_t> bytes, std::size_t p, bool cutCounts);

enum class TTextKind { None, Ascii, Utf8, EightBit };
// ASCII: printable characters, tab, line and page ends only. UTF-8: the same
// with well-formed multi-byte characters (one cut at the end of the sample
// included). 8-bit: the same with any byte from 0x80, as the 8-bit character
// sets have letters there; noise passes that too, so it names but proves
// nothing.
TTextKind TextKindOf(std::span<const std::uint8_t> bytes);

// A type recognised from its signature: bytes at fixed offsets, in all at
// least 3 of them.
struct TSignature {
    const char* name; // "gzip compressed data", "PNG image", ...
    std::size_t offset;
    std::string_view bytes;
    // A second part that must match too; none where empty.
    std::size_t secondOffset = 0;
    std::string_view second{};
};
// The first signature in a short list of formats whose contents look like
// noise (compressed, encrypted, media) or that are common enough to name;
// nullptr for none.
const TSignature* FindSignature(std::span<const std::uint8_t> bytes);
std::span<const TSignature> Signatures();
