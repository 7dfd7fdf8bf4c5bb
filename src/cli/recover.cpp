// recover: which of the owner's candidates is the pass phrase of a file.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cipher/textcase.h"
#include "cli/commands.h"
#include "cli/progress.h"
#include "cli/say.h"
#include "cli/usage.h"
#include "job/progress.h"
#include "job/recover.h"
#include "platform/console.h"
#include "platform/interrupts.h"

namespace {

// All of a file, or of standard input for '-', in a wiped buffer.
TSecret ReadSecretFile(const std::string& name)
{
    const std::unique_ptr<IFileStream> in =
        name == "-" ? AdoptStandard(TStandardStream::Input) : CreateFileSystem(false)->OpenRead(name);
    constexpr std::size_t Chunk = 1 << 20;
    TSecret text;
    for (std::size_t room = 0;;) {
        const std::size_t at = text.size();
        if (at + Chunk > room) {
            room = 2 * (at + Chunk);
            text.Reserve(room);
        }
        text.Resize(at + Chunk);
        const std::uint32_t n = in->Read(reinterpret_cast<std::uint8_t*>(text.data() + at), Chunk);
        text.Truncate(at + n);
        if (n == 0)
            return text;
    }
}

TCandidates ReadCandidates(const TOptions& o)
{
    if (o.candidateLists.empty() && o.patternFiles.empty())
        throw EUsage("recover needs --candidates FILE or --pattern FILE");
    std::size_t fromInput = 0;
    for (const auto* names : {&o.candidateLists, &o.patternFiles})
        fromInput += std::count(names->begin(), names->end(), "-");
    if (fromInput > 1)
        throw EUsage("only one of the --candidates and --pattern files can be standard input");
    TCandidates candidates;
    for (const std::string& name : o.candidateLists)
        candidates.Add(TCandidateList(ReadSecretFile(name)));
    for (const std::string& name : o.patternFiles) {
        try {
            candidates.AddPatterns(ReadSecretFile(name));
        } catch (const EBadRequest& e) {
            throw EUsage(name + ": " + e.what());
        }
    }
    return candidates;
}

// "12345", "1.2 M": candidates as the progress line counts them.
std::string CountText(double n)
{
    char text[32];
    if (n < 1e4)
        std::snprintf(text, sizeof text, "%.0f", n);
    else if (n < 1e6)
        std::snprintf(text, sizeof text, "%.1f k", n / 1e3);
    else if (n < 1e9)
        std::snprintf(text, sizeof text, "%.1f M", n / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f G", n / 1e9);
    return text;
}

// "'name'" as a POSIX shell reads it back.
std::string ShellWord(const std::string& word)
{
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The pass phrase on standard output as it is, but for control characters
// (written \xNN), so that a candidate cannot drive the terminal.
void PrintPassphrase(const TSecret& passphrase)
{
    std::fputs("pass phrase: ", stdout);
    for (const char c : passphrase.View()) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            std::printf("\\x%02x", b);
        else
            std::putchar(c);
    }
    std::putchar('\n');
}

void PrintHit(const TRecoverHit& hit, const std::vector<TRecoverFile>& files)
{
    const std::string algorithm = AsciiLowerText(hit.algorithm->QueryAlgorithm());
    PrintPassphrase(hit.passphrase);
    const bool ascii = std::all_of(hit.passphrase.data(), hit.passphrase.data() + hit.passphrase.size(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // A pass phrase typed at the prompt is keyed in the system's set; bytes
    // beyond ASCII taken as they are come back as they are from a file.
    const std::string source = !hit.encoding.empty() ? " --passphrase-encoding " + hit.encoding
                               : ascii               ? ""
                                                     : " --passphrase-file FILE-WITH-THAT-LINE";
    for (std::size_t f = 0; f < files.size(); ++f) {
        SayOut("  " + files[f].name + ": " + algorithm + ", " +
               (hit.encoding.empty() ? "its bytes as given" : "its bytes in " + hit.encoding) + ": " + hit.types[f]);
        SayOut("  to decrypt: vellumor-cli decrypt -a " + algorithm + source + " " + ShellWord(files[f].name) +
               (source.empty() ? " (it asks for the pass phrase)" : ""));
    }
    std::fflush(stdout);
}

std::vector<TRecoverFile> ReadStarts(const TOptions& o)
{
    const std::unique_ptr<IFileSystem> files = CreateFileSystem(false);
    std::vector<TRecoverFile> starts;
    for (const std::string& name : o.operands) {
        std::vector<std::uint8_t> start(PlausibilitySampleSize);
        start.resize(files->OpenRead(name)->Read(start.data(), static_cast<std::uint32_t>(start.size())));
        starts.push_back({name, std::move(start)});
    }
    return starts;
}

} // namespace

int RunRecoverCommand(const TOptions& o, TFileJobDirection)
{
    // The candidates are the secrets here: none travels in an option.
    if (o.passphraseGiven || o.passphrase.allowEmpty || o.force)
        throw EUsage("recover takes its candidates from --candidates and --pattern only");
    if (o.operands.empty() && !o.countOnly)
        throw EUsage("recover needs at least one FILE");
    TRecoverRequest request;
    // Every file is read before the candidates, which may come from a terminal.
    request.files = ReadStarts(o);
    const TCandidates candidates = ReadCandidates(o);
    if (o.countOnly) {
        std::printf("%llu\n", static_cast<unsigned long long>(candidates.Count()));
        return 0;
    }
    if (o.algorithm)
        request.algorithms = TAlgorithms(&o.algorithm, 1);
    request.encoding = o.passphrase.encoding;
    request.skip = o.skip;

    const TInterruptScope interrupts(TInterruptMode::Stop);
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t total = candidates.Count();
    std::size_t hits = 0;
    TRecoverOutcome outcome;
    {
        TProgressLine line(!o.quiet, total);
        outcome = Recover(
            candidates, request,
            [&](const TRecoverHit& hit) {
                ++hits;
                PrintHit(hit, request.files);
            },
            [&](std::uint64_t done) {
                const auto elapsed =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
                const double seconds = std::max(1e-3, elapsed.count() / 1e3);
                const std::uint64_t tried = done - std::min(done, o.skip);
                const std::string left = TimeLeftText(elapsed, tried, total - std::min(total, o.skip));
                line.Show(CountText(double(done)) + " of " + CountText(double(total)) + " candidates, " +
                          CountText(double(tried) / seconds) + "/s" + (left.empty() ? "" : ", " + left));
                return !InterruptRequested();
            });
    }
    if (outcome.stopped) {
        Say("stopped after " + std::to_string(outcome.reached) + " of " + std::to_string(total) +
            " candidates; --skip " + std::to_string(outcome.reached) + " resumes");
        if (const int status = EndIfInterrupted())
            return status;
    }
    if (hits == 0)
        Say("none of the " + std::to_string(total - std::min(total, o.skip)) +
            " candidates tried gives data in every file");
    else if (hits > 1)
        Say(std::to_string(hits) + " candidates give data; only one can be the pass phrase");
    return hits == 1 ? 0 : 1;
}
