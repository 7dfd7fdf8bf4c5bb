#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "cipher/registry.h"
#include "cipher/textcase.h"
#include "cli/encoding.h"
#include "cli/usage.h"
#include "platform/walk.h"

namespace {

const char* const UsageTemplate = R"(Usage:
  vellumor-cli encrypt [options] INPUT OUTPUT
  vellumor-cli decrypt [options] INPUT OUTPUT
  vellumor-cli encrypt-files [options] FILE...   each FILE to FILE.vlm
  vellumor-cli decrypt-files [options] FILE.vlm...   each FILE.vlm to FILE
  vellumor-cli encrypt-text [options]   standard input -> one Base64 line
  vellumor-cli decrypt-text [options]   Base64 on standard input -> bytes
  vellumor-cli selftest                 run every algorithm's self test
  vellumor-cli --help | --version

An INPUT or OUTPUT of '-' is standard input or output. The encrypted file is
exactly as long as the input and has no header: the algorithm and the pass
phrase must be given again to decrypt, and a wrong one is not detected.

Options:
  -a, --algorithm NAME        %ALGORITHMS%
      --passphrase-file FILE  the pass phrase is the file's first line,
                              without its line end (LF or CRLF), at most
                              64 KiB
      --passphrase-fd N       the same, read from file descriptor N
      --passphrase-env VAR    the value of environment variable VAR, which
                              is then wiped and removed from the environment
      --allow-empty-passphrase
                              take an empty pass phrase (the fixed key
                              MD5("")), refused otherwise
      --passphrase-encoding NAME
                              use the pass phrase's bytes in character set
                              NAME (an iconv name such as windows-1252), for
                              files made where that was the system's set
  -f, --force                 replace an existing OUTPUT
  -q, --quiet                 no progress display
  -h, --help                  show this help

Options of encrypt-files and decrypt-files:
  -r, --recursive             walk directories, taking their regular files
      --follow-links          follow symbolic links met while walking
                              (skipped otherwise)
      --suffix SUFFIX         the encrypted files' suffix instead of .vlm
  -j, --jobs N                files run at once (default: one per processor)
      --remove-input          delete each input once its output is complete
                              and on disk

Without a pass phrase option it is read from the terminal, twice when
encrypting; encrypt-files and decrypt-files ask once for all files. In
their runs a failing file does not stop the others (exit status 1).

OUTPUT is replaced only once the new file is complete: a run that fails or
is interrupted leaves it as it was.

Exit status: 0 on success, 1 when the operation fails, 2 for usage errors,
128 + N when ended by signal N.
)";

// The algorithm names as the option takes them, wrapped under the option's
// description column.
std::string AlgorithmHelp()
{
    std::vector<std::string> words;
    for (const TVLM_cipherclass* c : CipherClasses())
        words.push_back(AsciiLowerText(c->QueryAlgorithm()) + (words.empty() ? " (default)," : ","));
    words.back().back() = ';';
    for (const char* w : {"case", "and", "'-'", "ignored;", "aes", "=", "rijndael"})
        words.emplace_back(w);
    const std::string indent(30, ' ');
    std::string text, line;
    for (const std::string& w : words) {
        if (!line.empty() && indent.size() + line.size() + 1 + w.size() > 78) {
            text += line + "\n" + indent;
            line.clear();
        }
        line += (line.empty() ? "" : " ") + w;
    }
    return text + line;
}

const TVLM_cipherclass& AlgorithmByName(const std::string& name)
{
    std::string key;
    for (char c : name)
        if (c != '-')
            key += c;
    const TVLM_cipherclass* found = FindCipherClass(SameTextIgnoringCase(key, "aes") ? "rijndael" : key);
    if (!found)
        throw EUsage("unknown algorithm '" + name + "'");
    return *found;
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
// prefix could mean, or those within a small edit distance of a misspelling.
std::string UnknownLongOption(const std::string& given, const option* options)
{
    const std::string name = given.substr(2);
    std::string prefixed, near;
    std::size_t prefixes = 0, best = 3;
    for (const option* o = options; !name.empty() && o->name; ++o) {
        const std::string candidate = o->name;
        if (candidate.starts_with(name)) {
            prefixed += " '--" + candidate + "'";
            ++prefixes;
        }
        // Within 2 edits and no more than a third of what was typed; lengths
        // further apart are further apart than that (and a long argument
        // costs nothing).
        if (name.size() > candidate.size() + 2 || candidate.size() > name.size() + 2)
            continue;
        const std::size_t distance = EditDistance(name, candidate);
        if (distance <= 2 && 3 * distance <= name.size() && distance <= best) {
            near = (distance < best ? "" : near + " or ") + "'--" + candidate + "'";
            best = distance;
        }
    }
    if (prefixes > 1)
        return "option '" + given + "' is ambiguous; possibilities:" + prefixed;
    return "unknown option '" + given + "'" + (near.empty() || prefixes ? "" : "; did you mean " + near + "?");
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

std::string Usage()
{
    std::string usage = UsageTemplate;
    const std::string mark = "%ALGORITHMS%";
    return usage.replace(usage.find(mark), mark.size(), AlgorithmHelp());
}

TOptions ParseOptions(int argc, char** argv)
{
    // More threads than this only cost memory: the disk is the limit long before.
    constexpr unsigned long MaxJobs = 1024;
    enum { PassFile = 256, PassFd, PassEnv, AllowEmpty, PassEncoding, FollowLinks, Suffix, RemoveInput };
    static const option longOptions[] = {{"algorithm", required_argument, nullptr, 'a'},
                                         {"passphrase-file", required_argument, nullptr, PassFile},
                                         {"passphrase-fd", required_argument, nullptr, PassFd},
                                         {"passphrase-env", required_argument, nullptr, PassEnv},
                                         {"allow-empty-passphrase", no_argument, nullptr, AllowEmpty},
                                         {"passphrase-encoding", required_argument, nullptr, PassEncoding},
                                         {"force", no_argument, nullptr, 'f'},
                                         {"quiet", no_argument, nullptr, 'q'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {"recursive", no_argument, nullptr, 'r'},
                                         {"follow-links", no_argument, nullptr, FollowLinks},
                                         {"suffix", required_argument, nullptr, Suffix},
                                         {"jobs", required_argument, nullptr, 'j'},
                                         {"remove-input", no_argument, nullptr, RemoveInput},
                                         {nullptr, 0, nullptr, 0}};

    TOptions o;
    o.command = argv[0];
    o.algorithm = &AlgorithmByName("ice");
    auto setPassphrase = [&](TPassphraseSource::TKind kind) {
        if (o.passphraseGiven)
            throw EUsage("give at most one pass phrase option");
        o.passphraseGiven = true;
        o.passphrase.kind = kind; // allowEmpty stays as given, before or after
        o.passphrase.value = optarg;
    };
    const auto digits = [](const std::string& n) {
        return !n.empty() && n.size() <= 9 &&
               std::all_of(n.begin(), n.end(), [](unsigned char d) { return std::isdigit(d) != 0; });
    };
    const auto batch = [&](const char* name) {
        if (o.batchOption.empty())
            o.batchOption = name;
    };
    opterr = 0;
    // 0, not 1: glibc then starts afresh, also inside a group of short
    // options where a refused call (it throws) stopped.
    optind = 0;
    for (;;) {
        const int before = optind;
        const int c = getopt_long(argc, argv, ":a:fqhrj:", longOptions, nullptr);
        if (c == -1)
            break;
        switch (c) {
        case 'a': o.algorithm = &AlgorithmByName(optarg); break;
        case 'f': o.force = true; break;
        case 'q': o.quiet = true; break;
        case AllowEmpty: o.passphrase.allowEmpty = true; break;
        case 'h': o.command = "--help"; break;
        case PassFile: setPassphrase(TPassphraseSource::TKind::File); break;
        case PassEnv: setPassphrase(TPassphraseSource::TKind::Environment); break;
        case PassFd:
            if (!digits(optarg))
                throw EUsage("--passphrase-fd needs a descriptor number, not '" + std::string(optarg) + "'");
            setPassphrase(TPassphraseSource::TKind::Descriptor);
            break;
        case PassEncoding:
            CheckPassphraseEncoding(optarg);
            o.passphrase.encoding = optarg;
            break;
        case 'r':
            o.recursive = true;
            batch("-r");
            break;
        case FollowLinks:
            o.followLinks = true;
            batch("--follow-links");
            break;
        case RemoveInput:
            o.removeInput = true;
            batch("--remove-input");
            break;
        case Suffix:
            o.suffix = optarg;
            // A separator would put the output in another folder.
            if (o.suffix.empty() || o.suffix.find_first_of(PathSeparators) != std::string::npos)
                throw EUsage("--suffix needs a suffix without '" + std::string(PathSeparators) + "', not '" + o.suffix +
                             "'");
            batch("--suffix");
            break;
        case 'j': {
            const unsigned long jobs = digits(optarg) ? std::stoul(optarg) : 0;
            if (jobs == 0 || jobs > MaxJobs)
                throw EUsage("--jobs needs a number from 1 to " + std::to_string(MaxJobs) + ", not '" +
                             std::string(optarg) + "'");
            o.jobs = static_cast<unsigned>(jobs);
        }
            batch("-j");
            break;
        case ':': throw EUsage("option '" + OffendingOption(argv, before) + "' needs a value");
        default: {
            const std::string name = OffendingOption(argv, before);
            // optopt names the long option that was given a value it does not take
            if (name.starts_with("--") && optopt != 0)
                throw EUsage("option '" + name + "' takes no value");
            throw EUsage(name.starts_with("--") ? UnknownLongOption(name, longOptions)
                                                : "unknown option '" + name + "'");
        }
        }
    }
    o.operands.assign(argv + optind, argv + argc);
    return o;
}
