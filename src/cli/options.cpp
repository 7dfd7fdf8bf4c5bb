#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/registry.h"
#include "cipher/textcase.h"
#include "cli/usage.h"
#include "job/cipherpass.h"
#include "platform/encoding.h"
#include "platform/interrupts.h"
#include "platform/walk.h"

namespace {

const TVLM_cipherclass& AlgorithmByName(const std::string& name)
{
    std::string key;
    for (char c : name)
        if (c != '-')
            key += c;
    const TVLM_cipherclass* found = FindCipherClass(SameTextIgnoringCase(key, "aes") ? "rijndael" : key);
    if (!found) {
        std::string known;
        for (const TVLM_cipherclass* c : CipherClasses())
            known += AsciiLowerText(c->QueryAlgorithm()) + ", ";
        throw EUsage("unknown algorithm '" + name + "'; -a takes " + known + "aes (rijndael) or auto");
    }
    return *found;
}

// What the options with a value check before they store it.

bool IsNumber(const std::string& n)
{
    return !n.empty() && n.size() <= 9 &&
           std::all_of(n.begin(), n.end(), [](unsigned char d) { return std::isdigit(d) != 0; });
}

// One of the options of a pass phrase's source: --passphrase-file, or with
// the source's prefix --age-passphrase-file, and so on.
void SetSource(TPassphraseSource& source, bool& given, TPassphraseSource::TKind kind, const char* value)
{
    const std::string option = "--" + source.optionPrefix + "passphrase-";
    if (given)
        throw EUsage(source.optionPrefix.empty() ? "give at most one pass phrase option"
                                                 : "give at most one age pass phrase option");
    if (kind == TPassphraseSource::TKind::Descriptor && !IsNumber(value))
        throw EUsage(option + "fd needs a descriptor number, not '" + std::string(value) + "'");
    given = true;
    source.kind = kind; // allowEmpty stays as given, before or after
    source.value = value;
}

void SetPassphrase(TOptions& o, TPassphraseSource::TKind kind, const char* value)
{
    SetSource(o.passphrase, o.passphraseGiven, kind, value);
}

void SetAgePassphrase(TOptions& o, TPassphraseSource::TKind kind, const char* value)
{
    SetSource(o.agePassphrase, o.agePassphraseGiven, kind, value);
}

void SetPassphraseEncoding(TOptions& o, const char* value)
{
    // iconv's //TRANSLIT and //IGNORE would change or drop characters it
    // cannot convert, and so the key, without a word.
    if (std::string_view(value).find('/') != std::string_view::npos)
        throw EUsage("--passphrase-encoding takes a character set name, without suffixes such as //TRANSLIT, not '" +
                     std::string(value) + "'");
    // iconv_open takes an empty name as the locale's set: not what was meant.
    if (!*value)
        throw EUsage("--passphrase-encoding needs an encoding name");
    try {
        CheckPassphraseEncoding(value);
    } catch (const EBadRequest& e) {
        throw EUsage(e.what());
    }
    o.passphrase.encoding = value;
}

void SetSuffix(TOptions& o, const char* value)
{
    o.suffix = value;
    // A separator would put the output in another folder.
    if (o.suffix.empty() || o.suffix.find_first_of(PathSeparators) != std::string::npos)
        throw EUsage("--suffix needs a suffix without '" + std::string(PathSeparators) + "', not '" + o.suffix + "'");
}

void SetWorkFactor(TOptions& o, const char* value)
{
    // Below 2^10 a guess costs next to nothing; above 2^22 age refuses the file.
    constexpr unsigned long Least = 10;
    const unsigned long n = IsNumber(value) ? std::stoul(value) : 0;
    if (n < Least || n > AgeMaxWorkFactor)
        throw EUsage("--work-factor needs a number from " + std::to_string(Least) + " to " +
                     std::to_string(AgeMaxWorkFactor) + ", not '" + std::string(value) + "'");
    o.workFactor = static_cast<unsigned>(n);
}

void SetJobs(TOptions& o, const char* value)
{
    // Each file in flight has its temporary output watched for an ending
    // signal; more threads than that would only cost memory, the disk being
    // the limit long before.
    constexpr unsigned long MaxJobs = vlm::platform::MaxWatchedTemporaries;
    const unsigned long jobs = IsNumber(value) ? std::stoul(value) : 0;
    if (jobs == 0 || jobs > MaxJobs)
        throw EUsage("--jobs needs a number from 1 to " + std::to_string(MaxJobs) + ", not '" + std::string(value) +
                     "'");
    o.jobs = static_cast<unsigned>(jobs);
}

void SetThreads(TOptions& o, const char* value)
{
    const unsigned long threads = IsNumber(value) ? std::stoul(value) : 0;
    if (threads == 0 || threads > PassMaxThreads)
        throw EUsage("--threads needs a number from 1 to " + std::to_string(PassMaxThreads) + ", not '" +
                     std::string(value) + "'");
    o.threads = static_cast<unsigned>(threads);
}

void SetSkip(TOptions& o, const char* value)
{
    const std::string n = value;
    if (n.empty() || n.size() > 18 || !std::all_of(n.begin(), n.end(), [](unsigned char d) { return std::isdigit(d); }))
        throw EUsage("--skip needs a number of candidates, not '" + n + "'");
    o.skip = std::stoull(n);
}

using TKind = TPassphraseSource::TKind;

// The options, in the order of --help.
// clang-format off
const TOptionRow Rows[] = {
    {"algorithm", 'a', "NAME", CommonOptions,
     [](TOptions& o, const char* v) {
         o.algorithm = SameTextIgnoringCase(v, "auto") ? nullptr : &AlgorithmByName(v);
         o.algorithmGiven = true;
     },
     nullptr},
    {"passphrase-file", 0, "FILE", CommonOptions,
     [](TOptions& o, const char* v) { SetPassphrase(o, TKind::File, v); },
     "the pass phrase is the file's first line,\n"
     "without its line end (LF or CRLF), at most\n"
     "64 KiB"},
    {"passphrase-fd", 0, "N", CommonOptions,
     [](TOptions& o, const char* v) { SetPassphrase(o, TKind::Descriptor, v); },
     "the same, read from file descriptor N"},
    {"passphrase-env", 0, "VAR", CommonOptions,
     [](TOptions& o, const char* v) { SetPassphrase(o, TKind::Environment, v); },
     "the value of environment variable VAR, which\n"
     "is then wiped and removed from the environment"},
    {"allow-empty-passphrase", 0, nullptr, CommonOptions,
     [](TOptions& o, const char*) { o.passphrase.allowEmpty = true; },
     "take an empty pass phrase (the fixed key\n"
     "MD5(\"\")), refused otherwise"},
    {"passphrase-encoding", 0, "NAME", CommonOptions,
     [](TOptions& o, const char* v) { SetPassphraseEncoding(o, v); },
     "use the pass phrase's bytes in character set\n"
     "NAME (an iconv name such as windows-1252), for\n"
     "files made where that was the system's set"},
    {"force", 'f', nullptr, CommonOptions,
     [](TOptions& o, const char*) { o.force = true; },
     "replace an existing OUTPUT"},
    {"quiet", 'q', nullptr, CommonOptions,
     [](TOptions& o, const char*) { o.quiet = true; },
     "no progress display"},
    {"accept-noise", 0, nullptr, DecryptOptions,
     [](TOptions& o, const char*) { o.acceptNoise = true; },
     "write an output that looks like random noise\n"
     "(refused otherwise, exit status 3), with a\n"
     "warning: for data random by nature, such as\n"
     "compressed or encrypted files"},
    {"strict", 0, nullptr, DecryptOptions,
     [](TOptions& o, const char*) { o.strict = true; },
     "refuse too an output too short to tell from\n"
     "noise (under 16 bytes), written otherwise"},
    {"threads", 0, "N", FileOptions, SetThreads,
     "processors for a file: reading, ciphering and\n"
     "writing overlap, and decryption runs on N at\n"
     "once (default: as many as the cipher needs\n"
     "and the processors allow; 1 to 16; the files\n"
     "of a batch share them)"},
    {"suffix", 0, "SUFFIX", FileOptions, SetSuffix,
     "the encrypted files' suffix instead of .vlm"},
    {"help", 'h', nullptr, CommonOptions,
     [](TOptions& o, const char*) { o.help = true; },
     "show this help, or after a command its own"},
    {"version", 0, nullptr, CommonOptions,
     [](TOptions& o, const char*) { o.version = true; },
     "show the version"},
    {"recursive", 'r', nullptr, BatchOptions,
     [](TOptions& o, const char*) { o.recursive = true; },
     "walk directories, taking their regular files"},
    {"follow-links", 0, nullptr, BatchOptions,
     [](TOptions& o, const char*) { o.followLinks = true; },
     "follow symbolic links met while walking\n"
     "(skipped otherwise)"},

    {"jobs", 'j', "N", BatchOptions, SetJobs,
     "files run at once (default: one per processor;\n"
     "encrypting, eight per processor)"},
    {"skip-existing", 0, nullptr, BatchOptions,
     [](TOptions& o, const char*) { o.skipExisting = true; },
     "pass over a file whose output is there already\n"
     "(counted as skipped), as when running again"},
    {"remove-input", 0, nullptr, RemoveOptions,
     [](TOptions& o, const char*) { o.removeInput = true; },
     "delete each input once its output is complete\n"
     "and on disk (an age file read back whole too)"},
    {"json", 0, nullptr, ReportOptions,
     [](TOptions& o, const char*) { o.json = true; },
     "one JSON object a line on standard output for\n"
     "each file, instead of the lines about it: file,\n"
     "outcome, reason, and candidates (identify) or\n"
     "output, chosen and verdict; see vellumor-cli(1)"},
    {"candidates", 0, "FILE", RecoverOptions,
     [](TOptions& o, const char* v) { o.candidateLists.emplace_back(v); },
     "pass phrases to try, one per line ('-':\n"
     "standard input)"},
    {"pattern", 0, "FILE", RecoverOptions,
     [](TOptions& o, const char* v) { o.patternFiles.emplace_back(v); },
     "patterns of pass phrases to try, one per line\n"
     "('-': standard input; see below)"},
    {"count", 0, nullptr, RecoverOptions,
     [](TOptions& o, const char*) { o.countOnly = true; },
     "only say how many candidates there are"},
    {"skip", 0, "N", RecoverOptions, SetSkip,
     "start after the first N candidates (what an\n"
     "interrupted run says resumes it)"},
    {"age-passphrase-file", 0, "FILE", AgeOptions,
     [](TOptions& o, const char* v) { SetAgePassphrase(o, TKind::File, v); },
     "the age file's pass phrase, as --passphrase-file\n"
     "reads it (asked twice on the terminal otherwise)"},
    {"age-passphrase-fd", 0, "N", AgeOptions,
     [](TOptions& o, const char* v) { SetAgePassphrase(o, TKind::Descriptor, v); },
     "the same, read from file descriptor N"},
    {"age-passphrase-env", 0, "VAR", AgeOptions,
     [](TOptions& o, const char* v) { SetAgePassphrase(o, TKind::Environment, v); },
     "the same, from environment variable VAR"},
    {"work-factor", 0, "N", AgeOptions, SetWorkFactor,
     "scrypt's cost for the age file: 2^N steps and\n"
     "2^N KiB of memory (default 18, as age -p; 10\n"
     "to 22)"},
};
// clang-format on

// getopt_long's view of the rows: a long option returns FirstLong plus its
// row's index, a short one its letter.
constexpr int FirstLong = 256;

struct TGetoptTables {
    // '-': operands come back in order (as 1), so that what stands after the
    // first is known; ':' for a missing value rather than '?'.
    std::string shortOptions = "-:";
    std::vector<option> longOptions;

    TGetoptTables()
    {
        for (const TOptionRow& row : Rows) {
            const int argument = row.value ? required_argument : no_argument;
            if (row.shortName)
                shortOptions += std::string(1, row.shortName) + (row.value ? ":" : "");
            longOptions.push_back({row.name, argument, nullptr, FirstLong + static_cast<int>(&row - Rows)});
        }
        longOptions.push_back({nullptr, 0, nullptr, 0});
    }
};

const TOptionRow* RowOfGetoptResult(int c)
{
    if (c >= FirstLong)
        return &Rows[c - FirstLong];
    const auto row = std::ranges::find(Rows, static_cast<char>(c), &TOptionRow::shortName);
    return row == std::end(Rows) ? nullptr : row;
}

// Optimal string alignment distance: insertions, deletions, substitutions
// and swaps of neighbours each count one.
std::size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The message for a long option getopt_long did not take: the options a
// prefix could mean, or those a misspelling is near.
std::string UnknownLongOption(const std::string& given)
{
    const std::string name = given.substr(2);
    if (name.empty())
        return "unknown option '" + given + "'";
    std::vector<std::string> names;
    std::string prefixed;
    std::size_t prefixes = 0;
    for (const TOptionRow& row : Rows) {
        names.emplace_back(row.name);
        if (names.back().starts_with(name)) {
            prefixed += " '--" + names.back() + "'";
            ++prefixes;
        }
    }
    if (prefixes > 1)
        return "option '" + given + "' is ambiguous; possibilities:" + prefixed;
    return "unknown option '" + given + "'" + (prefixes == 0 ? DidYouMean(name, names, "--") : "");
}

// The option getopt_long has just refused. A long option is always taken
// whole, so it is the argument before optind; a short one is optopt, which
// may sit inside a group such as -zq that getopt has not yet left.
std::string OffendingOption(char** argv, int optindBefore)
{
    const std::string last = optind > optindBefore ? argv[optind - 1] : "";
    if (last.starts_with("--"))
        return last.substr(0, last.find('='));
    return std::string("-") + static_cast<char>(optopt);
}

} // namespace

std::span<const TOptionRow> OptionRows() { return Rows; }

const TVLM_cipherclass& FixedAlgorithm(const TOptions& o)
{
    if (!o.algorithmGiven)
        return DefaultAlgorithm();
    if (!o.algorithm)
        throw EUsage("-a auto is for decrypt, decrypt-files, export-age, export-age-files and identify only");
    return *o.algorithm;
}

TCipherRequest CipherRequest(const TOptions& o, TFileJobDirection direction)
{
    return {direction == TFileJobDirection::Encrypt ? &FixedAlgorithm(o) : o.algorithm, o.acceptNoise, o.strict};
}

std::string OptionName(const TOptionRow& row)
{
    return row.shortName ? std::string{'-', row.shortName} : std::string("--") + row.name;
}

TOptions ParseOptions(int argc, char** argv)
{
    static const TGetoptTables tables;
    TOptions o;
    opterr = 0;
    // 0, not 1: glibc then starts afresh, also inside a group of short
    // options where a refused call (it throws) stopped.
    optind = 0;
    for (;;) {
        const int before = optind;
        const int c = getopt_long(argc, argv, tables.shortOptions.c_str(), tables.longOptions.data(), nullptr);
        if (c == -1)
            break;
        if (c == 1) {
            (o.command.empty() ? o.command : o.operands.emplace_back()) = optarg;
            continue;
        }
        if (c == ':')
            throw EUsage("option '" + OffendingOption(argv, before) + "' needs a value");
        const TOptionRow* row = RowOfGetoptResult(c);
        if (!row) {
            const std::string name = OffendingOption(argv, before);
            // optopt names the long option that was given a value it does not take
            if (name.starts_with("--") && optopt != 0)
                throw EUsage("option '" + name + "' takes no value");
            throw EUsage(name.starts_with("--") ? UnknownLongOption(name) : "unknown option '" + name + "'");
        }
        row->apply(o, row->value ? optarg : nullptr);
        o.given.push_back(row);
        if (!o.operands.empty() && !o.optionAfterOperand)
            o.optionAfterOperand = row;
    }
    // Those after "--", the command too where none came before.
    for (int i = std::max(optind, 1); i < argc; ++i)
        (o.command.empty() ? o.command : o.operands.emplace_back()) = argv[i];
    return o;
}

std::string DidYouMean(const std::string& typed, const std::vector<std::string>& names, const std::string& prefix)
{
    std::string near;
    std::size_t best = 3;
    for (const std::string& name : names) {
        // Lengths further apart than two are more than two edits apart (and
        // a long argument costs nothing).
        if (typed.size() > name.size() + 2 || name.size() > typed.size() + 2)
            continue;
        const std::size_t distance = EditDistance(typed, name);
        if (distance <= 2 && 3 * distance <= typed.size() && distance <= best) {
            near = (distance < best ? "" : near + " or ") + "'" + prefix + name + "'";
            best = distance;
        }
    }
    return near.empty() ? "" : "; did you mean " + near + "?";
}
