// The search for a forgotten pass phrase: the candidates patterns make, the
// right one found among many with every algorithm, in every file given,
// none where it is missing, a stop and its resumption, and no candidate
// left in freed memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cipher/registry.h"
#include "cipher/textcase.h"
#include "job/keycandidates.h"
#include "job/recover.h"
#include "platform/request.h"
#include "support/freedmemory.h"
#include "support/random.h"

using namespace vlm::test;

namespace {

// Under the sanitizers a tenth of the million, which still spans many
// batches on every thread.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t ManyCandidates = 100'000;
#else
constexpr std::size_t ManyCandidates = 1'000'000;
#endif

TSecret SecretOf(std::string_view text) { return TSecret(text); }

std::vector<std::string> AllOf(std::string_view pattern)
{
    TCandidates candidates;
    candidates.AddPatterns(SecretOf(pattern));
    std::vector<std::string> all;
    for (std::uint64_t i = 0; i < candidates.Count(); ++i) {
        TSecret one;
        candidates.Append(i, one);
        all.emplace_back(one.View());
    }
    return all;
}

// Every form, alone and nested: what each makes, in order, and its count
// is the number it makes.
TEST(RecoverPatterns, EachFormMakesWhatItSays)
{
    const struct {
        const char* pattern;
        std::vector<std::string> made;
    } cases[] = {
        {"plain", {"plain"}},
        {"{a,bc,}x", {"ax", "bcx", "x"}},
        {"{8..11}", {"8", "9", "10", "11"}},
        {"{08..11}", {"08", "09", "10", "11"}},
        {"#", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"a[b]", {"a", "ab"}},
        {"<mIx1>", {"mix1", "Mix1", "MIX1"}},
        {"{<a>,b}[!]", {"a", "a!", "A", "A!", "A", "A!", "b", "b!"}},
        {"[{x,y}#]", {"",   "x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9",
                      "y0", "y1", "y2", "y3", "y4", "y5", "y6", "y7", "y8", "y9"}},
        {"\\{a\\}\\#,\\\\", {"{a}#,\\"}},
        {"a,b", {"a,b"}},
        {"{1990..1990}", {"1990"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(AllOf(c.pattern), c.made);
    }
}

// Patterns on several lines add up; a large one's count is its product,
// with its first and last candidates where they should be.
TEST(RecoverPatterns, CountsAddUpOverLinesAndNesting)
{
    TCandidates candidates;
    candidates.AddPatterns(SecretOf("<summer>{1990..2025}[!]\r\n\n{old,new}pass{,word}##\n"));
    EXPECT_EQ(candidates.Count(), 3u * 36 * 2 + 2 * 2 * 100);
    const auto at = [&](std::uint64_t i) {
        TSecret one;
        candidates.Append(i, one);
        return std::string(one.View());
    };
    EXPECT_EQ(at(0), "summer1990");
    EXPECT_EQ(at(1), "summer1990!");
    EXPECT_EQ(at(3 * 36 * 2 - 1), "SUMMER2025!");
    EXPECT_EQ(at(3 * 36 * 2), "oldpass00");
    EXPECT_EQ(at(candidates.Count() - 1), "newpassword99");
    EXPECT_EQ(AllOf("{a,b,c}{a,b,c}{a,b,c}").size(), 27u);
}

// A faulty pattern is refused naming its line and column, never its text.
TEST(RecoverPatterns, FaultsNameTheirPlaceNotTheText)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"secret{a,b", "pattern on line 1: column 7: '{' is not closed"},
        {"ok\nsecret[a", "pattern on line 2: column 7: '[' is not closed"},
        {"secret<a", "pattern on line 1: column 7: '<' is not closed"},
        {"secret}", "pattern on line 1: column 7: '}' closes nothing"},
        {"{secret]}", "pattern on line 1: column 8: ']' closes nothing"},
        {"secret\\", "pattern on line 1: column 7: '\\' escapes nothing"},
        {"{9..1}", "pattern on line 1: column 1: the range's first number is greater than its last"},
        {"{0..999999999}{0..999999999}{0..99}", "pattern on line 1: more than 10^18 candidates"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TCandidates candidates;
        try {
            candidates.AddPatterns(SecretOf(c.text));
            ADD_FAILURE() << "taken";
        } catch (const EBadRequest& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(RecoverLists, LinesAreCandidatesEmptyOnesSkipped)
{
    TCandidateList list(SecretOf("one\r\n\ntwo\nthree"));
    ASSERT_EQ(list.Count(), 3u);
    TSecret out;
    for (std::uint64_t i = 0; i < 3; ++i) {
        list.Append(i, out);
        out.Append('|');
    }
    EXPECT_EQ(out.View(), "one|two|three|");
}

// The start of a file encrypted as a run encrypts it: the plain text in the
// run's chunks under the key of `passphrase`'s bytes.
TRecoverFile EncryptedFile(const TVLM_cipherclass& algorithm, std::string_view passphrase, Bytes plain)
{
    const std::unique_ptr<TVLM_cipher> cipher = algorithm.Create();
    TPassphraseKey(passphrase).Key(*cipher);
    for (std::size_t at = 0; at < plain.size(); at += TVLM_cipher::StreamChunkSize) {
        const std::size_t n = std::min<std::size_t>(TVLM_cipher::StreamChunkSize, plain.size() - at);
        cipher->EncryptBuffer(plain.data() + at, plain.data() + at, static_cast<std::uint32_t>(n));
    }
    plain.resize(std::min(plain.size(), PlausibilitySampleSize));
    return {"file", std::move(plain)};
}

// Binary data no text test takes: bytes from a small alphabet of control
// characters, which only the byte distribution tells from noise.
Bytes LumpyData(std::size_t n)
{
    Bytes data = RandomBytes(n, 7);
    for (std::uint8_t& b : data)
        b %= 8;
    return data;
}

// "x0000000" ... with `right` at `at`.
TCandidates GeneratedList(std::size_t count, std::size_t at, std::string_view right)
{
    TSecret text;
    text.Reserve(count * 10 + right.size());
    char line[16];
    for (std::size_t i = 0; i < count; ++i) {
        if (i == at)
            text.Append(right);
        else
            text.Append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "x%07zu", i)));
        text.Append('\n');
    }
    TCandidates candidates;
    candidates.Add(TCandidateList(std::move(text)));
    return candidates;
}

struct TRun {
    std::vector<std::string> passphrases, encodings, types;
    std::vector<const TVLM_cipherclass*> algorithms;
    TRecoverOutcome outcome;
};

TRun RunSearch(
    const TCandidates& candidates, const TRecoverRequest& request,
    const std::function<bool(std::uint64_t)>& progress = [](std::uint64_t) { return true; })
{
    TRun run;
    run.outcome = Recover(
        candidates, request,
        [&](const TRecoverHit& hit) {
            run.passphrases.emplace_back(hit.passphrase.View());
            run.encodings.push_back(hit.encoding);
            run.algorithms.push_back(hit.algorithm);
            run.types.insert(run.types.end(), hit.types.begin(), hit.types.end());
        },
        progress);
    return run;
}

class RecoverEveryAlgorithm : public testing::TestWithParam<const TVLM_cipherclass*> {};

// A million candidates, the right one near the end: the one hit is the
// right pass phrase. One algorithm each, so that CTest runs them side by
// side; the other tests try all of them.
TEST_P(RecoverEveryAlgorithm, FindsThePassphraseAmongAMillion)
{
    const TVLM_cipherclass& algorithm = *GetParam();
    TRecoverRequest request;
    const TVLM_cipherclass* const only[] = {&algorithm};
    request.algorithms = only;
    request.files.push_back(EncryptedFile(algorithm, "Kr0kus-1987", RandomText(3000, 1)));
    const TRun run = RunSearch(GeneratedList(ManyCandidates, ManyCandidates - 3, "Kr0kus-1987"), request);
    EXPECT_FALSE(run.outcome.stopped);
    EXPECT_EQ(run.outcome.reached, ManyCandidates);
    ASSERT_EQ(run.passphrases, std::vector<std::string>{"Kr0kus-1987"});
    EXPECT_EQ(run.algorithms.front(), &algorithm);
    EXPECT_EQ(run.encodings.front(), "");
}

INSTANTIATE_TEST_SUITE_P(, RecoverEveryAlgorithm, testing::ValuesIn(CipherClasses()),
                         [](const auto& row) { return AsciiLowerText(row.param->QueryAlgorithm()); });

// A pass phrase keyed in windows-1252, its candidate written in UTF-8 as the
// owner types it: found in that code page, as identify would try it, and
// with --passphrase-encoding fixed to it; not with another fixed.
TEST(Recover, FindsACodePagePassphrase)
{
    const TVLM_cipherclass& twofish = *FindCipherClass("twofish");
    TSecret keyed("Gr\xc3\xbc\xc3\x9f"
                  "e-2019");
    EncodePassphrase(keyed, "windows-1252");
    TRecoverRequest request;
    request.files.push_back(EncryptedFile(twofish, keyed.View(), LumpyData(5000)));
    const TCandidates candidates = GeneratedList(1000, 500,
                                                 "Gr\xc3\xbc\xc3\x9f"
                                                 "e-2019");
    TRun run = RunSearch(candidates, request);
    ASSERT_EQ(run.passphrases.size(), 1u);
    EXPECT_EQ(run.encodings.front(), "windows-1252");
    EXPECT_EQ(run.types.front(), "data");
    request.encoding = "windows-1252";
    EXPECT_EQ(RunSearch(candidates, request).passphrases.size(), 1u);
    request.encoding = "cp850"; // ü and ß, at other bytes
    EXPECT_TRUE(RunSearch(candidates, request).passphrases.empty());
}

// Every file must give data: two made under the pass phrase find it, a
// third under another makes it fail. A list without it finds nothing.
TEST(Recover, EveryFileMustGiveData)
{
    const TVLM_cipherclass& des = *FindCipherClass("des");
    TRecoverRequest request;
    request.files.push_back(EncryptedFile(des, "right", RandomText(100, 2)));
    request.files.push_back(EncryptedFile(des, "right", LumpyData(70000)));
    const TCandidates candidates = GeneratedList(20000, 19999, "right");
    const TRun run = RunSearch(candidates, request);
    EXPECT_EQ(run.passphrases, std::vector<std::string>{"right"});
    ASSERT_EQ(run.types.size(), 2u);
    EXPECT_EQ(run.types[1], "data");
    request.files.push_back(EncryptedFile(des, "other", RandomText(100, 3)));
    EXPECT_TRUE(RunSearch(candidates, request).passphrases.empty());
    request.files.pop_back();
    EXPECT_TRUE(RunSearch(GeneratedList(20000, 20000, ""), request).passphrases.empty());
}

TEST(Recover, RefusesAFileTooShortToTell)
{
    TRecoverRequest request;
    request.files.push_back(EncryptedFile(*FindCipherClass("des"), "p", RandomText(15, 4)));
    request.files.front().name = "short.vlm";
    try {
        RunSearch(GeneratedList(10, 0, "p"), request);
        ADD_FAILURE() << "taken";
    } catch (const EBadRequest& e) {
        EXPECT_STREQ(e.what(), "short.vlm: under 16 bytes, which cannot be told from noise: no pass phrase can be "
                               "recovered from it");
    }
}

// Stopped, a search says where to resume; every candidate below that was
// tried, and resuming there finds the one after it. A repeated candidate
// is one hit. On one thread with ICE, the slowest, a stop at the second
// progress call (a tenth of a second in) comes long before the end.
TEST(Recover, StopsAndResumes)
{
    const TVLM_cipherclass& ice = *FindCipherClass("ice");
    TRecoverRequest request;
    request.files.push_back(EncryptedFile(ice, "x0000000", RandomText(64, 5)));
    const TVLM_cipherclass* const only[] = {&ice};
    request.algorithms = only;
    request.threads = 1;
    const TCandidates candidates = GeneratedList(ManyCandidates, ManyCandidates - 10, "x0000000");
    int calls = 0;
    const TRun stopped = RunSearch(candidates, request, [&](std::uint64_t) { return ++calls < 2; });
    EXPECT_TRUE(stopped.outcome.stopped);
    ASSERT_LT(stopped.outcome.reached, ManyCandidates - 10);
    // Candidate 0 is the right one too, tried where the search reached past it.
    EXPECT_TRUE(stopped.outcome.reached == 0 || stopped.passphrases.size() == 1);
    request.skip = stopped.outcome.reached + 1;
    request.threads = 0;
    const TRun resumed = RunSearch(candidates, request);
    EXPECT_FALSE(resumed.outcome.stopped);
    EXPECT_EQ(resumed.outcome.reached, ManyCandidates);
    EXPECT_EQ(resumed.passphrases, std::vector<std::string>{"x0000000"});
}

// Candidates and the hit are secrets: none is left in a freed block, from
// the lists, the patterns, the threads' buffers or the variants' conversion.
TEST(Recover, LeavesNoCandidateInFreedMemory)
{
    // Made with appends, as a std::string would leave copies of its own.
    const auto secret = [](std::string_view after) {
        TSecret text;
        for (std::size_t i = 0; i < MarkerRun; ++i)
            text.Append(static_cast<char>(Marker));
        text.Append(after);
        return text;
    };
    const TVLM_cipherclass& cast128 = *FindCipherClass("cast128");
    const int copies = CopiesFreedDuring([&] {
        TRecoverRequest request;
        request.files.push_back(EncryptedFile(cast128, secret("42").View(), RandomText(200, 6)));
        TCandidates candidates;
        TSecret list = secret("1\n");
        list.Append(secret("42\n").View());
        list.Append(secret("\xc3\xa9\n").View());
        candidates.Add(TCandidateList(std::move(list)));
        candidates.AddPatterns(secret("#[!]"));
        std::size_t hits = 0;
        Recover(
            candidates, request, [&](const TRecoverHit&) { ++hits; }, [](std::uint64_t) { return true; });
        EXPECT_EQ(hits, 1u);
    });
    EXPECT_EQ(copies, 0);
}

} // namespace
