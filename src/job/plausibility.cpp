#include "job/plausibility.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <string_view>
#include <vector>

#include "cipher/cpu.h"
#include "job/filetype.h"
#include "job/gate.h"

using namespace std::string_view_literals;

namespace {

// Each signature is at least 3 bytes long in all, so that noise matches one
// less than once in 2^24 tries; formats with only shorter ones (zlib, MS-DOS
// executables, MPEG audio frames) are left to the other tests. Checks of the
// structure that follows confirm them, so that they count as strong
// evidence; a start that matches only the fixed bytes is weak, and so is
// every match of a format with too little fixed to check (TIFF, Matroska,
// Mach-O, ...), whose uncompressed data the other tests mostly find.
constexpr TByteSet Only(std::uint8_t b) { return TByteSet::Of({b}); }
// The markers that may follow JPEG's start of image, and then its first segment.
constexpr TByteSet JpegMarkers =
    TByteSet::Range(0xC0, 0xCF) | TByteSet::Range(0xDA, 0xDB) | Only(0xDD) | TByteSet::Range(0xE0, 0xEF) | Only(0xFE);
// clang-format off
// Reserved flag bits clear; the extra flags of a level (0, 2 or 4); an
// operating system zlib knows, or unknown.
constexpr TByteCheck Gzip[] = {{3, {}, TByteSet::Masked(0xE0, 0)}, {8, {}, TByteSet::Of({0, 2, 4})},
                               {9, {}, TByteSet::Range(0, 19) | Only(0xFF)}};
// A block size digit, then the first block's magic number (or the end of an empty stream's).
constexpr TByteCheck Bzip2[] = {{3, {}, TByteSet::Range('1', '9')}, {4, "\x31\x41\x59\x26\x53\x59"sv}};
constexpr TByteCheck Bzip2Empty[] = {{3, {}, TByteSet::Range('1', '9')}, {4, "\x17\x72\x45\x38\x50\x90"sv}};
// The uncompressed size is unknown (all ones) or under 1 TiB.
constexpr TByteCheck Lzma[] = {{10, {}, TByteSet::Of({0, 0xFF})}, {11, {}, TByteSet::Of({0, 0xFF})},
                               {12, {}, TByteSet::Of({0, 0xFF})}};
// The version needed, a known method.
constexpr TByteCheck Zip[] = {{4, {}, TByteSet::Range(0, 63)},
                              {8, {}, TByteSet::Of({0, 1, 6, 8, 9, 12, 14, 93, 95, 98, 99})}, {9, "\0"sv}};
// No disks, no entries, no central directory.
constexpr TByteCheck ZipEmpty[] = {{4, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv}};
constexpr TByteCheck Png[] = {{8, "\0\0\0\x0DIHDR"sv}};
// A marker, and after its segment another.
constexpr TByteCheck Jpeg[] = {{3, {}, JpegMarkers}, {0, "\xFF"sv, {}, true}, {1, {}, JpegMarkers, true}};
constexpr TByteCheck Gif[] = {{4, {}, TByteSet::Of({'7', '9'})}, {5, "a"sv}};
// The STREAMINFO block first, 34 bytes long.
constexpr TByteCheck Flac[] = {{4, {}, TByteSet::Masked(0x7F, 0)}, {5, "\0\0\x22"sv}};
constexpr TByteCheck Wasm[] = {{4, "\x01\0\0\0"sv}};
// The frame header's reserved and unused bits clear, and no dictionary (as
// the zstd tool writes it): 34 bits alone were the margin that one wrong
// key of 3 x 10^9 met.
constexpr TByteCheck Zstd[] = {{4, {}, TByteSet::Masked(0x1B, 0)}};
// Version 1 and the reserved bit clear; a block size of 64 KiB to 4 MiB.
constexpr TByteCheck Lz4[] = {{4, {}, TByteSet::Masked(0xC2, 0x40)}, {5, {}, TByteSet::Of({0x40, 0x50, 0x60, 0x70})}};
constexpr TByteCheck Lzip[] = {{4, {}, TByteSet::Of({0, 1})}};
// Version 0; the first page begins a stream (and may end it).
constexpr TByteCheck Ogg[] = {{4, "\0"sv}, {5, {}, TByteSet::Of({2, 6})}};
// Photoshop's version 1 (PSB's 2), six reserved zeros.
constexpr TByteCheck Photoshop[] = {{4, "\0"sv}, {5, {}, TByteSet::Of({1, 2})}, {6, "\0\0\0\0\0\0"sv}};
// The header chunk is 6 bytes long; format 0, 1 or 2.
constexpr TByteCheck Midi[] = {{4, "\0\0\0\x06\0"sv}, {9, {}, TByteSet::Range(0, 2)}};
// The ftyp box is shorter than 256 bytes.
constexpr TByteCheck IsoMedia[] = {{0, "\0\0\0"sv}};
// Only the audio and video flags; the header is 9 bytes long.
constexpr TByteCheck Flv[] = {{4, {}, TByteSet::Masked(0xFA, 0)}, {5, "\0\0\0\x09"sv}};
// The second signature of KeePass 1 and 2.
constexpr TByteCheck KeePass[] = {{4, {}, TByteSet::Of({0x65, 0x66, 0x67})}, {5, "\xFB\x4B\xB5"sv}};
// 32 or 64 bits, either byte order, version 1.
constexpr TByteCheck Elf[] = {{4, {}, TByteSet::Of({1, 2})}, {5, {}, TByteSet::Of({1, 2})}, {6, "\x01"sv}};
// The flavour of the font inside, byte by byte: TrueType, CFF, Apple's
// TrueType, a collection.
constexpr TByteCheck Woff[] = {{4, {}, TByteSet::Of({0, 'O', 't'})}, {5, {}, TByteSet::Of({1, 'T', 'r', 't'})},
                               {6, {}, TByteSet::Of({0, 'T', 'u', 'c'})}, {7, {}, TByteSet::Of({0, 'O', 'e', 'f'})}};
// Fewer than 256 tables, and so a small binary search entry selector.
constexpr TByteCheck OpenType[] = {{4, "\0"sv}, {8, "\0"sv}};
// clang-format on

constexpr bool IsAsciiText(std::uint8_t b)
{
    return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r' || b == '\f';
}
bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }
bool IsSpace(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r'; }

// A script's "#!", an optional space and an absolute path, the whole start
// ASCII text: beyond "#!", noise passes with a probability of at most
// (1 + 1/256) * 2^-8 * (99/256)^13 at 16 bytes, 2^-25.8.
bool ScriptStructure(std::span<const std::uint8_t> start)
{
    const std::size_t path = start.size() > 2 && start[2] == ' ' ? 3 : 2;
    return start.size() > path && start[path] == '/' && std::all_of(start.begin(), start.end(), IsAsciiText);
}
constexpr double ScriptStructureBits = 25.8;

// Netpbm's "P1" to "P6", then the width, the height and, but for bitmaps
// (P1, P4), the largest sample value, as decimal numbers without a leading
// zero, each after white space or comments ("#" to the line's end), the
// last followed by one white space byte. Beyond "P", noise passes with a
// probability of at most 6/256 for the digit, 8/256 before each number (7
// bytes start white space or a comment, and their repeats add under 3 %),
// 9/256 for its first digit and 6/256 after the last: 2^-30.4 for the
// bitmaps, less for the others.
bool NetpbmStructure(std::span<const std::uint8_t> start)
{
    if (start.size() < 2 || start[1] < '1' || start[1] > '6')
        return false;
    const int numbers = start[1] == '1' || start[1] == '4' ? 2 : 3;
    std::size_t p = 2;
    for (int i = 0; i < numbers; ++i) {
        const std::size_t separator = p;
        while (p < start.size() && (IsSpace(start[p]) || start[p] == '#')) {
            if (start[p] == '#')
                while (p < start.size() && start[p] != '\n')
                    ++p;
            ++p;
        }
        const std::size_t digits = p;
        while (p < start.size() && IsDigit(start[p]) && p - digits < 5)
            ++p;
        if (separator == digits || digits == p || start[digits] == '0' || (p < start.size() && IsDigit(start[p])))
            return false;
    }
    return p < start.size() && IsSpace(start[p]);
}
constexpr double NetpbmStructureBits = 30.4;

// clang-format off

const TSignature KnownSignatures[] = {
    {"gzip compressed data", 0, "\x1F\x8B\x08"sv, 0, {}, Gzip},
    {"bzip2 compressed data", 0, "BZh"sv, 0, {}, Bzip2},
    {"bzip2 compressed data", 0, "BZh"sv, 0, {}, Bzip2Empty},
    {"XZ compressed data", 0, "\xFD" "7zXZ\0"sv},
    {"Zstandard compressed data", 0, "\x28\xB5\x2F\xFD"sv, 0, {}, Zstd},
    {"LZ4 compressed data", 0, "\x04\x22\x4D\x18"sv, 0, {}, Lz4},
    {"lzip compressed data", 0, "LZIP"sv, 0, {}, Lzip},
    {"LZMA compressed data", 0, "\x5D\0\0"sv, 0, {}, Lzma},
    {"Zip archive", 0, "PK\x03\x04"sv, 0, {}, Zip},
    {"Zip archive (empty)", 0, "PK\x05\x06"sv, 0, {}, ZipEmpty},
    {"7-zip archive", 0, "7z\xBC\xAF\x27\x1C"sv},
    {"RAR archive", 0, "Rar!\x1A\x07"sv},
    {"Microsoft Cabinet archive", 0, "MSCF\0\0\0\0"sv},
    {"ar archive (Debian package)", 0, "!<arch>\n"sv},
    {"Git pack", 0, "PACK\0\0\0"sv},
    {"RPM package", 0, "\xED\xAB\xEE\xDB"sv},
    {"Squashfs file system", 0, "hsqs"sv},
    {"PNG image", 0, "\x89PNG\r\n\x1A\n"sv, 0, {}, Png},
    {"JPEG image", 0, "\xFF\xD8\xFF"sv, 0, {}, Jpeg, 4},
    {"GIF image", 0, "GIF8"sv, 0, {}, Gif},
    {"WebP image", 0, "RIFF"sv, 8, "WEBP"sv},
    {"TIFF image", 0, "II*\0"sv},
    {"TIFF image", 0, "MM\0*"sv},
    {"JPEG 2000 image", 0, "\0\0\0\x0CjP  "sv},
    {"Photoshop image", 0, "8BPS"sv, 0, {}, Photoshop},
    {"WAVE audio", 0, "RIFF"sv, 8, "WAVE"sv},
    {"AVI video", 0, "RIFF"sv, 8, "AVI "sv},
    {"AIFF audio", 0, "FORM"sv, 8, "AIFF"sv},
    {"MP3 audio (ID3 tag)", 0, "ID3\x02\0"sv},
    {"MP3 audio (ID3 tag)", 0, "ID3\x03\0"sv},
    {"MP3 audio (ID3 tag)", 0, "ID3\x04\0"sv},
    {"Ogg media", 0, "OggS"sv, 0, {}, Ogg},
    {"FLAC audio", 0, "fLaC"sv, 0, {}, Flac},
    {"MIDI audio", 0, "MThd"sv, 0, {}, Midi},
    {"ISO media (MP4, QuickTime, M4A, HEIF)", 4, "ftyp"sv, 0, {}, IsoMedia},
    {"Matroska or WebM media", 0, "\x1A\x45\xDF\xA3"sv},
    {"MPEG program stream", 0, "\0\0\x01\xBA"sv},
    {"Flash video", 0, "FLV\x01"sv, 0, {}, Flv},
    {"ASF media (WMA, WMV)", 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv},
    {"PDF document", 0, "%PDF-"sv},
    {"OLE2 compound document (Office 97-2003, MSI)", 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv},
    {"DjVu document", 0, "AT&TFORM"sv},
    {"openssl enc'd data with salt", 0, "Salted__"sv},
    {"LUKS encrypted volume", 0, "LUKS\xBA\xBE"sv},
    {"KeePass database", 0, "\x03\xD9\xA2\x9A"sv, 0, {}, KeePass},
    {"age encrypted file", 0, "age-encryption.org/"sv},
    {"ELF executable", 0, "\x7F" "ELF"sv, 0, {}, Elf},
    {"Mach-O executable", 0, "\xCF\xFA\xED\xFE"sv},
    {"Mach-O executable", 0, "\xCE\xFA\xED\xFE"sv},
    {"Java class or Mach-O universal binary", 0, "\xCA\xFE\xBA\xBE"sv},
    {"WebAssembly module", 0, "\0asm"sv, 0, {}, Wasm},
    {"SQLite database", 0, "SQLite format 3\0"sv},
    {"Web Open Font", 0, "wOFF"sv, 0, {}, Woff},
    {"Web Open Font 2", 0, "wOF2"sv, 0, {}, Woff},
    {"OpenType font", 0, "OTTO"sv, 0, {}, OpenType},
    {"QEMU disk image", 0, "QFI\xFB"sv},
    {"Netpbm image", 0, "P"sv, 0, {}, {}, 0, NetpbmStructure, NetpbmStructureBits},
    {"script text", 0, "#!"sv, 0, {}, {}, 0, ScriptStructure, ScriptStructureBits},
};
// clang-format on

bool PartMatches(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view part)
{
    // The size test comes first, so a short sample fails instead of being read past its end. An
    // empty part at offset 0 matches everything, which is how signatures without a second part
    // pass.
    return bytes.size() >= offset + part.size() &&
           std::equal(part.begin(), part.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::size_t FixedBytes(const TSignature& s) { return s.bytes.size() + s.second.size(); }
// Fewer fixed bytes than 3 name nothing unless their structure holds.
bool NeedsItsStructure(const TSignature& s) { return FixedBytes(s) < 3; }

bool ChecksPass(std::span<const std::uint8_t> bytes, const TSignature& s)
{
    std::size_t segmentEnd = 0;
    // With iterators: the browser build's C++ library has no ranges algorithms.
    if (std::any_of(s.checks.begin(), s.checks.end(), [](const TByteCheck& c) { return c.afterSegment; })) {
        if (bytes.size() < s.segment + 2)
            return false;
        const std::size_t length = std::size_t{bytes[s.segment]} << 8 | bytes[s.segment + 1];
        if (length < 2)
            return false;
        segmentEnd = s.segment + length;
    }
    return std::all_of(s.checks.begin(), s.checks.end(),
                       [&](const TByteCheck& c) {
                           const std::size_t at = c.offset + (c.afterSegment ? segmentEnd : 0);
                           if (!c.bytes.empty())
                               return PartMatches(bytes, at, c.bytes);
                           return at < bytes.size() && c.allowed.Contains(bytes[at]);
                       }) &&
           (!s.structure || s.structure(bytes));
}

const char* TextName(TTextKind kind)
{
    switch (kind) {
    case TTextKind::Ascii: return "ASCII text";
    case TTextKind::Utf8: return "UTF-8 text";
    case TTextKind::EightBit: return "8-bit text";
    case TTextKind::None: break;
    }
    return "data";
}

std::string TooShort(std::size_t size)
{
    return "too short to tell (" + std::to_string(size) + " bytes, " + std::to_string(PlausibilityMinimumSize) +
           " needed)";
}

} // namespace

std::size_t Utf8Length(std::span<const std::uint8_t> bytes, std::size_t p, bool cutCounts)
{
    const std::uint8_t b = bytes[p];
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 upwards would exceed U+10FFFF; these
    // and stray continuation bytes give 0.
    const std::size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        // The bytes before the cut have passed their checks by now. E2 82 at the very end gives 3
        // with cutCounts, although only 2 bytes are there, so p + n can lie past the end.
        if (p + i >= bytes.size())
            return cutCounts ? n : 0;
        const std::uint8_t c = bytes[p + i];
        // The second byte's range excludes overlong forms, surrogates and
        // code points beyond U+10FFFF.
        const std::uint8_t low = i > 1 ? 0x80 : b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
        const std::uint8_t high = i > 1 ? 0xBF : b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
        // E0 80 80 fails because 0x80 is below 0xA0; ED A0 80, a surrogate, fails because 0xA0 is
        // above 0x9F.
        if (c < low || c > high)
            return 0;
    }
    return n;
}

TSignatureMatch FindSignature(std::span<const std::uint8_t> bytes)
{
    TSignatureMatch found;
    for (const TSignature& s : KnownSignatures) {
        if (!PartMatches(bytes, s.offset, s.bytes) || !PartMatches(bytes, s.secondOffset, s.second))
            continue;
        const bool passes = ChecksPass(bytes, s);
        if (passes && SignatureBits(s) >= StrongSignatureBits)
            return {&s, true};
        if (!found.signature && (passes || !NeedsItsStructure(s)))
            found = {&s, false};
    }
    return found;
}

std::span<const TSignature> Signatures() { return KnownSignatures; }

double SignatureBits(const TSignature& s)
{
    auto bits = 8.0 * static_cast<double>(FixedBytes(s)) + s.structureBits;
    for (const TByteCheck& c : s.checks)
        bits += c.bytes.empty() ? std::log2(256.0 / c.allowed.Count()) : 8.0 * static_cast<double>(c.bytes.size());
    return bits;
}

TTextKind TextKindOf(std::span<const std::uint8_t> bytes)
{
    TTextKind kind = TTextKind::Ascii;
    for (std::size_t p = 0; p < bytes.size();) {
        const std::uint8_t b = bytes[p];
        if (IsAsciiText(b)) {
            ++p;
        } else if (b < 0x80) {
            // A control character or DEL rules text out at once, whatever came before.
            return TTextKind::None;
        } else if (const std::size_t n = kind != TTextKind::EightBit ? Utf8Length(bytes, p, true) : 0) {
            kind = TTextKind::Utf8;
            p += n;
        } else {
            // UTF-8 is not tried again after this; each later high byte counts as one character.
            // C3 A9 E9 20 starts as UTF-8 and turns 8-bit at E9, which 20 cannot continue.
            kind = TTextKind::EightBit;
            ++p;
        }
    }
    return kind;
}

double ByteDistributionChiSquare(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return 0;
    std::array<std::uint64_t, 256> counts{};
    for (const std::uint8_t b : bytes)
        ++counts[b];
    double squares = 0;
    for (const std::uint64_t c : counts)
        squares += static_cast<double>(c) * static_cast<double>(c);
    const auto n = static_cast<double>(bytes.size());
    // The sum of (c - n/256) squared over n/256, multiplied out. 256 bytes with each value once
    // give 0; 256 equal bytes give 256 * 65536 / 256 - 256 = 65280.
    return 256.0 * squares / n - n;
}

namespace {

// The first two bytes of every signature's first part, by the offset it
// stands at: one lookup per offset instead of a comparison per signature;
// and the signatures too short to stand without their structure, picked out
// once rather than on every start.
struct TSignaturePrefixes {
    struct TAt {
        std::size_t offset;
        std::bitset<65536> prefixes;
    };
    std::vector<TAt> at;
    std::vector<const TSignature*> structured;

    TSignaturePrefixes()
    {
        for (const TSignature& s : KnownSignatures) {
            if (NeedsItsStructure(s)) {
                structured.push_back(&s);
                continue;
            }
            auto place = std::find_if(at.begin(), at.end(), [&](const TAt& a) { return a.offset == s.offset; });
            if (place == at.end())
                place = at.insert(at.end(), {s.offset, {}});
            // A one-byte part matches whatever follows it.
            const unsigned first = static_cast<std::uint8_t>(s.bytes[0]) << 8;
            for (unsigned second = 0; second < 256; ++second)
                if (s.bytes.size() == 1 || static_cast<std::uint8_t>(s.bytes[1]) == second)
                    place->prefixes.set(first | second);
        }
    }
};

bool StartsLikeASignature(std::span<const std::uint8_t> start)
{
    static const TSignaturePrefixes table;
    return std::any_of(table.at.begin(), table.at.end(),
                       [&](const TSignaturePrefixes::TAt& a) {
                           return a.offset + 2 <= start.size() &&
                                  a.prefixes.test(start[a.offset] << 8 | start[a.offset + 1]);
                       }) ||
           std::any_of(table.structured.begin(), table.structured.end(), [&](const TSignature* s) {
               return PartMatches(start, s->offset, s->bytes) && s->structure(start);
           });
}

// Bytes that text of neither kind has: control characters but tab, line
// and page ends, and DEL.
constexpr std::array<std::uint8_t, 256> NotText = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned b = 0; b < 0x80; ++b)
        t[b] = !IsAsciiText(static_cast<std::uint8_t>(b));
    return t;
}();

// Whether the start may be text, or its chi-square exceed its threshold, in
// one pass (vlm::gate::MayBeTextOrUneven). Counters of Count's width hold up
// to n.
template <class Count>
bool CountTextOrUneven(std::span<const std::uint8_t> start)
{
    std::array<Count, 256> counts{};
    std::uint64_t pairs = 0;
    unsigned notText = 0;
    for (const std::uint8_t b : start) {
        pairs += counts[b]++;
        notText |= NotText[b];
    }
    return vlm::gate::MayBeTextOrUneven(notText != 0, start.size(), pairs);
}

// The 64 bytes a search gates on AVX-512 where the processor has it (chosen
// once), in half the time of the count.
bool MayBeTextOrUneven(std::span<const std::uint8_t> start)
{
#ifdef VLM_GATE_AVX512
    static const bool wide = vlm::cpu::HasAvx512();
    if (wide && start.size() == 64)
        return vlm::gate::MayBeTextOrUneven64Avx512(start.data());
#endif
    return start.size() < 256 ? CountTextOrUneven<std::uint8_t>(start) : CountTextOrUneven<std::uint32_t>(start);
}

} // namespace

bool MayBePlausible(std::span<const std::uint8_t> start)
{
    start = start.first(std::min(start.size(), PlausibilitySampleSize));
    if (start.size() < PlausibilityMinimumSize)
        return false;
    return StartsLikeASignature(start) || MayBeTextOrUneven(start);
}

TJudgement JudgeStart(std::span<const std::uint8_t> start)
{
    start = start.first(std::min(start.size(), PlausibilitySampleSize));
    const std::size_t n = start.size();
    if (n < PlausibilityMinimumSize)
        return {TPlausibility::CannotTell, {}, false, TooShort(n)};
    const TSignatureMatch signature = FindSignature(start);
    const TTextKind text = TextKindOf(start);
    const bool isText = text == TTextKind::Ascii || text == TTextKind::Utf8;
    const double chiSquare = ByteDistributionChiSquare(start);
    if (!signature.signature && !isText && chiSquare <= ChiSquareThreshold)
        return {TPlausibility::Noise, {}, false, {}};
    std::string type = DescribeFileType(start);
    if (type.empty())
        type = signature.signature ? signature.signature->name : TextName(text);
    const std::size_t textNeeded = text == TTextKind::Ascii ? StrongAsciiSize : StrongUtf8Size;
    const bool strong = signature.confirmed || (isText && n >= textNeeded) ||
                        (n >= StrongChiSquareSize && chiSquare > StrongChiSquareThreshold);
    if (strong)
        return {TPlausibility::Plausible, type, true, {}};
    std::string doubt;
    if (signature.signature)
        doubt = "only the " + std::to_string(FixedBytes(*signature.signature)) + "-byte signature of " +
                signature.signature->name +
                (SignatureBits(*signature.signature) < StrongSignatureBits ? ", which noise matches too often"
                                                                           : ", not what follows it");
    else if (isText)
        doubt = "only " + std::to_string(n) + " bytes of text (" + std::to_string(textNeeded) + " needed)";
    else if (n < StrongChiSquareSize)
        doubt = "only uneven byte counts, which noise of " + std::to_string(n) + " bytes gives too often (" +
                std::to_string(StrongChiSquareSize) + " bytes needed)";
    else
        doubt = "only slightly uneven byte counts (chi-square " + std::to_string(static_cast<int>(chiSquare)) + ", " +
                std::to_string(static_cast<int>(StrongChiSquareThreshold)) + " needed)";
    return {TPlausibility::Plausible, type, false, doubt};
}
