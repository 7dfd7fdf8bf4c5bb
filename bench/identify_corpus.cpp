// How often identify, -a auto and the noise warning judge right, over a
// corpus of real files (bench/identify_corpus.sh: one subfolder per kind).
// Each file's start is encrypted with every algorithm under a pass phrase,
// as a run of the whole file would, and then
//   (a) all candidates are judged with the right pass phrase and one is
//       chosen as identify and -a auto choose it (ChooseCandidate): right
//       when it is the algorithm used;
//   (b) the right decryption is judged alone: a false alarm when it is
//       taken for noise;
//   (c) all candidates are judged with a wrong pass phrase: a miss when any
//       is plausible.
// Prints a Markdown table by kind and the files misjudged, and how often
// uniform noise of a few lengths, which is what a wrong key gives, is judged
// plausible.
//
//   vellumor-identify-bench CORPUS
//   vellumor-identify-bench --encrypt ALGORITHM FILE > OUT
//
// The second form writes the start encrypted as the first form does, under
// the pass phrase in VELLUMOR_BENCH_PASS, to be compared with the start of
// what `vellumor-cli encrypt` writes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cipher/registry.h"
#include "cipher/textcase.h"
#include "job/filetype.h"
#include "job/identify.h"

#include "encryptstart.h"

namespace fs = std::filesystem;

namespace {

using TBytes = std::vector<std::uint8_t>;

// The first PlausibilitySampleSize bytes of a file, all of a shorter one.
TBytes ReadStart(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    TBytes start(PlausibilitySampleSize);
    in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
    return start;
}

std::string Lower(const TVLM_cipherclass& algorithm) { return AsciiLowerText(algorithm.QueryAlgorithm()); }

// "des (Java class data)" for each plausible candidate, "(weak)" after
// those on weak evidence.
std::string Listed(const std::vector<TCandidate>& candidates)
{
    std::string list;
    for (const TCandidate& c : candidates)
        if (c.judgement.plausibility == TPlausibility::Plausible)
            list += (list.empty() ? "" : ", ") + Lower(*c.algorithm) + " (" + c.judgement.type + ")" +
                    (c.judgement.strong ? "" : " (weak)");
    return list;
}

// Why no candidate was chosen.
const char* NotChosen(TChoice::TOutcome outcome)
{
    switch (outcome) {
    case TChoice::TOutcome::TooShort: return "too short to tell";
    case TChoice::TOutcome::NoCandidate: return "no candidate plausible";
    case TChoice::TOutcome::OnlyWeak: return "only weak candidates";
    case TChoice::TOutcome::SeveralStrong: return "several strong candidates";
    case TChoice::TOutcome::Chosen: break;
    }
    return "chosen";
}

// libmagic's name for the plain start; the signature's or "data" where it
// names none.
std::string TypeOf(const TBytes& plain)
{
    std::string type = DescribeFileType(plain);
    if (type.empty())
        type = FindSignature(plain).signature ? FindSignature(plain).signature->name : "data";
    return type;
}

struct TFileResult {
    std::string kind, name, type;
    std::uintmax_t size = 0;
    bool recognised = false; // the plain start itself is judged plausible
    bool signature = false;  // it starts with one of the known signatures
    int encryptions = 0, correct = 0, falseAlarms = 0, misses = 0;
    std::vector<double> milliseconds; // (b) + (a), per algorithm
    std::set<std::string> problems;
};

TFileResult JudgeFile(const std::string& kind, const fs::path& path, std::size_t index)
{
    TFileResult r;
    r.kind = kind;
    r.name = path.filename().string();
    r.size = fs::file_size(path);
    const TBytes plain = ReadStart(path);
    r.type = TypeOf(plain);
    r.recognised = JudgeStart(plain).plausibility == TPlausibility::Plausible;
    r.signature = FindSignature(plain).signature != nullptr;
    // ASCII pass phrases, one key each, as identify tries them; a new pair
    // for every file.
    TKeyCandidates right, wrong;
    right.emplace_back("", "identify bench " + std::to_string(index));
    wrong.emplace_back("", "identify bench, wrong " + std::to_string(index));
    for (const TVLM_cipherclass* algorithm : CipherClasses()) {
        const TBytes encrypted = EncryptStart(plain, *algorithm, right.front().key);
        ++r.encryptions;
        const auto started = std::chrono::steady_clock::now();
        const std::unique_ptr<TVLM_cipher> cipher = algorithm->Create();
        const TJudgement alone = JudgeDecryption(encrypted, *cipher, right.front().key);
        const std::vector<TCandidate> judged = JudgeCandidates(encrypted, right);
        const TChoice choice = ChooseCandidate(judged);
        r.milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());

        if (choice.chosen && choice.chosen->algorithm == algorithm)
            ++r.correct;
        else if (choice.outcome == TChoice::TOutcome::NoCandidate)
            r.problems.insert(NotChosen(choice.outcome));
        else
            r.problems.insert(
                "with " + Lower(*algorithm) + ": " +
                (choice.chosen ? "chose " + Lower(*choice.chosen->algorithm) : NotChosen(choice.outcome)) + ": " +
                Listed(judged));
        if (alone.plausibility == TPlausibility::Noise) {
            ++r.falseAlarms;
            r.problems.insert("right decryption judged noise");
        }
        if (const std::vector<TCandidate> taken = PlausibleCandidates(encrypted, wrong); !taken.empty()) {
            ++r.misses;
            r.problems.insert("wrong pass phrase, with " + Lower(*algorithm) + ": plausible " + Listed(taken));
        }
    }
    return r;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct TTotals {
    int files = 0, encryptions = 0, correct = 0, falseAlarms = 0, misses = 0;
    std::vector<double> milliseconds;

    void Add(const TFileResult& f)
    {
        ++files;
        encryptions += f.encryptions;
        correct += f.correct;
        falseAlarms += f.falseAlarms;
        misses += f.misses;
        milliseconds.insert(milliseconds.end(), f.milliseconds.begin(), f.milliseconds.end());
    }
};

void PrintRow(const std::string& kind, const TTotals& t)
{
    const double share = t.encryptions ? 100.0 * t.correct / t.encryptions : 0;
    const double max = t.milliseconds.empty() ? 0 : *std::max_element(t.milliseconds.begin(), t.milliseconds.end());
    std::printf("| %s | %d | %d/%d (%.1f %%) | %d | %d | %.2f / %.2f |\n", kind.c_str(), t.files, t.correct,
                t.encryptions, share, t.falseAlarms, t.misses, Median(t.milliseconds), max);
}

// Every regular file under CORPUS/KIND/, by kind and name; folders whose
// names start with a dot are left out.
std::vector<std::pair<std::string, fs::path>> CorpusFiles(const fs::path& corpus)
{
    std::vector<std::pair<std::string, fs::path>> files;
    for (const fs::directory_entry& kind : fs::directory_iterator(corpus)) {
        const std::string name = kind.path().filename().string();
        if (!kind.is_directory() || name.starts_with("."))
            continue;
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(kind.path()))
            if (file.is_regular_file())
                files.emplace_back(name, file.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Noise of each length judged, many times: how often a wrong candidate
// passes, below the sizes the corpus has enough of to tell.
void PrintNoiseRates()
{
    constexpr int Tries = 1000000;
    std::mt19937_64 random(20240101);
    std::printf("\nUniform noise judged plausible, by length (%d tries each):\n\n", Tries);
    std::printf("| bytes | judged plausible | per try |\n|---:|---:|---:|\n");
    for (const std::size_t length : {16, 18, 24, 32, 64, 256, 1024}) {
        TBytes noise(length + 8);
        int plausible = 0;
        for (int t = 0; t < Tries; ++t) {
            for (std::size_t at = 0; at < length; at += 8) {
                const std::uint64_t r = random();
                std::memcpy(noise.data() + at, &r, 8);
            }
            plausible += JudgeStart(std::span(noise).first(length)).plausibility == TPlausibility::Plausible ? 1 : 0;
        }
        std::printf("| %zu | %d | %.1e |\n", length, plausible, static_cast<double>(plausible) / Tries);
    }
}

int RunCorpus(const fs::path& corpus)
{
    const auto files = CorpusFiles(corpus);
    if (files.empty())
        throw std::runtime_error("no files in subfolders of " + corpus.string());
    std::map<std::string, TTotals> kinds;
    TTotals all;
    std::vector<TFileResult> failed;
    std::vector<std::string> tooShort;
    int recognised = 0, recognisedAllCorrect = 0, signatureAlarms = 0, signatureFiles = 0, largeMisses = 0,
        largeFiles = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [kind, path] = files[i];
        if (fs::file_size(path) < PlausibilityMinimumSize) {
            // All candidates of so few bytes cannot tell; only that is checked.
            const TBytes encrypted = EncryptStart(ReadStart(path), *CipherClasses().front(), TPassphraseKey("x"));
            TKeyCandidates keys;
            keys.emplace_back("", "x");
            const bool silent = PlausibleCandidates(encrypted, keys).empty();
            tooShort.push_back(kind + "/" + path.filename().string() + " (" + std::to_string(fs::file_size(path)) +
                               " bytes" + (silent ? "" : ", yet a candidate was plausible") + ")");
            continue;
        }
        TFileResult r = JudgeFile(kind, path, i);
        kinds[kind].Add(r);
        all.Add(r);
        recognised += r.recognised;
        recognisedAllCorrect += r.recognised && r.correct == r.encryptions;
        signatureFiles += r.signature;
        signatureAlarms += r.signature && r.falseAlarms > 0;
        largeFiles += r.size >= 1024;
        largeMisses += r.size >= 1024 && r.misses > 0;
        if (!r.problems.empty())
            failed.push_back(std::move(r));
    }

    std::printf("%zu files in %zu kinds; each encrypted with the %zu algorithms under an ASCII pass phrase (one key "
                "candidate); file types named by %s.\n\n",
                files.size(), kinds.size(), CipherClasses().size(),
                HaveFileTypeLibrary() ? "libmagic" : "the built-in signatures");
    std::printf("| kind | files | identified correctly | false alarms (right decryption judged noise) | misses (wrong "
                "pass phrase judged plausible) | ms per file, median / max |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const auto& [kind, totals] : kinds)
        PrintRow(kind, totals);
    PrintRow("**all**", all);
    std::printf("\nFiles of 16 bytes or more; counts are of encryptions (files x %zu algorithms). Time: the right "
                "decryption judged alone and all %zu candidates judged, for one encrypted file.\n",
                CipherClasses().size(), CipherClasses().size());
    std::printf("\nUnder %zu bytes (cannot tell, left out above): %zu files", PlausibilityMinimumSize, tooShort.size());
    for (std::size_t i = 0; i < tooShort.size(); ++i)
        std::printf("%s%s", i ? ", " : ": ", tooShort[i].c_str());
    std::printf(".\n\nGoals:\n");
    std::printf("- files of a recognisable type (their own start judged plausible) identified with exactly the right "
                "candidate for every algorithm: %d of %d\n",
                recognisedAllCorrect, recognised);
    std::printf("- files with a known signature (compressed, media, ...) with a false alarm: %d of %d\n",
                signatureAlarms, signatureFiles);
    std::printf("- files of 1 KiB or more with a wrong pass phrase judged plausible: %d of %d\n", largeMisses,
                largeFiles);

    std::printf("\nMisjudged files (%zu):\n\n", failed.size());
    if (!failed.empty()) {
        std::printf("| kind | file | bytes | type | what went wrong |\n|---|---|---:|---|---|\n");
        for (const TFileResult& f : failed) {
            std::string problems;
            for (const std::string& p : f.problems)
                problems += (problems.empty() ? "" : "; ") + p;
            std::printf("| %s | %s | %ju | %s | %s |\n", f.kind.c_str(), f.name.c_str(), f.size, f.type.c_str(),
                        problems.c_str());
        }
    }
    PrintNoiseRates();
    return 0;
}

int RunEncrypt(const std::string& algorithmName, const fs::path& path)
{
    const TVLM_cipherclass* algorithm = FindCipherClass(algorithmName);
    const char* passphrase = std::getenv("VELLUMOR_BENCH_PASS");
    if (!algorithm || !passphrase)
        throw std::runtime_error("--encrypt needs a known ALGORITHM and VELLUMOR_BENCH_PASS");
    const TBytes encrypted = EncryptStart(ReadStart(path), *algorithm, TPassphraseKey(passphrase));
    return std::fwrite(encrypted.data(), 1, encrypted.size(), stdout) == encrypted.size() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 1)
            return RunCorpus(args[0]);
        if (args.size() == 3 && args[0] == "--encrypt")
            return RunEncrypt(args[1], args[2]);
        std::fprintf(stderr, "usage: vellumor-identify-bench CORPUS\n"
                             "       vellumor-identify-bench --encrypt ALGORITHM FILE > OUT\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vellumor-identify-bench: %s\n", e.what());
        return 1;
    }
}
