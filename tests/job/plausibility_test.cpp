// The judgement of a decryption's start: noise from a wrong key is never
// taken for data (at the rates the threshold promises), data of every kind
// is, and every algorithm finds its own output among the candidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "cipher/registry.h"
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
// taken for data from 64 bytes, and the shortest rarely (about 1.5 in 10^4
// at 16 bytes, measured over 200000).
TEST(Plausibility, NoiseIsNoise)
{
    std::mt19937 rng(2024);
    for (const std::size_t n : {16u, 17u, 31u, 64u, 100u, 1024u, 8192u, 65536u, 100000u}) {
        const int tries = n > 8192 ? 200 : 5000;
        int plausible = 0;
        for (int i = 0; i < tries; ++i)
            plausible += JudgeStart(RandomBytes(rng, n)).plausibility == TPlausibility::Plausible;
        EXPECT_LE(plausible, n < 64 ? 5 : 0) << n << " bytes";
    }
    EXPECT_NEAR(ByteDistributionChiSquare(RandomBytes(65536, 1)), 255.0, 6 * 22.6);
}

TEST(Plausibility, TooShortCannotTell)
{
    for (const std::size_t n : {0u, 1u, 15u})
        EXPECT_EQ(JudgeStart(BytesOf(std::string(n, 'a'))).plausibility, TPlausibility::CannotTell) << n;
    EXPECT_EQ(JudgeStart(BytesOf(std::string(16, 'a'))).plausibility, TPlausibility::Plausible);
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
    } cases[] = {
        {"short ASCII", BytesOf("Dear Ann, see you")},
        {"UTF-8", BytesOf("Grüße aus Köln, 東京 and Ελλάδα\n")},
        {"UTF-8 cut inside a character", BytesOf("naïve café, crème \xE6\x9D")},
        {"windows-1252 prose", BytesOf(std::string(20, ' ') + "Gr\xFC\xDF"
                                                              "e aus K\xF6ln, \x93quoted\x94 and more text\r\n")},
        {"zeros", Bytes(100, 0)},
        {"a table of counters", structured},
        {"gzip header, then compressed-looking bytes", Concat(BytesOf("\x1F\x8B\x08"), noise)},
        {"ISO media box, then noise",
         Concat(Concat(BytesOf(std::string("\0\0\0\x20", 4)), BytesOf("ftypisom")), noise)},
        {"a signature in two parts", Concat(Concat(Concat(BytesOf("RIFF"), Bytes(4, 9)), BytesOf("WAVE")), noise)},
    };
    for (const auto& c : cases) {
        const TJudgement j = JudgeStart(c.bytes);
        EXPECT_EQ(j.plausibility, TPlausibility::Plausible) << c.name;
        EXPECT_FALSE(j.type.empty()) << c.name;
    }
    // A two-byte header (zlib) is too weak to count: noise matches it once in 2^14.
    EXPECT_EQ(JudgeStart(Concat(BytesOf("\x78\x9C"), noise)).plausibility, TPlausibility::Noise);
}

TEST(Plausibility, EverySignatureIsLongEnoughAndFound)
{
    const Bytes noise = RandomBytes(4096, 11);
    for (const TSignature& s : Signatures()) {
        SCOPED_TRACE(s.name);
        EXPECT_GE(s.bytes.size() + s.second.size(), 3u);
        Bytes sample = noise;
        std::copy(s.bytes.begin(), s.bytes.end(), sample.begin() + static_cast<std::ptrdiff_t>(s.offset));
        std::copy(s.second.begin(), s.second.end(), sample.begin() + static_cast<std::ptrdiff_t>(s.secondOffset));
        const TSignature* found = FindSignature(sample);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->name, s.name);
        EXPECT_EQ(JudgeStart(sample).plausibility, TPlausibility::Plausible);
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
        }
    }
}

} // namespace
