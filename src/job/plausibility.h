// Whether decrypted bytes look like something a person stored or like the
// uniform noise a wrong key or algorithm gives. The file format carries no
// check value, so this is the only way to tell, and only a likelihood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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
    // Plausible on evidence that noise gives less than once in 10^9 tries:
    // only then may an input be removed, or a candidate be chosen.
    bool strong = false;
    // Why the evidence is weak ("only 21 bytes of text, 22 needed"), or
    // why nothing can be told; empty where strong, and for noise.
    std::string doubt;
};

// What is said of an output judged noise, after its name.
inline constexpr const char* NoiseExplanation =
    "looks like random noise, not data: the pass phrase or the algorithm may be wrong";

// Judges the first bytes of an output (all of it, if it is shorter than
// PlausibilitySampleSize). Plausible are: a file type with a signature (at
// least 3 bytes), text (ASCII or UTF-8), and a byte distribution whose
// chi-square exceeds ChiSquareThreshold. Strong is what uniform noise, a
// wrong key's output, gives less than once in 10^9 tries (computed exactly
// by bench/evidence.h): a confirmed signature; ASCII text of StrongAsciiSize bytes or more, UTF-8 of
// StrongUtf8Size; a chi-square above StrongChiSquareThreshold from
// StrongChiSquareSize bytes. Compressed data without a signature reads as
// noise.
TJudgement JudgeStart(std::span<const std::uint8_t> start);

// A cheap test that passes everything JudgeStart judges plausible, and
// little else: a search through many keys judges only what passes it.
bool MayBePlausible(std::span<const std::uint8_t> start);

// Pearson's chi-square statistic of the byte counts against a uniform
// distribution: about 255 for noise, more the less uniform the bytes are.
double ByteDistributionChiSquare(std::span<const std::uint8_t> bytes);
// Above this the distribution is taken as not uniform, as weak evidence:
// short noise is lumpy and exceeds it often (exactly: 1.3 in 10^4 at 16
// bytes, 5.5 in 10^6 at 64, 2.1 in 10^7 at 256, 7.1 in 10^8 at 512; about
// 10^-8 for long noise).
constexpr double ChiSquareThreshold = 400.0;
// Strong evidence: noise of 128 bytes exceeds 500 with a probability of
// 6.2 in 10^11, of 128 to 1024 bytes at most 8.3 in 10^11 (7.3 in 10^13 at
// 256); below 10^-9 from 85 bytes on. Of 2.25 * 10^8 tries of 256 bytes to
// 4 KiB none did.
constexpr double StrongChiSquareThreshold = 500.0;
constexpr std::size_t StrongChiSquareSize = 128;
// Noise passes as ASCII text with a probability of (99/256)^n: 8.4 in 10^10
// at 22 bytes. As ASCII or UTF-8, 7.4 in 10^10 at 28 bytes.
constexpr std::size_t StrongAsciiSize = 22;
constexpr std::size_t StrongUtf8Size = 28;
// A signature is strong where what it checks matches noise with a
// probability of 2^-34 (5.8 in 10^11) or less; noise confirms one of all
// the strong ones 3.5 times in 10^11 (the sum of their rates), and a test
// keeps that sum under 10^-9.
constexpr double StrongSignatureBits = 34.0;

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

// The byte values allowed at one place.
class TByteSet {
public:
    constexpr TByteSet() = default;
    static constexpr TByteSet Range(std::uint8_t low, std::uint8_t high)
    {
        TByteSet s;
        for (unsigned b = low; b <= high; ++b)
            s.Add(static_cast<std::uint8_t>(b));
        return s;
    }
    static constexpr TByteSet Of(std::initializer_list<std::uint8_t> bytes)
    {
        TByteSet s;
        for (const std::uint8_t b : bytes)
            s.Add(b);
        return s;
    }
    // The bytes whose bits under `mask` are `value`.
    static constexpr TByteSet Masked(std::uint8_t mask, std::uint8_t value)
    {
        TByteSet s;
        for (unsigned b = 0; b < 256; ++b)
            if ((b & mask) == value)
                s.Add(static_cast<std::uint8_t>(b));
        return s;
    }
    constexpr TByteSet operator|(const TByteSet& o) const
    {
        TByteSet s;
        for (std::size_t i = 0; i < 4; ++i)
            s.words_[i] = words_[i] | o.words_[i];
        return s;
    }
    constexpr bool Contains(std::uint8_t b) const { return (words_[b / 64] >> (b % 64)) & 1; }
    constexpr unsigned Count() const
    {
        unsigned n = 0;
        for (unsigned b = 0; b < 256; ++b)
            n += Contains(static_cast<std::uint8_t>(b));
        return n;
    }

private:
    constexpr void Add(std::uint8_t b) { words_[b / 64] |= std::uint64_t{1} << (b % 64); }
    std::uint64_t words_[4]{};
};

// One check of a signature's structure: fixed bytes, or one byte from a
// set, at an offset from the start, or from the end of the segment whose
// big-endian 16-bit length is at the signature's `segment` (JPEG's).
struct TByteCheck {
    std::size_t offset;
    std::string_view bytes{};
    TByteSet allowed{};
    bool afterSegment = false;
};

// A check of structure that byte checks cannot express (numbers in text,
// a rule over the whole sample): whether the start has it.
using TStructureCheck = bool (*)(std::span<const std::uint8_t> start);

// A type recognised from its signature: bytes at fixed offsets, in all at
// least 3 of them unless a structure check confirms every match, and the
// checks that confirm it.
struct TSignature {
    const char* name; // "gzip compressed data", "PNG image", ...
    std::size_t offset;
    std::string_view bytes;
    // A second part that must match too; none where empty.
    std::size_t secondOffset = 0;
    std::string_view second{};
    std::span<const TByteCheck> checks{};
    std::size_t segment = 0;
    TStructureCheck structure = nullptr;
    // The least that any start passing `structure` says: -log2 of the
    // highest rate at which noise of PlausibilityMinimumSize bytes or more
    // passes it, beyond the fixed bytes.
    double structureBits = 0;
};
// How a start matches a signature: `confirmed` when every check passes too
// and they come to StrongSignatureBits or more, which is strong evidence.
struct TSignatureMatch {
    const TSignature* signature = nullptr;
    bool confirmed = false;
};
// The first signature confirmed, else the first whose fixed bytes match,
// in a list of formats whose contents look like noise (compressed,
// encrypted, media) or that are common enough to name; no signature for
// none.
TSignatureMatch FindSignature(std::span<const std::uint8_t> bytes);
std::span<const TSignature> Signatures();
// What all of a signature's bytes and checks say: -log2 of the rate at
// which noise passes them.
double SignatureBits(const TSignature& s);
