#include "cli/cli.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cipher/registry.h"
#include "cipher/textcase.h"
#include "cli/commands.h"
#include "cli/say.h"
#include "cli/usage.h"
#include "job/filetype.h"
#include "platform/process.h"

namespace {

// Returns 0 only when every hash and cipher class passes. The unnamed direction is there to fit
// the function type of the table.
int RunSelfTest(const TOptions& o, TFileJobDirection)
{
    if (!o.operands.empty())
        throw EUsage("selftest takes no operands");
    bool all = true;
    // Generic, as hash and cipher classes are different types. The test runs before its result is
    // combined with all, so one failure does not keep the later classes from being tested.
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

int ShowHelp(const std::string& command);

int RunHelp(const TOptions& o, TFileJobDirection)
{
    if (o.operands.size() > 1)
        throw EUsage("help takes at most one COMMAND");
    return ShowHelp(o.operands.empty() ? "" : o.operands[0]);
}

constexpr auto Encrypt = TFileJobDirection::Encrypt, Decrypt = TFileJobDirection::Decrypt;

// The commands, in the order of --help; those that run no cipher fill the
// direction with Encrypt, which they do not read.
// clang-format off
const TCommandRow Commands[] = {
    {"encrypt",       Encrypt, RunFileCommand,  CommonOptions | FileOptions, "[options] INPUT [OUTPUT]",
     "OUTPUT: INPUT.vlm"},
    {"decrypt",       Decrypt, RunFileCommand,  CommonOptions | FileOptions | DecryptOptions,
     "[options] INPUT [OUTPUT]", "OUTPUT: INPUT less .vlm"},
    {"encrypt-files", Encrypt, RunBatchCommand,
     CommonOptions | FileOptions | BatchOptions | RemoveOptions | ReportOptions, "[options] FILE...",
     "each FILE to FILE.vlm"},
    {"decrypt-files", Decrypt, RunBatchCommand,
     CommonOptions | FileOptions | BatchOptions | DecryptOptions | RemoveOptions | ReportOptions,
     "[options] FILE.vlm...", "each FILE.vlm to FILE"},
    {"encrypt-text",  Encrypt, RunTextCommand,  CommonOptions, "[options]", "standard input -> one Base64 line"},
    {"decrypt-text",  Decrypt, RunTextCommand,  CommonOptions | DecryptOptions, "[options]",
     "Base64 on standard input -> bytes"},
    {"export-age",    Decrypt, RunAgeCommand,   CommonOptions | FileOptions | DecryptOptions | RemoveOptions | AgeOptions,
     "[options] INPUT [OUTPUT]", "OUTPUT: INPUT less .vlm, plus .age"},
    {"export-age-files", Decrypt, RunAgeBatchCommand,
     CommonOptions | FileOptions | BatchOptions | DecryptOptions | RemoveOptions | AgeOptions, "[options] FILE.vlm...",
     "each FILE.vlm to FILE.age"},
    {"identify",      Decrypt, RunIdentifyCommand, CommonOptions | ReportOptions, "[options] FILE...",
     "which algorithm and pass phrase bytes fit"},
    {"recover",       Decrypt, RunRecoverCommand, CommonOptions | RecoverOptions, "[options] FILE...",
     "which of the candidates is the pass phrase"},
    // It takes the common options, though it uses none of them.
    {"selftest",      Encrypt, RunSelfTest,     CommonOptions, "", "run every algorithm's self test"},
    {"help",          Encrypt, RunHelp,         IgnoresOptions, "[COMMAND]", "a command's options, or all this"},
};
// clang-format on

const char* const About = R"(An INPUT or OUTPUT of '-' is standard input or output. The encrypted file is
exactly as long as the input and has no header: the algorithm and the pass
phrase must be given again to decrypt. Nothing in the file tells a wrong one,
so a decryption whose output looks like random noise, not data, is refused
(exit status 3) and writes nothing; identify, and the decrypting and export
commands without -a (-a auto), try every algorithm, and for a pass phrase
beyond ASCII its bytes in UTF-8 and the Windows code pages, on the file's
first 64 KiB. Files under 16 bytes cannot be told from noise.

Without -a, encrypting and the text commands use rijndael: ICE has a 64-bit
key and is the slowest. Files made with ICE open with -a ice or -a auto.
)";

const char* const Patterns = R"(
recover tries, for your own files, the pass phrases a list or patterns give,
with every algorithm (or the one -a names) and, beyond ASCII, the code pages
identify tries; it prints each that gives data in every FILE and the command
that decrypts with it (exit status 0 when exactly one does). Ctrl+C stops
it, saying which --skip resumes. In a pattern
  {a,b,c}       one of the alternatives, each a pattern itself
  {1990..2025}  a number in the range; {00..99} pads with zeros: 00 to 99
  #             a digit, as {0..9}
  [x]           x or nothing
  <x>           x in lower case, Capitalised and in UPPER case
  \c            the character c itself (\{ \[ \< \# \\)
and anything else stands for itself. Examples:
  <summer>{2019..2024}[!]      summer2019, ..., Summer2019!, ..., SUMMER2024!
  {old,new}pass{,word}##       oldpass00, ..., newpassword99
--count says how many candidates there are before a run.
)";

const char* const Closing = R"(Without a pass phrase option it is read from the terminal, twice when
encrypting (both again, up to three times, where they differ); encrypt-files
and decrypt-files ask once for all files. In their runs a failing file does
not stop the others (exit status 1). They take their options before the
files: end them with -- before a glob, so that no file name is taken for an
option.

OUTPUT is replaced only once the new file is complete: a run that fails or
is interrupted leaves it as it was.

Exit status: 0 on success, 1 when the operation fails, 2 for usage errors,
3 when a decryption is refused because its output looks like random noise
(the pass phrase or the algorithm is probably wrong; nothing written), 4
when the output is in place but may not be on the disk yet (its folder
could not be flushed), 128 + N when ended by signal N. In a batch, 1 when
any file failed otherwise, else 3 when any was refused as noise.
)";

// The columns of --help: a command's summary, an option's description.
constexpr std::size_t SummaryColumn = 40, DescriptionColumn = 30, Width = 78;

// The algorithm names as the option takes them, broken into lines that fit
// beside the options' description column.
std::string AlgorithmHelp()
{
    std::vector<std::string> words;
    for (const TVLM_cipherclass* c : CipherClasses())
        words.push_back(AsciiLowerText(c->QueryAlgorithm()) + ",");
    words.back().back() = ';';
    for (const char* w :
         {"case", "and", "'-'", "ignored;", "aes",    "=",     "rijndael;", "auto",  "(decrypting", "and",  "export)",
          "=",    "the", "one", "whose",    "output", "looks", "like",      "data;", "default:",    "auto", "there,"})
        words.emplace_back(w);
    words.push_back(AsciiLowerText(DefaultAlgorithm().QueryAlgorithm()));
    words.emplace_back("otherwise");
    std::string text, line;
    for (const std::string& w : words) {
        if (!line.empty() && DescriptionColumn + line.size() + 1 + w.size() > Width) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + w;
    }
    return text + line;
}

// "  vellumor-cli encrypt-text [options]   standard input -> one Base64 line"
std::string CommandUsage(const TCommandRow& c)
{
    // The synopsis may be empty but not null here; Usage skips the null ones first.
    std::string line = std::string("  vellumor-cli ") + c.name + (*c.synopsis ? " " : "") + c.synopsis;
    // The inner min keeps the unsigned subtraction from wrapping on long lines. The encrypt-text
    // line is 37 characters and gets 3 spaces, reaching column 40; the encrypt-files line is 46
    // and also gets 3, so its summary starts further right.
    if (*c.summary)
        line += std::string(std::max<std::size_t>(3, SummaryColumn - std::min(line.size(), SummaryColumn)), ' ') +
                c.summary;
    return line + "\n";
}

// "  -a, --algorithm NAME        ice (default), ...", the description beside
// the names where they leave room, under them otherwise.
std::string OptionUsage(const TOptionRow& row)
{
    const std::string indent(DescriptionColumn, ' ');
    // Without a short name six spaces take the place of "  -a, ", so that the long names line up.
    std::string head = std::string(row.shortName ? "  " + OptionName(row) + ", " : "      ") + "--" + row.name;
    if (row.value)
        head += std::string(" ") + row.value;
    // At least two spaces must separate the names from the description: "  -a, --algorithm NAME"
    // is 22 characters and gets 8, while a head of 29 sends the description to the next line.
    head += head.size() + 2 <= indent.size() ? std::string(indent.size() - head.size(), ' ') : "\n" + indent;
    // A row without help text stands for the algorithm option, whose description is generated from
    // the registry.
    std::string help = row.help ? row.help : AlgorithmHelp();
    // Indents every line after the first. The search resumes behind the newline just handled, and
    // the inserted spaces contain none, so the loop ends.
    for (std::size_t i = help.find('\n'); i != std::string::npos; i = help.find('\n', i + 1))
        help.insert(i + 1, indent);
    return head + help + "\n";
}

// The option groups in the order of --help.
constexpr TOptionGroup Groups[] = {CommonOptions, DecryptOptions, FileOptions, BatchOptions,
                                   RemoveOptions, ReportOptions,  AgeOptions,  RecoverOptions};

// The lines of the options of `group`.
std::string GroupUsage(TOptionGroup group)
{
    std::string text;
    for (const TOptionRow& row : OptionRows())
        if (row.group == group)
            text += OptionUsage(row);
    return text;
}

const TCommandRow& CommandNamed(const std::string& name)
{
    const auto command = std::ranges::find(Commands, name, &TCommandRow::name);
    if (command != std::end(Commands))
        return *command;
    std::vector<std::string> names;
    for (const TCommandRow& c : Commands)
        names.emplace_back(c.name);
    throw EUsage("unknown command '" + name + "'" + DidYouMean(name, names, ""));
}

// The help of the command named, or the whole one without a name.
int ShowHelp(const std::string& command)
{
    std::fputs((command.empty() ? Usage() : CommandHelp(CommandNamed(command))).c_str(), stdout);
    return 0;
}

int Run(int argc, char** argv)
{
    const TOptions o = ParseOptions(argc, argv);
    if (o.help)
        return ShowHelp(o.command);
    if (o.version) {
        std::puts("vellumor-cli " VELLUMOR_VERSION);
        return 0;
    }
    if (o.command.empty())
        throw EUsage("no command given");
    const TCommandRow& command = CommandNamed(o.command);
    if (command.options != IgnoresOptions)
        for (const TOptionRow* option : o.given)
            if (!(command.options & option->group))
                throw EUsage("option " + OptionName(*option) + " is for " + CommandsTaking(option->group) + " only");
    if (command.options != IgnoresOptions)
        CheckPassphraseSource(o.passphrase);
    return command.run(o, command.direction);
}

} // namespace

std::span<const TCommandRow> CommandRows() { return Commands; }

// Lists in table order the commands that take a group: for DecryptOptions "decrypt, decrypt-files
// and decrypt-text". Used for both the help headings and the error about a misplaced option.
std::string CommandsTaking(TOptionGroup group)
{
    std::vector<std::string> names;
    for (const TCommandRow& c : Commands)
        if (c.options & group)
            names.emplace_back(c.name);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

std::string Usage()
{
    std::string text = "Usage:\n";
    for (const TCommandRow& c : Commands)
        text += CommandUsage(c);
    text +=
        "  vellumor-cli --help | --version\n\n" + std::string(About) +
        (HaveFileTypeLibrary() ? "" : "This build names file types from a short list of its own, without libmagic.\n");
    for (const TOptionGroup group : Groups)
        text += (group == CommonOptions ? "\nOptions:\n" : "\nOptions of " + CommandsTaking(group) + ":\n") +
                GroupUsage(group);
    return text + Patterns + "\n" + Closing;
}

std::string CommandHelp(const TCommandRow& c)
{
    std::string text = "Usage:\n" + CommandUsage(c);
    if (c.options != IgnoresOptions) {
        text += "\nOptions:\n";
        for (const TOptionGroup group : Groups)
            if (c.options & group)
                text += GroupUsage(group);
    }
    if (c.options & RecoverOptions)
        text += Patterns;
    return text + "\nSee 'vellumor-cli --help' for every command and the exit status.\n";
}

int RunCli(int argc, char** argv)
{
    ProtectProcessMemory();
    try {
        return Run(argc, argv);
    } catch (const EBadRequest& e) {
        Say(e.what());
        std::fputs("Try 'vellumor-cli --help' for more information.\n", stderr);
        return 2;
    } catch (const std::bad_alloc&) {
        // Its own text, "std::bad_alloc", names nothing.
        Say(std::string("not enough memory for ") + (argc > 1 ? argv[1] : "vellumor-cli"));
        return 1;
    } catch (const EFileNotDurable& e) {
        Say(e.what());
        return NotDurableStatus;
    } catch (const ENoiseRefused& e) {
        Say(e.what());
        return NoiseStatus;
    } catch (const std::exception& e) {
        Say(e.what());
        return 1;
    }
}
