// libvellumor through its C interface alone: the same bytes as vellumor-cli
// for every algorithm, whatever the pieces; identification and the choice of
// a decryption; a status, never a crash, for every bad input; handles used on
// several threads at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/random.h"
#include "vellumor.h"

using namespace vlm::test;

namespace {

// The tests get raw handles through out parameters and wrap them in these owners, so a test that
// stops early at a failed ASSERT still frees them. A unique_ptr does not call its deleter for
// null, so a handle that was never made needs no special case.
struct KeysDeleter {
    void operator()(vlm_keys* k) const { vlm_keys_free(k); }
};
struct StreamDeleter {
    void operator()(vlm_stream* s) const { vlm_stream_free(s); }
};
struct CandidatesDeleter {
    void operator()(vlm_candidates* c) const { vlm_candidates_free(c); }
};
using Keys = std::unique_ptr<vlm_keys, KeysDeleter>;
using Stream = std::unique_ptr<vlm_stream, StreamDeleter>;
using Candidates = std::unique_ptr<vlm_candidates, CandidatesDeleter>;

// A failure is only recorded here, since an ASSERT cannot be used in a function that returns a
// value; the caller then goes on with a null handle. The phrase is passed with its length rather
// than as a C string.
Keys MakeKeys(const std::string& passphrase, const char* encoding = nullptr, int variants = 0)
{
    vlm_keys* k = nullptr;
    EXPECT_EQ(vlm_keys_new(passphrase.data(), passphrase.size(), encoding, variants, &k), VLM_OK) << vlm_last_message();
    return Keys(k);
}

// The index has to stay below the count: vlm_algorithm_name gives null at the count itself, and a
// std::string cannot be made from null.
std::vector<std::string> Algorithms()
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < vlm_algorithm_count(); ++i)
        names.emplace_back(vlm_algorithm_name(i));
    return names;
}

// Through a stream in pieces of random sizes up to `largest`, every other
// one in place.
Bytes InPieces(vlm_direction direction, const std::string& algorithm, const vlm_keys* keys, const Bytes& data,
               std::mt19937& rng, std::size_t largest)
{
    vlm_stream* raw = nullptr;
    EXPECT_EQ(vlm_stream_new(direction, algorithm.c_str(), keys, 0, &raw), VLM_OK) << vlm_last_message();
    const Stream stream(raw);
    Bytes result, piece, out;
    // The condition admits at == size so that one more round runs for vlm_stream_final; the break
    // ends the loop there. Empty data goes straight to that round.
    for (std::size_t at = 0, i = 0; at <= data.size(); ++i) {
        const bool last = at == data.size();
        // The size may be 0, so empty updates are tried too; such a round leaves `at` where it was
        // and the loop simply draws again.
        const std::size_t n = last ? 0 : std::min<std::size_t>(rng() % (largest + 1), data.size() - at);
        piece.assign(data.begin() + at, data.begin() + at + n);
        // A call may give back bytes held from earlier calls as well as its own, so the room must
        // exceed n. In the final round n is 0 and this extra is all the room there is.
        piece.resize(n + VLM_MAX_HELD);
        out.resize(piece.size());
        std::uint8_t* to = i % 2 ? out.data() : piece.data();
        // In and out: the room before the call, the count written after it. It must be set anew
        // each round, or the last count would be taken for the room.
        std::size_t written = piece.size();
        EXPECT_EQ(last ? vlm_stream_final(raw, to, &written) : vlm_stream_update(raw, piece.data(), n, to, &written),
                  VLM_OK)
            << vlm_last_message();
        result.insert(result.end(), to, to + written);
        if (last)
            break;
        at += n;
    }
    return result;
}

class Library : public ::testing::Test {
protected:
    // The newline is in the file only, while MakeKeys gets the bare phrase; the outputs can match
    // only because the CLI leaves the line end out.
    void SetUp() override { WriteFile(dir / "pass", Of(Passphrase + "\n")); }

    // Leaves its result in cli.vlm, which the caller may go on to read. --force is needed because
    // each call in a test writes over the same names.
    Bytes CliEncrypted(const std::string& algorithm, const Bytes& plain)
    {
        WriteFile(dir / "plain", plain);
        const Outcome o = RunCli({"encrypt", "-q", "--force", "-a", algorithm, "--passphrase-file", dir / "pass",
                                  dir / "plain", dir / "cli.vlm"});
        EXPECT_EQ(o.status, 0) << o.err;
        return ReadFile(dir / "cli.vlm");
    }

    const std::string Passphrase = "library pass phrase";
    // GoogleTest makes a new fixture for each test, so no test sees another's files.
    TempDir dir;
};

// Every algorithm at the lengths around the block sizes, the stream's 8 KiB
// chunk and the pass's 1 MiB chunk: the stream's pieces give the CLI's file,
// and decrypt back, as does the whole file decrypted on four threads.
TEST_F(Library, SameBytesAsTheCliInAnyPieces)
{
    // The fixed seed makes a failure repeatable. Data and piece sizes come from this one
    // generator, so an added case or draw changes all that follow.
    std::mt19937 rng(3701);
    const Keys keys = MakeKeys(Passphrase);
    const std::size_t chunk = std::size_t(1) << 20;
    for (const std::string& algorithm : Algorithms())
        for (const std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(8), std::size_t(9),
                                         std::size_t(15), std::size_t(16), std::size_t(17), std::size_t(8191),
                                         std::size_t(8193), chunk - 1, chunk + 9, 2 * chunk + 8192}) {
            SCOPED_TRACE(algorithm + ", " + std::to_string(length) + " bytes");
            const Bytes plain = RandomBytes(rng, length);
            const Bytes expected = CliEncrypted(algorithm, plain);
            // Keeps the number of calls reasonable: pieces of 0 to 40 bytes average 20, about 410
            // calls for 8193 bytes but over 100000 for 2 MiB. With 300000 as the limit the longest
            // input takes about 14.
            const std::size_t largest = length > 100000 ? 300000 : 40;
            ASSERT_EQ(InPieces(VLM_ENCRYPT, algorithm, keys.get(), plain, rng, largest), expected);
            EXPECT_EQ(InPieces(VLM_DECRYPT, algorithm, keys.get(), expected, rng, largest), plain);
            // Reads the cli.vlm that CliEncrypted has just left. VLM_REPLACE is needed from the
            // second round on, when "lib" exists, and VLM_ACCEPT_NOISE because the plain bytes are
            // random and would be refused as a wrong decryption.
            ASSERT_EQ(vlm_file_run(VLM_DECRYPT, (dir / "cli.vlm").c_str(), (dir / "lib").c_str(), algorithm.c_str(),
                                   keys.get(), 4, VLM_REPLACE | VLM_ACCEPT_NOISE),
                      VLM_OK)
                << vlm_last_message();
            EXPECT_EQ(ReadFile(dir / "lib"), plain);
        }
}

// A file the library encrypts the CLI decrypts, choosing the algorithm.
TEST_F(Library, FileRunsMeetTheCli)
{
    // Text, not random bytes: the decryptions below name no algorithm, and the right one can be
    // told only by its result looking like something.
    const Bytes text = RandomText(200000, 37);
    WriteFile(dir / "text", text);
    const Keys keys = MakeKeys(Passphrase);
    ASSERT_EQ(
        vlm_file_run(VLM_ENCRYPT, (dir / "text").c_str(), (dir / "text.vlm").c_str(), "cast256", keys.get(), 0, 0),
        VLM_OK)
        << vlm_last_message();
    const Outcome o = RunCli({"decrypt", "-q", "--passphrase-file", dir / "pass", dir / "text.vlm", dir / "back"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadFile(dir / "back"), text);
    // Decrypting with -a auto's choice too, and refusing to replace.
    EXPECT_EQ(vlm_file_run(VLM_DECRYPT, (dir / "text.vlm").c_str(), (dir / "back").c_str(), nullptr, keys.get(), 0, 0),
              VLM_ERR_EXISTS);
    ASSERT_EQ(vlm_file_run(VLM_DECRYPT, (dir / "text.vlm").c_str(), (dir / "back").c_str(), "auto", keys.get(), 0,
                           VLM_REPLACE),
              VLM_OK)
        << vlm_last_message();
    EXPECT_EQ(ReadFile(dir / "back"), text);
}

// Identification finds the algorithm and the pass phrase's code page; the
// choice takes that one, and refuses noise.
TEST_F(Library, IdentifiesAndChooses)
{
    const Bytes text = RandomText(5000, 7);
    const std::string passphrase = "gr\xc3\xbc\xc3\x9f"; // UTF-8
    // The phrase is six bytes in UTF-8 but four in windows-1252 (67 72 FC DF), so these keys
    // differ from those of the bytes as given.
    const Keys cp1252 = MakeKeys(passphrase, "windows-1252");
    const Bytes encrypted = [&] {
        std::mt19937 rng(1);
        return InPieces(VLM_ENCRYPT, "twofish", cp1252.get(), text, rng, 1000);
    }();
    // With variants on, the handle holds several keys for one phrase. Index 0 is the phrase as
    // given, with "" for its encoding; the others follow, and an index equal to the count gives
    // null.
    const Keys keys = MakeKeys(passphrase, nullptr, 1);
    ASSERT_GE(vlm_keys_count(keys.get()), 2u);
    EXPECT_STREQ(vlm_keys_encoding(keys.get(), 0), "");
    EXPECT_EQ(vlm_keys_encoding(keys.get(), vlm_keys_count(keys.get())), nullptr);

    vlm_candidates* raw = nullptr;
    ASSERT_EQ(vlm_identify(encrypted.data(), encrypted.size(), keys.get(), nullptr, &raw), VLM_OK);
    const Candidates candidates(raw);
    // Each algorithm is tried with each key, so two keys would give twice as many candidates as
    // there are algorithms.
    EXPECT_EQ(vlm_candidates_count(raw), vlm_algorithm_count() * vlm_keys_count(keys.get()));
    std::vector<std::string> strong;
    for (std::size_t i = 0; i < vlm_candidates_count(raw); ++i) {
        const char *algorithm, *type;
        std::size_t key;
        vlm_judgement judgement;
        ASSERT_EQ(vlm_candidate(raw, i, &algorithm, &key, &judgement, &type), VLM_OK);
        // The type is cut to ten characters, the length of "ASCII text", so that any further
        // detail in the description does not matter. Comparing the whole list below also fails if
        // a wrong candidate is judged strong.
        if (judgement == VLM_JUDGED_STRONG)
            strong.push_back(std::string(algorithm) + " " + vlm_keys_encoding(keys.get(), key) + " " +
                             std::string(type).substr(0, 10));
    }
    EXPECT_EQ(strong, std::vector<std::string>{"twofish windows-1252 ASCII text"});

    const char* chosen = nullptr;
    // Starts at a value that cannot pass for index 0, the phrase as given, should the call not set
    // it.
    std::size_t key = 99;
    ASSERT_EQ(vlm_choose(encrypted.data(), encrypted.size(), keys.get(), "auto", 0, &chosen, &key), VLM_OK)
        << vlm_last_message();
    EXPECT_STREQ(chosen, "twofish");
    EXPECT_STREQ(vlm_keys_encoding(keys.get(), key), "windows-1252");
    // The bytes as given decrypt to noise: refused, unless accepted.
    EXPECT_EQ(vlm_choose(encrypted.data(), encrypted.size(), keys.get(), "twofish", 0, &chosen, &key), VLM_ERR_NOISE);
    EXPECT_NE(std::string(vlm_last_message()).find("noise"), std::string::npos);
    // With the algorithm named, the key at index 0 is taken although the windows-1252 one would
    // fit; it was "auto" that searched the keys as well.
    EXPECT_EQ(vlm_choose(encrypted.data(), encrypted.size(), keys.get(), "twofish", VLM_ACCEPT_NOISE, &chosen, &key),
              VLM_OK);
    EXPECT_EQ(key, 0u);

    vlm_judgement judgement;
    // Room for the five letters of "ASCII" and the closing NUL.
    char type[6];
    ASSERT_EQ(vlm_judge(text.data(), text.size(), &judgement, type, sizeof type), VLM_OK);
    EXPECT_EQ(judgement, VLM_JUDGED_STRONG);
    EXPECT_STREQ(type, "ASCII"); // cut to the room given
    ASSERT_EQ(vlm_judge(encrypted.data(), encrypted.size(), &judgement, nullptr, 0), VLM_OK);
    EXPECT_EQ(judgement, VLM_JUDGED_NOISE);
}

TEST(LibraryInputs, BadOnesGiveAStatus)
{
    const Keys keys = MakeKeys("k");
    // Null from the start, so the check after the first refusal shows that a failed call leaves no
    // handle behind.
    vlm_stream* stream = nullptr;
    std::uint8_t buffer[64] = {};
    std::size_t n = sizeof buffer;
    EXPECT_EQ(vlm_stream_new(VLM_ENCRYPT, "rot13", keys.get(), 0, &stream), VLM_ERR_ALGORITHM);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(vlm_stream_new(VLM_ENCRYPT, nullptr, keys.get(), 0, &stream), VLM_ERR_ARGUMENT);
    // vlm_choose and vlm_file_run take "auto", but a stream must be given a real algorithm.
    EXPECT_EQ(vlm_stream_new(VLM_ENCRYPT, "auto", keys.get(), 0, &stream), VLM_ERR_ALGORITHM);
    EXPECT_EQ(vlm_stream_new(VLM_ENCRYPT, "ice", nullptr, 0, &stream), VLM_ERR_ARGUMENT);
    EXPECT_EQ(vlm_stream_new(VLM_ENCRYPT, "ice", keys.get(), 1, &stream), VLM_ERR_ARGUMENT);
    EXPECT_EQ(vlm_stream_new(static_cast<vlm_direction>(7), "ice", keys.get(), 0, &stream), VLM_ERR_ARGUMENT);
    EXPECT_EQ(vlm_stream_new(VLM_ENCRYPT, "ice", keys.get(), 0, nullptr), VLM_ERR_ARGUMENT);

    // The name is matched whatever its case: "ice" and "ICE" are the same algorithm.
    ASSERT_EQ(vlm_stream_new(VLM_ENCRYPT, "ICE", keys.get(), 0, &stream), VLM_OK);
    EXPECT_EQ(vlm_stream_update(stream, nullptr, 5, buffer, &n), VLM_ERR_ARGUMENT);
    EXPECT_EQ(vlm_stream_update(stream, buffer, 5, buffer, nullptr), VLM_ERR_ARGUMENT);
    // Eight bytes in need room for eight, and 7 is refused before any input is taken: the stream's
    // total further down is 5, not 13.
    n = 7;
    EXPECT_EQ(vlm_stream_update(stream, buffer, 8, buffer, &n), VLM_ERR_BUFFER);
    EXPECT_EQ(vlm_stream_update(stream, buffer, 5, nullptr, &n), VLM_OK); // held: nothing written
    EXPECT_EQ(n, 0u);
    // Five bytes are held and there is room for two. The refusal does not finish the stream, so
    // the same call succeeds once n is set back to the full buffer.
    n = 2;
    EXPECT_EQ(vlm_stream_final(stream, buffer, &n), VLM_ERR_BUFFER);
    n = sizeof buffer;
    EXPECT_EQ(vlm_stream_final(stream, buffer, &n), VLM_OK);
    // The held bytes come out as five, not filled up to a block: the output is as long as the
    // input.
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(vlm_stream_update(stream, buffer, 5, buffer, &n), VLM_ERR_FINISHED);
    EXPECT_EQ(vlm_stream_final(stream, buffer, &n), VLM_ERR_FINISHED);
    vlm_stream_free(stream);
    // A freed handle has a status of its own, apart from the VLM_ERR_ARGUMENT that null gives.
    EXPECT_EQ(vlm_stream_update(stream, buffer, 5, buffer, &n), VLM_ERR_HANDLE);
    EXPECT_EQ(vlm_stream_final(stream, buffer, &n), VLM_ERR_HANDLE);
    vlm_stream_free(stream); // twice: nothing
    vlm_stream_free(nullptr);
    EXPECT_EQ(vlm_stream_update(nullptr, buffer, 5, buffer, &n), VLM_ERR_ARGUMENT);
    // The counts have no status to return, so null counts as empty.
    EXPECT_EQ(vlm_keys_count(nullptr), 0u);
    EXPECT_EQ(vlm_candidates_count(nullptr), 0u);

    vlm_keys* k = nullptr;
    // The two bytes are one letter in UTF-8 that ASCII lacks; an unknown encoding name gives the
    // same status.
    EXPECT_EQ(vlm_keys_new("\xc3\xbc", 2, "ascii", 0, &k), VLM_ERR_ENCODING);
    EXPECT_EQ(vlm_keys_new("x", 1, "no-such-set", 0, &k), VLM_ERR_ENCODING);
    EXPECT_EQ(k, nullptr);
    EXPECT_EQ(vlm_keys_new(nullptr, 3, nullptr, 0, &k), VLM_ERR_ARGUMENT);
    EXPECT_EQ(vlm_keys_new("", 0, nullptr, 0, nullptr), VLM_ERR_ARGUMENT);

    const char* chosen;
    std::size_t key;
    EXPECT_EQ(vlm_choose(buffer, 20, keys.get(), "auto", 0, nullptr, &key), VLM_ERR_ARGUMENT);
    EXPECT_EQ(vlm_choose(buffer, 20, keys.get(), "serpent", 0, &chosen, &key), VLM_ERR_ALGORITHM);
    vlm_judgement judgement;
    EXPECT_EQ(vlm_judge(nullptr, 1, &judgement, nullptr, 0), VLM_ERR_ARGUMENT);
    // No data is a valid question with no answer, unlike the null pointer with a length of 1
    // above.
    EXPECT_EQ(vlm_judge(buffer, 0, &judgement, nullptr, 0), VLM_OK);
    EXPECT_EQ(judgement, VLM_JUDGED_CANNOT_TELL);
    vlm_candidates* candidates = nullptr;
    EXPECT_EQ(vlm_identify(buffer, 20, keys.get(), "serpent", &candidates), VLM_ERR_ALGORITHM);
    // One named algorithm and one key make one candidate, so index 1 is already past the end.
    ASSERT_EQ(vlm_identify(buffer, 20, keys.get(), "des", &candidates), VLM_OK);
    EXPECT_EQ(vlm_candidates_count(candidates), 1u);
    EXPECT_EQ(vlm_candidate(candidates, 1, nullptr, nullptr, nullptr, nullptr), VLM_ERR_ARGUMENT);
    vlm_candidates_free(candidates);
    EXPECT_EQ(vlm_candidate(candidates, 0, nullptr, nullptr, nullptr, nullptr), VLM_ERR_HANDLE);

    // Not a file, a path under a regular file, a missing algorithm to encrypt with.
    TempDir dir;
    WriteFile(dir / "f", Of("data"));
    EXPECT_EQ(vlm_file_run(VLM_DECRYPT, (dir / "none").c_str(), (dir / "out").c_str(), "ice", keys.get(), 0, 0),
              VLM_ERR_FILE);
    EXPECT_NE(std::string(vlm_last_message()).find("none"), std::string::npos);
    EXPECT_EQ(vlm_file_run(VLM_ENCRYPT, (dir / "f").c_str(), (dir / "f/out").c_str(), "ice", keys.get(), 0, 0),
              VLM_ERR_FILE);
    // A null algorithm means a choice when decrypting, but for encrypting there is nothing to
    // choose by.
    EXPECT_EQ(vlm_file_run(VLM_ENCRYPT, (dir / "f").c_str(), (dir / "out").c_str(), nullptr, keys.get(), 0, 0),
              VLM_ERR_ARGUMENT);
    EXPECT_EQ(vlm_file_run(VLM_ENCRYPT, nullptr, (dir / "out").c_str(), "ice", keys.get(), 0, 0), VLM_ERR_ARGUMENT);
    // None of the refused runs may leave an output, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));

    EXPECT_STREQ(vlm_strerror(VLM_OK), "success");
    EXPECT_STREQ(vlm_strerror(static_cast<vlm_status>(99)), "unknown status");
    EXPECT_EQ(vlm_algorithm_name(vlm_algorithm_count()), nullptr);
    EXPECT_STREQ(vlm_version(), VELLUMOR_VERSION);
}

// Streams of their own on several threads at once, with the tables built
// by whichever comes first.
TEST(LibraryThreads, HandlesOfTheirOwnAtOnce)
{
    const Bytes plain = RandomBytes(100000, 5);
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock.
    std::vector<Bytes> results(8);
    std::vector<std::thread> threads;
    const std::vector<std::string> algorithms = Algorithms();
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            // A generator for each thread, as std::mt19937 must not be shared without a lock;
            // seeding by t also gives each its own piece sizes.
            std::mt19937 rng(static_cast<std::uint32_t>(t));
            const Keys keys = MakeKeys("threads");
            // Wraps around when there are fewer algorithms than threads: with three, threads 0, 3
            // and 6 would run the same one at once.
            const std::string& algorithm = algorithms[t % algorithms.size()];
            results[t] = InPieces(VLM_DECRYPT, algorithm, keys.get(),
                                  InPieces(VLM_ENCRYPT, algorithm, keys.get(), plain, rng, 5000), rng, 5000);
        });
    // The results may be read only after the joins, and a std::thread destroyed while still
    // joinable would end the program.
    for (std::thread& t : threads)
        t.join();
    for (const Bytes& r : results)
        EXPECT_EQ(r, plain);
}

} // namespace
