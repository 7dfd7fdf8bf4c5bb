#include "cli/cli.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cipher/md5.h"
#include "cipher/registry.h"
#include "cipher/textcase.h"
#include "cipher/wipe.h"
#include "cli/partialoutput.h"
#include "cli/passphrase.h"
#include "cli/progress.h"
#include "cli/secrettext.h"
#include "cli/usage.h"
#include "job/cipherpass.h"
#include "job/files_posix.h"

namespace {

const char* const UsageTemplate = R"(Usage:
  vellumor-cli encrypt [options] INPUT OUTPUT
  vellumor-cli decrypt [options] INPUT OUTPUT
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
                              without its line end (LF or CRLF)
      --passphrase-fd N       the same, read from file descriptor N
      --passphrase-env VAR    the value of environment variable VAR
  -f, --force                 replace an existing OUTPUT
  -q, --quiet                 no progress display
  -h, --help                  show this help

Without a pass phrase option it is read from the terminal, twice when
encrypting.

A run that fails or is interrupted removes the OUTPUT file it was writing.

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

std::string Usage()
{
    std::string usage = UsageTemplate;
    const std::string mark = "%ALGORITHMS%";
    return usage.replace(usage.find(mark), mark.size(), AlgorithmHelp());
}

constexpr std::size_t MaxTextInput = std::size_t(1) << 30;

struct TOptions {
    std::string command;
    const TVLM_cipherclass* algorithm = nullptr;
    TPassphraseSource passphrase;
    bool passphraseGiven = false;
    bool force = false;
    bool quiet = false;
    std::vector<std::string> operands;
};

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

TOptions ParseOptions(int argc, char** argv)
{
    enum { PassFile = 256, PassFd, PassEnv };
    static const option longOptions[] = {{"algorithm", required_argument, nullptr, 'a'},
                                         {"passphrase-file", required_argument, nullptr, PassFile},
                                         {"passphrase-fd", required_argument, nullptr, PassFd},
                                         {"passphrase-env", required_argument, nullptr, PassEnv},
                                         {"force", no_argument, nullptr, 'f'},
                                         {"quiet", no_argument, nullptr, 'q'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {nullptr, 0, nullptr, 0}};

    TOptions o;
    o.command = argv[0];
    o.algorithm = &AlgorithmByName("ice");
    auto setPassphrase = [&](TPassphraseSource::TKind kind) {
        if (o.passphraseGiven)
            throw EUsage("give at most one pass phrase option");
        o.passphraseGiven = true;
        o.passphrase = {kind, optarg};
    };
    opterr = 0;
    optind = 1;
    for (;;) {
        const int before = optind;
        const int c = getopt_long(argc, argv, ":a:fqh", longOptions, nullptr);
        if (c == -1)
            break;
        switch (c) {
        case 'a': o.algorithm = &AlgorithmByName(optarg); break;
        case 'f': o.force = true; break;
        case 'q': o.quiet = true; break;
        case 'h': o.command = "--help"; break;
        case PassFile: setPassphrase(TPassphraseSource::TKind::File); break;
        case PassEnv: setPassphrase(TPassphraseSource::TKind::Environment); break;
        case PassFd: {
            const std::string n = optarg;
            const auto digit = [](unsigned char d) { return std::isdigit(d) != 0; };
            if (n.empty() || n.size() > 9 || !std::all_of(n.begin(), n.end(), digit))
                throw EUsage("--passphrase-fd needs a descriptor number, not '" + n + "'");
            setPassphrase(TPassphraseSource::TKind::Descriptor);
            break;
        }
        case ':': throw EUsage("option '" + OffendingOption(argv, before) + "' needs a value");
        default: {
            const std::string name = OffendingOption(argv, before);
            // optopt names the long option that was given a value it does not take
            throw EUsage(name.starts_with("--") && optopt != 0 ? "option '" + name + "' takes no value"
                                                               : "unknown option '" + name + "'");
        }
        }
    }
    o.operands.assign(argv + optind, argv + argc);
    return o;
}

// Standard input or output for '-', else the named file.
std::unique_ptr<TPosixFile> OpenInput(const std::string& name)
{
    return name == "-" ? TPosixFile::Adopt(STDIN_FILENO, "standard input") : TPosixFile::OpenRead(name);
}

std::unique_ptr<TPosixFile> CreateOutput(const std::string& name, const TPosixFile& input, bool force)
{
    if (name != "-")
        return TPosixFile::Create(name, input, force);
    auto out = TPosixFile::Adopt(STDOUT_FILENO, "standard output");
    if (out->SameFileAs(input))
        throw EFileError("standard output: is the input file");
    return out;
}

// Into the caller's string, which the caller wipes on every path.
void ReadAll(TPosixFile& in, std::string& text)
{
    SecureArray<std::uint8_t, 65536> buffer;
    text.reserve(buffer.size());
    for (;;) {
        const std::uint32_t n = in.Read(buffer.data(), buffer.size());
        if (text.size() + n > MaxTextInput)
            throw std::runtime_error("standard input: too long for text mode (use encrypt)");
        AppendSecret(text, reinterpret_cast<const char*>(buffer.data()), n);
        if (n < buffer.size())
            return;
    }
}

void WriteAll(const std::string& bytes)
{
    auto out = TPosixFile::Adopt(STDOUT_FILENO, "standard output");
    out->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    out->Close();
}

// Padding only at the end, whole groups only: Base64DecodeText itself
// decodes anything, which would turn a damaged paste into silent garbage.
bool IsBase64(const std::string& s)
{
    if (s.size() % 4 != 0)
        return false;
    const std::size_t data = s.find_last_not_of('=') + 1;
    if (s.size() - data > 2)
        return false;
    return std::all_of(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(data),
                       [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '/'; });
}

int RunFile(const TOptions& o, TFileJobDirection direction)
{
    if (o.operands.size() != 2)
        throw EUsage(o.command + " needs INPUT and OUTPUT");
    const std::string& inName = o.operands[0];
    const std::string& outName = o.operands[1];

    // The input is known good, and a refused output refused, before the
    // pass phrase is asked for and before anything is created or cut.
    auto input = OpenInput(inName);
    struct stat st {};
    if (outName != "-" && !o.force && ::lstat(outName.c_str(), &st) == 0)
        throw EFileError(outName + ": already exists (use --force to replace it)");

    std::string passphrase = ReadPassphrase(o.passphrase, direction == TFileJobDirection::Encrypt);
    TWipeOnExit wipe{passphrase};
    TPartialOutput partial;
    auto output = CreateOutput(outName, *input, o.force);
    partial.Watch(outName == "-" ? nullptr : output.get());
    std::string failure;
    try {
        const std::optional<std::uint64_t> size = inName == "-" ? std::nullopt : std::optional(input->Size());
        std::unique_ptr<TVLM_cipher> cipher = o.algorithm->Create();
        TProgressLine progress(!o.quiet, size);
        CipherPass(direction, *cipher, passphrase, *input, *output, size,
                   [&](std::uint64_t done) { progress.Update(done); });
        output->Close();
        input->Close();
        partial.Keep();
        return 0;
    } catch (const EFileJobShort& e) {
        const auto& file = e.Side == EFileJobShort::TSide::Input ? *input : *output;
        failure = file.Name() + ": " + e.what();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    output.reset();
    throw EFileError(failure + (partial.Remove() ? " (partial output removed)" : ""));
}

int RunText(const TOptions& o, TFileJobDirection direction)
{
    if (!o.operands.empty())
        throw EUsage(o.command + " reads standard input and takes no file names");
    // The pass phrase first: without a source for it, stop before waiting on input.
    std::string passphrase = ReadPassphrase(o.passphrase, direction == TFileJobDirection::Encrypt);
    TWipeOnExit wipe{passphrase};
    auto input = OpenInput("-");
    std::string text;
    TWipeOnExit wipeText{text};
    ReadAll(*input, text);
    std::unique_ptr<TVLM_cipher> cipher = o.algorithm->Create();
    cipher->SetupFromPassphrase(passphrase, HashClassOf<TVLM_md5>());
    std::string result;
    TWipeOnExit wipeResult{result};
    if (direction == TFileJobDirection::Encrypt) {
        result = cipher->EncryptText(text) + "\n";
    } else {
        const auto first = text.find_first_not_of(" \t\r\n\v\f");
        const std::string base64 = first == std::string::npos
                                       ? std::string()
                                       : text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
        if (!IsBase64(base64))
            throw std::runtime_error("standard input: not Base64 text");
        result = cipher->DecryptText(base64);
    }
    cipher->Wipe();
    WriteAll(result);
    return 0;
}

int RunSelfTest()
{
    bool all = true;
    auto report = [&all](const auto& cls) {
        const bool ok = cls.RunSelfTest();
        all = all && ok;
        std::printf("%-10s %s\n", cls.QueryAlgorithm().c_str(), ok ? "ok" : "FAILED");
    };
    for (const TVLM_hashclass* cls : HashClasses())
        report(*cls);
    for (const TVLM_cipherclass* cls : CipherClasses())
        report(*cls);
    return all ? 0 : 1;
}

int Run(int argc, char** argv)
{
    if (argc < 2)
        throw EUsage("no command given");
    const TOptions o = ParseOptions(argc - 1, argv + 1);
    if (o.command == "--help" || o.command == "-h") {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    if (o.command == "--version") {
        std::puts("vellumor-cli " VELLUMOR_VERSION);
        return 0;
    }
    if (o.command == "encrypt" || o.command == "decrypt")
        return RunFile(o, o.command == "encrypt" ? TFileJobDirection::Encrypt : TFileJobDirection::Decrypt);
    if (o.command == "encrypt-text" || o.command == "decrypt-text")
        return RunText(o, o.command == "encrypt-text" ? TFileJobDirection::Encrypt : TFileJobDirection::Decrypt);
    if (o.command == "selftest") {
        if (!o.operands.empty())
            throw EUsage("selftest takes no operands");
        return RunSelfTest();
    }
    throw EUsage("unknown command '" + o.command + "'");
}

} // namespace

int RunCli(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const EUsage& e) {
        std::fprintf(stderr, "vellumor-cli: %s\nTry 'vellumor-cli --help' for more information.\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vellumor-cli: %s\n", e.what());
        return 1;
    }
}
