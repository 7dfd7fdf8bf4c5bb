// The judgement of a decryption's start: noise from a wrong key is never
// taken for data (at the rates the threshold promises), data of every kind
// is, and every algorithm finds its own output among the candidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "cipher/registry.h"
#include "evidence.h"
#include "job/filetype.h"
#include "job/identify.h"
#include "job/plausibility.h"
#include "support/random.h"

using namespace vlm::test;

namespace {

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Thousands of noise samples of every length from the minimum up: none is
// taken for data from 64 bytes, the shortest rarely (1.3 in 10^4 at 16
// bytes), and none of them on strong evidence.
TEST(Plausibility, NoiseIsNoise)
{
    std::mt19937 rng(2024);
    for (const std::size_t n : {16u, 17u, 31u, 64u, 100u, 1024u, 8192u, 65536u, 100000u}) {
        const int tries = n > 8192 ? 200 : 5000;
        int plausible = 0;
        for (int i = 0; i < tries; ++i) {
            const TJudgement j = JudgeStart(RandomBytes(rng, n));
            plausible += j.plausibility == TPlausibility::Plausible;
            EXPECT_FALSE(j.strong) << n << " bytes";
        }
        EXPECT_LE(plausible, n < 64 ? 5 : 0) << n << " bytes";
    }
    EXPECT_NEAR(ByteDistributionChiSquare(RandomBytes(65536, 1)), 255.0, 6 * 22.6);
}

// Under 16 bytes nothing can be told; text is strong evidence only from the
// length at which noise passes for it less than once in 10^9, and so is a
// skewed byte distribution.
TEST(Plausibility, ShortDataIsWeakEvidence)
{
    for (const std::size_t n : {0u, 1u, 15u}) {
        const TJudgement j = JudgeStart(BytesOf(std::string(n, 'a')));
        EXPECT_EQ(j.plausibility, TPlausibility::CannotTell) << n;
        EXPECT_EQ(j.doubt, "too short to tell (" + std::to_string(n) + " bytes, 16 needed)");
    }
    const Bytes skewed = Concat(Bytes(60, 0), RandomBytes(200, 5)); // chi-square far above either threshold
    const struct {
        Bytes bytes;
        bool strong;
        const char* doubt;
    } cases[] = {
        {BytesOf(std::string(21, 'a')), false, "only 21 bytes of text (22 needed)"},
        {BytesOf(std::string(22, 'a')), true, ""},
        {BytesOf("\xC3\xA4" + std::string(25, 'a')), false, "only 27 bytes of text (28 needed)"},
        {BytesOf("\xC3\xA4" + std::string(26, 'a')), true, ""},
        {Bytes(skewed.begin(), skewed.begin() + 127), false,
         "only uneven byte counts, which noise of 127 bytes gives too often (128 bytes needed)"},
        {Bytes(skewed.begin(), skewed.begin() + 128), true, ""},
    };
    for (const auto& c : cases) {
        const TJudgement j = JudgeStart(c.bytes);
        EXPECT_EQ(j.plausibility, TPlausibility::Plausible) << c.doubt;
        EXPECT_EQ(j.strong, c.strong) << c.doubt;
        EXPECT_EQ(j.doubt, c.doubt);
    }
    // Long, yet only a little uneven: a chi-square between the thresholds.
    Bytes slight = RandomBytes(4096, 8);
    std::fill(slight.begin(), slight.begin() + 55, 0);
    const double x = ByteDistributionChiSquare(slight);
    ASSERT_GT(x, ChiSquareThreshold);
    ASSERT_LE(x, StrongChiSquareThreshold);
    EXPECT_FALSE(JudgeStart(slight).strong);
    EXPECT_EQ(JudgeStart(slight).doubt.substr(0, 45), "only slightly uneven byte counts (chi-square ");
}

TEST(Plausibility, DataOfEveryKindIsPlausible)
{
    const Bytes noise = RandomBytes(4000, 7);
    Bytes structured(4000);
    for (std::size_t i = 0; i < structured.size(); ++i)
        structured[i] = static_cast<std::uint8_t>(i % 8 < 4 ? i / 8 : 0); // a table of little-endian counters
    const struct {
        const char* name;
        Bytes bytes;
        bool strong;
    } cases[] = {
        {"short ASCII", BytesOf("Dear Ann, see you"), false},
        {"UTF-8", BytesOf("Grüße aus Köln, 東京 and Ελλάδα\n"), true},
        {"UTF-8 cut inside a character", BytesOf("naïve café, crème brûlée \xE6\x9D"), true},
        {"windows-1252 prose",
         BytesOf(std::string(20, ' ') + "Gr\xFC\xDF"
                                        "e aus K\xF6ln, \x93quoted\x94 and more text\r\n"),
         false},
        {"zeros", Bytes(100, 0), false},
        {"more zeros", Bytes(1000, 0), true},
        {"a table of counters", structured, true},
        {"gzip's fixed bytes, then compressed-looking bytes", Concat(BytesOf("\x1F\x8B\x08"), noise), false},
        {"ISO media box, then noise", Concat(Concat(BytesOf(std::string("\0\0\0\x20", 4)), BytesOf("ftypisom")), noise),
         true},
        {"a signature in two parts", Concat(Concat(Concat(BytesOf("RIFF"), Bytes(4, 9)), BytesOf("WAVE")), noise),
         true},
    };
    for (const auto& c : cases) {
        const TJudgement j = JudgeStart(c.bytes);
        EXPECT_EQ(j.plausibility, TPlausibility::Plausible) << c.name;
        EXPECT_EQ(j.strong, c.strong) << c.name;
        EXPECT_EQ(j.doubt.empty(), c.strong) << c.name;
        EXPECT_FALSE(j.type.empty()) << c.name;
    }
    // A two-byte header (zlib) is too weak to count: noise matches it once in 2^14.
    EXPECT_EQ(JudgeStart(Concat(BytesOf("\x78\x9C"), noise)).plausibility, TPlausibility::Noise);
}

// Noise confirms one of the strong signatures less than once in 10^9
// tries: the sum of their rates; noise that matches only a signature's
// fixed bytes is weak evidence, and so is any match of a weak signature.
TEST(Plausibility, EverySignatureIsStrongOnlyWhenConfirmed)
{
    long double strongRates = 0;
    for (const TSignature& s : Signatures())
        if (SignatureBits(s) >= StrongSignatureBits)
            strongRates += std::exp2l(-SignatureBits(s));
    EXPECT_LT(strongRates, 1e-9L);

    const Bytes noise = RandomBytes(4096, 11);
    for (const TSignature& s : Signatures()) {
        SCOPED_TRACE(s.name);
        const bool strong = SignatureBits(s) >= StrongSignatureBits;
        Bytes sample = noise;
        std::copy(s.bytes.begin(), s.bytes.end(), sample.begin() + static_cast<std::ptrdiff_t>(s.offset));
        std::copy(s.second.begin(), s.second.end(), sample.begin() + static_cast<std::ptrdiff_t>(s.secondOffset));
        const TSignatureMatch found = FindSignature(sample);
        if (s.bytes.size() + s.second.size() < 3) {
            // So few fixed bytes name nothing unless the structure holds.
            ASSERT_NE(s.structure, nullptr);
            EXPECT_EQ(found.signature, nullptr);
            continue;
        }
        ASSERT_NE(found.signature, nullptr);
        EXPECT_STREQ(found.signature->name, s.name);
        const TJudgement j = JudgeStart(sample);
        EXPECT_EQ(j.plausibility, TPlausibility::Plausible);
        EXPECT_EQ(j.strong, strong && s.checks.empty() && !s.structure);
        if (!j.strong) {
            EXPECT_EQ(j.doubt, "only the " + std::to_string(s.bytes.size() + s.second.size()) + "-byte signature of " +
                                   s.name + (strong ? ", not what follows it" : ", which noise matches too often"));
        }
    }
}

// Headers as the tools write them (gzip -c, Python's gzip.compress,
// bzip2 -c of a file and of nothing, xz --format=lzma, zip, Python's
// zipfile with no entry, ImageMagick's convert for the images, PSD and
// AVIF; zstd and lz4 of a file and of a pipe, lzip, oggenc, gcc's ELF, a
// WOFF, WOFF2 and OpenType font installed; FLAC's, WebAssembly's, MIDI's,
// Flash video's and KeePass's from their formats; a Netpbm bitmap and a
// commented pixmap, a shell script and an env one), each confirmed, and
// with one checked byte changed no longer.
TEST(Plausibility, RealHeadersConfirmTheirSignatures)
{
    const struct {
        const char* name;
        const char* hex;
        std::size_t changed; // a checked byte
    } cases[] = {
        {"gzip compressed data", "1f8b0808d1a63a6b0003682e74787400cb48cdc9c957c840", 3},
        {"gzip compressed data", "1f8b0800d1a63a6b02ffaba8a03d00008f5d0e5e64000000", 9},
        {"bzip2 compressed data", "425a6839314159265359e5b5f30900000451000010400002", 6},
        {"bzip2 compressed data", "425a683917724538509000000000", 3},
        {"LZMA compressed data", "5d00008000ffffffffffffffff00341949ee8de94f7e21b6", 12},
        {"Zip archive", "504b0304140000000800779e235e3b7c8adf0b0000001200", 8},
        {"Zip archive (empty)", "504b0506000000000000000000000000000000000000", 10},
        {"PNG image", "89504e470d0a1a0a0000000d4948445200000008000000080103000000fec12cc8", 12},
        {"JPEG image", "ffd8ffe000104a46494600010100000100010000ffdb004300030202020202030202", 20},
        {"JPEG image", "ffd8ffe000104a46494600010100000100010000ffdb004300030202020202030202", 3},
        {"GIF image", "47494638396108000800f000000000ff00000021f90400000000002c00000000080008", 4},
        {"FLAC audio", "664c614380000022100010000000100016c00ac442f0000c3500d41d8cd98f00b204e9800998ecf8427e", 7},
        {"WebAssembly module", "0061736d0100000001070160027f7f017f03020100070701036164640000", 4},
        {"Zstandard compressed data", "28b52ffd64bd219d4900da13d51d09b0eba269da87624707ce01d601c201a599", 4},
        {"Zstandard compressed data", "28b52ffd0458fd73000ae8c93209b0eba269629c14661d290332032803749126", 4},
        {"LZ4 compressed data", "04224d186440a77b1e0000f1ff3b310a320a330a340a350a360a370a380a390a", 5},
        {"LZ4 compressed data", "04224d186c40bd22000000000000a97b1e0000f1ff3b310a320a330a340a350a", 4},
        {"lzip compressed data", "4c5a495001ee001882828f224ef8a655f7f099a5250d9045915a51b49bcaacdc", 4},
        {"Ogg media", "4f676753000200000000000000006172935b00000000e65db6c1011e01766f72", 5},
        {"Photoshop image", "3842505300010000000000000003000000080000000800100003000000000000", 5},
        {"ISO media (MP4, QuickTime, M4A, HEIF)", "0000001c667479706176696600000000617669666d6966316d696166", 1},
        {"ELF executable", "7f454c4602010100000000000000000003003e00010000004010000000000000", 5},
        {"Web Open Font", "774f464600010000000011b8000b00000000116c000000000000000000000000", 5},
        {"Web Open Font 2", "774f46320001000000009ed00011000000015de800009e6e0001000000000000", 7},
        {"OpenType font", "4f54544f000b008000030030434646203b76ad60000000bc0001216a47535542", 8},
        {"MIDI audio", "4d546864000000060001000201e04d54726b", 7},
        {"Flash video", "464c5601050000000900000000", 4},
        {"KeePass database", "03d9a29a67fb4bb501000400", 4},
        {"Netpbm image", "50340a3136203136 0a00003ffc", 1},
        {"Netpbm image", "50340a3136203136 0a00003ffc", 6},
        {"Netpbm image", "50360a23206279204749 4d500a3320320a3235350a ff0000", 15},
        {"Netpbm image", "50360a23206279204749 4d500a3320320a3235350a ff0000", 19},
        {"script text", "2321202f62696e2f73680a6578697420300a", 3},
        {"script text", "23212f7573722f62696e2f656e7620707974686f6e330a", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.hex);
        Bytes header;
        for (const char* p = c.hex; *p; p += *p == ' ' ? 1 : 2)
            if (*p != ' ')
                header.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
        // Padded with zeros to the minimum size where shorter.
        header.resize(std::max(header.size(), PlausibilityMinimumSize));
        const TSignatureMatch found = FindSignature(header);
        ASSERT_NE(found.signature, nullptr);
        EXPECT_STREQ(found.signature->name, c.name);
        EXPECT_TRUE(found.confirmed);
        header[c.changed] ^= 0x5A;
        EXPECT_FALSE(FindSignature(header).confirmed);
    }
}

TEST(Plausibility, TextKinds)
{
    const struct {
        std::string bytes;
        TTextKind kind;
    } cases[] = {
        {"plain\ttext\r\n\f", TTextKind::Ascii},
        {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", TTextKind::Utf8},
        {"cut \xF0\x9F", TTextKind::Utf8},
        {"overlong \xC0\x80", TTextKind::EightBit},
        {"surrogate \xED\xA0\x80", TTextKind::EightBit},
        {"beyond U+10FFFF \xF4\x90\x80\x80", TTextKind::EightBit},
        {"K\xF6ln", TTextKind::EightBit},
        {std::string("nul \0 inside", 12), TTextKind::None},
        {"escape \x1B[0m", TTextKind::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextKindOf(BytesOf(c.bytes)), c.kind) << c.bytes;
}

// The exact rates that fix the strong sizes, against Monte Carlo counts
// where they are large enough to count (within 4.5 standard deviations),
// and the sizes themselves: the first at which noise passes less than once
// in 10^9 tries.
TEST(Plausibility, ExactNoiseRatesMatchCountsAndFixTheSizes)
{
    std::mt19937 rng(99);
    const std::vector<long double> tails = vlm::evidence::ChiSquareTails(32, ChiSquareThreshold);
    for (const std::size_t n : {16u, 32u}) {
        const int tries = 1000000;
        int over = 0;
        for (int i = 0; i < tries; ++i)
            over += ByteDistributionChiSquare(RandomBytes(rng, n)) > ChiSquareThreshold;
        const double expected = static_cast<double>(tails[n]) * tries;
        EXPECT_NEAR(over, expected, 4.5 * std::sqrt(expected)) << n << " bytes";
    }
    for (const std::size_t n : {1u, 2u, 3u, 5u, 8u}) {
        const int tries = 1000000;
        int text = 0, ascii = 0;
        for (int i = 0; i < tries; ++i) {
            const TTextKind kind = TextKindOf(RandomBytes(rng, n));
            text += kind == TTextKind::Ascii || kind == TTextKind::Utf8;
            ascii += kind == TTextKind::Ascii;
        }
        const double expected = static_cast<double>(vlm::evidence::TextPassRate(n)) * tries;
        EXPECT_NEAR(text, expected, 4.5 * std::sqrt(expected)) << n << " bytes";
        const double expectedAscii = static_cast<double>(vlm::evidence::AsciiPassRate(n)) * tries;
        EXPECT_NEAR(ascii, expectedAscii, 4.5 * std::sqrt(expectedAscii)) << n << " bytes";
    }

    EXPECT_LT(vlm::evidence::AsciiPassRate(StrongAsciiSize), 1e-9L);
    EXPECT_GT(vlm::evidence::AsciiPassRate(StrongAsciiSize - 1), 1e-9L);
    EXPECT_LT(vlm::evidence::TextPassRate(StrongUtf8Size), 1e-9L);
    EXPECT_GT(vlm::evidence::TextPassRate(StrongUtf8Size - 1), 1e-9L);
    const std::size_t upTo = 2 * StrongChiSquareSize;
    const std::vector<long double> strong = vlm::evidence::ChiSquareTails(upTo, StrongChiSquareThreshold);
    for (std::size_t n = StrongChiSquareSize; n <= upTo; ++n)
        EXPECT_LT(strong[n], 1e-10L) << n << " bytes";
}

TEST(Plausibility, LibmagicNamesTheType)
{
    if (!HaveFileTypeLibrary())
        GTEST_SKIP() << "built without libmagic";
    const Bytes png = BytesOf(std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29));
    EXPECT_NE(JudgeStart(png).type.find("PNG image data, 16 x 16"), std::string::npos) << JudgeStart(png).type;
    EXPECT_EQ(DescribeFileType(RandomBytes(1000, 3)), "");
}

// The start of a file encrypted with each algorithm: its own algorithm and
// key give data, every other candidate noise, at lengths around the
// sample's and the run's chunks.
TEST(Identify, EachAlgorithmFindsItsOwnOutput)
{
    TKeyCandidates keys;
    keys.emplace_back("", "right");
    keys.emplace_back("windows-1252", "wrong");
    for (const std::size_t n : {16u, 100u, 8193u, 65536u, 65537u, 140000u}) {
        const Bytes plain = RandomText(n, static_cast<std::uint32_t>(n));
        for (const TVLM_cipherclass* algorithm : CipherClasses()) {
            SCOPED_TRACE(algorithm->QueryAlgorithm() + " " + std::to_string(n));
            // The run's own chunks, as a file run encrypts.
            const std::unique_ptr<TVLM_cipher> cipher = algorithm->Create();
            keys.front().key.Key(*cipher);
            Bytes encrypted = plain;
            for (std::size_t at = 0; at < n; at += TVLM_cipher::StreamChunkSize) {
                const auto chunk = static_cast<std::uint32_t>(std::min<std::size_t>(n - at, 8192));
                cipher->EncryptBuffer(encrypted.data() + at, encrypted.data() + at, chunk);
            }
            encrypted.resize(std::min(n, PlausibilitySampleSize));
            const std::vector<TCandidate> found = PlausibleCandidates(encrypted, keys);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found.front().algorithm, algorithm);
            EXPECT_EQ(found.front().key, &keys.front());
            // Chosen where its evidence is strong: 16 bytes of text are not.
            const std::vector<TCandidate> judged = JudgeCandidates(encrypted, keys);
            const TChoice choice = ChooseCandidate(judged);
            EXPECT_EQ(choice.outcome, n < StrongAsciiSize ? TChoice::TOutcome::OnlyWeak : TChoice::TOutcome::Chosen);
            if (choice.chosen) {
                EXPECT_EQ(choice.chosen->algorithm, algorithm);
            }
        }
    }
}

// A 32-byte random file (a key) encrypted with ICE: ICE's right output is
// noise, and another algorithm's wrong one passes the chi-square by chance
// (seed 810 found by trying seeds from 0, twofish's output): nothing is
// chosen. Nor where there is no candidate, nor too few bytes; and of two
// strong candidates neither.
TEST(Identify, ChoosesOnlyASingleStrongCandidate)
{
    using TOutcome = TChoice::TOutcome;
    TKeyCandidates keys;
    keys.emplace_back("", "right");
    const TVLM_cipherclass* ice = FindCipherClass("ice");
    const auto encrypted = [&](Bytes plain) {
        const std::unique_ptr<TVLM_cipher> cipher = ice->Create();
        keys.front().key.Key(*cipher);
        cipher->EncryptBuffer(plain.data(), plain.data(), static_cast<std::uint32_t>(plain.size()));
        return plain;
    };
    const std::vector<TCandidate> key = JudgeCandidates(encrypted(RandomBytes(32, 810)), keys);
    const TChoice weak = ChooseCandidate(key);
    EXPECT_EQ(weak.outcome, TOutcome::OnlyWeak);
    EXPECT_EQ(weak.chosen, nullptr);
    ASSERT_EQ(weak.plausible.size(), 1u);
    EXPECT_EQ(weak.plausible.front()->algorithm->QueryAlgorithm(), "Twofish");

    EXPECT_EQ(ChooseCandidate(JudgeCandidates(encrypted(RandomBytes(32, 1)), keys)).outcome, TOutcome::NoCandidate);
    EXPECT_EQ(ChooseCandidate(JudgeCandidates(encrypted(Bytes(15, 'a')), keys)).outcome, TOutcome::TooShort);

    std::vector<TCandidate> two = JudgeCandidates(encrypted(RandomText(100, 4)), keys);
    const TChoice one = ChooseCandidate(two);
    ASSERT_EQ(one.outcome, TOutcome::Chosen);
    EXPECT_EQ(one.chosen->algorithm, ice);
    for (TCandidate& c : two)
        c.judgement = one.chosen->judgement;
    const TChoice several = ChooseCandidate(two);
    EXPECT_EQ(several.outcome, TOutcome::SeveralStrong);
    EXPECT_EQ(several.plausible.size(), two.size());
}

} // namespace

// The gate a search puts before the judgement lets through everything the
// judgement calls plausible, on starts of the sizes a search judges: noise,
// lumpy bytes from small alphabets (chi-square about the threshold), text
// with and without a stray control byte, and every signature's bytes in
// noise; and of 64 bytes of uniform noise it lets through little.
TEST(Plausibility, GateLetsThroughEveryPlausibleStart)
{
    std::mt19937 rng(39);
    const auto check = [](const Bytes& sample) {
        const bool plausible = JudgeStart(sample).plausibility == TPlausibility::Plausible;
        EXPECT_TRUE(!plausible || MayBePlausible(sample)) << testing::PrintToString(sample);
    };
    for (const std::size_t n : {16u, 17u, 40u, 63u, 64u}) {
        SCOPED_TRACE(n);
        int passed = 0;
        for (int i = 0; i < 10000; ++i) {
            const Bytes noise = RandomBytes(rng, n);
            check(noise);
            passed += MayBePlausible(noise);
        }
        // Of 64 bytes, what a search gates, a few in 10^4 pass.
        EXPECT_TRUE(n < 64 || passed < 10000 / 200) << passed;
        for (unsigned alphabet = 2; alphabet <= 256; alphabet += 3)
            for (int i = 0; i < 100; ++i) {
                Bytes lumpy = RandomBytes(rng, n);
                const auto offset = static_cast<std::uint8_t>(rng());
                for (std::uint8_t& b : lumpy)
                    b = static_cast<std::uint8_t>(offset + b % alphabet);
                check(lumpy);
            }
        for (int i = 0; i < 200; ++i) {
            Bytes text = RandomText(n, static_cast<std::uint32_t>(rng()));
            check(text);
            text[rng() % n] = static_cast<std::uint8_t>(rng() % 0x20);
            check(text);
        }
        for (const TSignature& s : Signatures()) {
            Bytes sample = RandomBytes(rng, n);
            if (s.offset + s.bytes.size() > n)
                continue;
            std::copy(s.bytes.begin(), s.bytes.end(), sample.begin() + static_cast<std::ptrdiff_t>(s.offset));
            if (!s.second.empty() && s.secondOffset + s.second.size() <= n)
                std::copy(s.second.begin(), s.second.end(),
                          sample.begin() + static_cast<std::ptrdiff_t>(s.secondOffset));
            check(sample);
        }
    }
}
