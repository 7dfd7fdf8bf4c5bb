/*
 * Judges whether a sample of bytes is meaningful data or noise. JudgeStart cuts the sample to
 * size, then looks for a known signature, for text and for an uneven byte distribution; one of
 * these is enough to call it plausible. Naming the type is a later step that cannot change the
 * verdict.
 */
#include "job/plausibility.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "job/filetype.h"

using namespace std::string_view_literals;

namespace {

// Each signature is at least 3 bytes long in all, so that noise matches one
// less than once in 2^24 tries; formats with only shorter ones (zlib, MS-DOS
// executables, MPEG audio frames) are left to the other tests.
// clang-format off
const TSignature KnownSignatures[] = {
    {"gzip compressed data", 0, "\x1F\x8B\x08"sv},
    {"bzip2 compressed data", 0, "BZh"sv},
    {"XZ compressed data", 0, "\xFD" "7zXZ\0"sv},
    {"Zstandard compressed data", 0, "\x28\xB5\x2F\xFD"sv},
    {"LZ4 compressed data", 0, "\x04\x22\x4D\x18"sv},
    {"lzip compressed data", 0, "LZIP"sv},
    {"LZMA compressed data", 0, "\x5D\0\0"sv},
    {"Zip archive", 0, "PK\x03\x04"sv},
    {"Zip archive (empty)", 0, "PK\x05\x06"sv},
    {"7-zip archive", 0, "7z\xBC\xAF\x27\x1C"sv},
    {"RAR archive", 0, "Rar!\x1A\x07"sv},
    {"Microsoft Cabinet archive", 0, "MSCF\0\0\0\0"sv},
    {"ar archive (Debian package)", 0, "!<arch>\n"sv},
    {"Git pack", 0, "PACK\0\0\0"sv},
    {"RPM package", 0, "\xED\xAB\xEE\xDB"sv},
    {"Squashfs file system", 0, "hsqs"sv},
    {"PNG image", 0, "\x89PNG\r\n\x1A\n"sv},
    {"JPEG image", 0, "\xFF\xD8\xFF"sv},
    {"GIF image", 0, "GIF8"sv},
    {"WebP image", 0, "RIFF"sv, 8, "WEBP"sv},
    {"TIFF image", 0, "II*\0"sv},
    {"TIFF image", 0, "MM\0*"sv},
    {"JPEG 2000 image", 0, "\0\0\0\x0CjP  "sv},
    {"Photoshop image", 0, "8BPS"sv},
    {"WAVE audio", 0, "RIFF"sv, 8, "WAVE"sv},
    {"AVI video", 0, "RIFF"sv, 8, "AVI "sv},
    {"AIFF audio", 0, "FORM"sv, 8, "AIFF"sv},
    {"MP3 audio (ID3 tag)", 0, "ID3\x02\0"sv},
    {"MP3 audio (ID3 tag)", 0, "ID3\x03\0"sv},
    {"MP3 audio (ID3 tag)", 0, "ID3\x04\0"sv},
    {"Ogg media", 0, "OggS"sv},
    {"FLAC audio", 0, "fLaC"sv},
    {"MIDI audio", 0, "MThd"sv},
    {"ISO media (MP4, QuickTime, M4A, HEIF)", 4, "ftyp"sv},
    {"Matroska or WebM media", 0, "\x1A\x45\xDF\xA3"sv},
    {"MPEG program stream", 0, "\0\0\x01\xBA"sv},
    {"Flash video", 0, "FLV\x01"sv},
    {"ASF media (WMA, WMV)", 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv},
    {"PDF document", 0, "%PDF-"sv},
    {"OLE2 compound document (Office 97-2003, MSI)", 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv},
    {"DjVu document", 0, "AT&TFORM"sv},
    {"openssl enc'd data with salt", 0, "Salted__"sv},
    {"LUKS encrypted volume", 0, "LUKS\xBA\xBE"sv},
    {"KeePass database", 0, "\x03\xD9\xA2\x9A"sv},
    {"age encrypted file", 0, "age-encryption.org/"sv},
    {"ELF executable", 0, "\x7F" "ELF"sv},
    {"Mach-O executable", 0, "\xCF\xFA\xED\xFE"sv},
    {"Mach-O executable", 0, "\xCE\xFA\xED\xFE"sv},
    {"Java class or Mach-O universal binary", 0, "\xCA\xFE\xBA\xBE"sv},
    {"WebAssembly module", 0, "\0asm"sv},
    {"SQLite database", 0, "SQLite format 3\0"sv},
    {"Web Open Font", 0, "wOFF"sv},
    {"Web Open Font 2", 0, "wOF2"sv},
    {"OpenType font", 0, "OTTO"sv},
    {"QEMU disk image", 0, "QFI\xFB"sv},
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

bool IsAsciiText(std::uint8_t b) { return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r' || b == '\f'; }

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

const TSignature* FindSignature(std::span<const std::uint8_t> bytes)
{
    // Table order decides if several match. The RIFF formats share their first 4 bytes and are
    // told apart by the 4 at offset 8.
    for (const TSignature& s : KnownSignatures)
        if (PartMatches(bytes, s.offset, s.bytes) && PartMatches(bytes, s.secondOffset, s.second))
            return &s;
    return nullptr;
}

std::span<const TSignature> Signatures() { return KnownSignatures; }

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

TJudgement JudgeStart(std::span<const std::uint8_t> start)
{
    start = start.first(std::min(start.size(), PlausibilitySampleSize));
    // Leaves the default verdict, CannotTell. Without this test an empty sample would pass as
    // ASCII text.
    if (start.size() < PlausibilityMinimumSize)
        return {};
    const TSignature* signature = FindSignature(start);
    const TTextKind text = TextKindOf(start);
    // 8-bit text does not count by itself and must pass the distribution test. With 16 bytes, five
    // values seen twice and six once score exactly 400 and fail; six twice and four once score 432
    // and pass.
    const bool plausible = signature || text == TTextKind::Ascii || text == TTextKind::Utf8 ||
                           ByteDistributionChiSquare(start) > ChiSquareThreshold;
    if (!plausible)
        return {TPlausibility::Noise, {}};
    std::string type = DescribeFileType(start);
    // The signature goes before the text kind, so a PDF whose sample is all ASCII is still named
    // as a PDF document.
    if (type.empty())
        type = signature ? signature->name : TextName(text);
    return {TPlausibility::Plausible, type};
}
