// The manual page, the bash and zsh completions and --help name every command
// and option of vellumor-cli's tables, with their short names and values, and
// nothing else, so that none of them drifts from what the tool takes; the
// documents as the build fills them name every algorithm of the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cipher/registry.h"
#include "cipher/textcase.h"
#include "cli/cli.h"
#include "job/runcipher.h"

namespace {

using Names = std::set<std::string>;

// A document as the build filled its template in.
std::string ReadDocument(const std::string& name)
{
    std::ifstream file(std::string(VELLUMOR_DOCUMENTS_DIR) + "/" + name);
    EXPECT_TRUE(file) << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text from the line after start up to the first line that begins with
// end (or to the end).
std::string Between(const std::string& text, const std::string& start, const std::string& end)
{
    const std::size_t from = text.find(start);
    EXPECT_NE(from, std::string::npos) << start;
    const std::size_t body = text.find('\n', from) + 1;
    const std::size_t to = text.find("\n" + end, body);
    return text.substr(body, to == std::string::npos ? std::string::npos : to - body + 1);
}

Names Matches(const std::string& text, const std::string& pattern)
{
    const std::regex re(pattern);
    Names found;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), re); m != std::sregex_iterator(); ++m)
        found.insert((*m)[1]);
    return found;
}

// Every "--name" in the text.
Names LongOptionsIn(const std::string& text) { return Matches(text, "(?:^|[^A-Za-z0-9-])(--[a-z][a-z0-9-]*)"); }

// "-a", "--algorithm", "--help", ...: options and the like in a shell list.
Names OptionWordsIn(const std::string& text) { return Matches(text, "(?:^|[\\s|(])(--?[a-z][a-z0-9-]*)"); }

// The patterns of a case statement's arms that begin like first, one a line.
Names ArmWords(const std::string& block, const std::string& first)
{
    const std::regex arm("^\\s*(" + first + "[^)]*)\\)");
    Names words;
    for (const std::string& line : Lines(block))
        if (std::smatch m; std::regex_search(line, m, arm))
            words.merge(Matches(m[1].str(), "(?:^|[\\s|])(-{0,2}[a-z][a-z0-9-]*)"));
    return words;
}

// The rows as the documents name them.

Names CommandNames()
{
    Names names;
    for (const TCommandRow& c : CommandRows())
        names.insert(c.name);
    return names;
}

// The options' long names.
Names LongNames()
{
    Names names;
    for (const TOptionRow& row : OptionRows())
        names.insert(std::string("--") + row.name);
    return names;
}

// The options whose value is the next word, by both names.
Names ValueNames()
{
    Names names;
    for (const TOptionRow& row : OptionRows())
        if (row.value) {
            names.insert(std::string("--") + row.name);
            if (row.shortName)
                names.insert(OptionName(row));
        }
    return names;
}

TEST(ManpageAndCompletions, ManualPageNamesEveryCommandAndOption)
{
    std::string page;
    for (char c : ReadDocument("man/vellumor-cli.1.scd"))
        if (c != '*' && c != '_' && c != '\\') // scdoc's markup
            page += c;

    // SYNOPSIS is --help's usage, less the summaries.
    std::vector<std::string> synopsis, usage;
    for (const std::string& line : Lines(Between(page, "# SYNOPSIS", "# ")))
        if (!line.empty())
            synopsis.push_back(line);
    for (std::string line : Lines(Between(Usage(), "Usage:", "\n"))) {
        line = line.substr(2, line.find("   ") - 2);
        if (!line.empty())
            usage.push_back(line);
    }
    EXPECT_EQ(synopsis, usage);

    // COMMANDS has an entry for each command, its description indented.
    Names commands;
    for (const std::string& line : Lines(Between(page, "# COMMANDS", "# ")))
        if (!line.empty() && line[0] != '\t')
            commands.insert(line.substr(0, line.find(' ')));
    EXPECT_EQ(commands, CommandNames());

    // OPTIONS has an entry for each option, with its short name and value,
    // under the heading of its group.
    Names entries, expected;
    std::string heading;
    for (const std::string& line : Lines(Between(page, "# OPTIONS", "# ")))
        if (line.starts_with("Options of "))
            heading = line + " ";
        else if (line.starts_with("-"))
            entries.insert(heading + line);
    for (const TOptionRow& row : OptionRows())
        expected.insert((row.group == CommonOptions ? "" : "Options of " + CommandsTaking(row.group) + ": ") +
                        (row.shortName ? OptionName(row) + ", " : "") + "--" + row.name +
                        (row.value ? std::string(" ") + row.value : ""));
    EXPECT_EQ(entries, expected);

    // And no other option anywhere, in the page or in --help's prose.
    EXPECT_EQ(LongOptionsIn(page), LongNames());
    EXPECT_EQ(LongOptionsIn(Usage()), LongNames());
}

TEST(ManpageAndCompletions, BashCompletionNamesEveryCommandAndOption)
{
    const std::string script = ReadDocument("completions/vellumor-cli");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(script, m, std::regex("local commands=\"([^\"]*)\"")));
    EXPECT_EQ(Matches(m[1].str(), "([a-z][a-z-]*)"), CommandNames());
    ASSERT_TRUE(std::regex_search(script, m, std::regex("local options=\"([^\"]*)\"")));
    EXPECT_EQ(OptionWordsIn(m[1].str()), LongNames());

    // The options with a value: completed by what comes before the cursor,
    // and skipped with it while looking for the command.
    EXPECT_EQ(ArmWords(Between(script, "case $prev in", "    esac"), "-"), ValueNames());
    const std::size_t walk = script.find("case ${words[i]} in");
    EXPECT_EQ(OptionWordsIn(script.substr(walk, script.find("((i++))", walk) - walk)), ValueNames());
    // The commands whose operands are files.
    const Names fileCommands = ArmWords(Between(script, "case $command in", "    esac"), "[a-z]");
    EXPECT_FALSE(fileCommands.empty());
    for (const std::string& c : fileCommands)
        EXPECT_TRUE(CommandNames().contains(c)) << c;
}

TEST(ManpageAndCompletions, ZshCompletionNamesEveryCommandAndOption)
{
    const std::string script = ReadDocument("completions/_vellumor-cli");
    EXPECT_EQ(Matches(Between(script, "commands=(", ")"), "'([a-z][a-z-]*):"), CommandNames());

    // Each of _arguments' specifications names its options before the '[' of
    // its description, '--name=' or '-x+' for one with a value; the groups
    // in parentheses are the options it excludes.
    Names specs, expected;
    for (std::string line : Lines(script.substr(script.find('\n', script.find("_arguments -s"))))) {
        line = std::regex_replace(line, std::regex("\\([^)]*\\)"), "");
        specs.merge(Matches(line.substr(0, line.find('[')), "(?:^|[^A-Za-z0-9-])(--?[a-z][a-z0-9-]*[=+]?)"));
    }
    for (const TOptionRow& row : OptionRows()) {
        expected.insert(std::string("--") + row.name + (row.value ? "=" : ""));
        if (row.shortName)
            expected.insert(OptionName(row) + (row.value ? "+" : ""));
    }
    EXPECT_EQ(specs, expected);
}

// scdoc takes _ as underlining only at a word's start: after other markup
// (*128+*_N_) it would print the underscores.
TEST(ManpageAndCompletions, ManualPagesShowNoMarkup)
{
    for (const char* page : {"vellumor-cli.1", "vellumor.1"}) {
        const std::string path = std::string(VELLUMOR_DOCUMENTS_DIR) + "/man/" + page;
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "built without scdoc";
        std::smatch m;
        const std::string roff = ReadDocument(std::string("man/") + page);
        EXPECT_FALSE(std::regex_search(roff, m, std::regex("(?:^|[^A-Za-z0-9]|\\\\f[BIR])_[A-Za-z]+_(?![A-Za-z0-9])")))
            << page << ": " << m.str();
    }
}

// What bash offers for the last of `words` (typed after "vellumor-cli"), run
// in `folder` with bash-completion loaded, one word a line.
std::string BashOffers(const std::vector<std::string>& words, const std::string& folder)
{
    std::string command =
        "cd '" + folder +
        "' && bash -c 'source /usr/share/bash-completion/bash_completion && source \"$0\" && "
        "COMP_WORDS=(vellumor-cli \"$@\") COMP_CWORD=$# && COMP_LINE=\"${COMP_WORDS[*]}\" && "
        "COMP_POINT=${#COMP_LINE} && _vellumor_cli vellumor-cli \"${@: -1}\" \"${COMP_WORDS[-2]}\" && "
        "printf \"%s\\n\" \"${COMPREPLY[@]}\" | sort' '" +
        std::string(VELLUMOR_DOCUMENTS_DIR) + "/completions/vellumor-cli'";
    for (const std::string& w : words)
        command += " '" + w + "'";
    std::string offered;
    FILE* shell = ::popen(command.c_str(), "r");
    for (int c; shell && (c = std::fgetc(shell)) != EOF;)
        offered += static_cast<char>(c);
    if (shell)
        ::pclose(shell);
    return offered;
}

// Bash offers what the command takes: auto only where an algorithm can be
// found, the encrypted files to decrypt-files, the character sets iconv
// has, the commands after options and after help.
TEST(ManpageAndCompletions, BashCompletesWhatTheCommandTakes)
{
    if (!std::filesystem::exists("/usr/share/bash-completion/bash_completion"))
        GTEST_SKIP() << "bash-completion is not installed";
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vellumor-completion";
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.vlm", "b.txt"})
        std::ofstream(folder / name) << "x";
    const struct {
        std::vector<std::string> words;
        std::string offered;
    } cases[] = {
        {{"encrypt", "-a", "r"}, "rijndael\n"},
        {{"decrypt", "-a", "a"}, "aes\nauto\n"},
        {{"-q", "identify", "--algorithm", "a"}, "aes\nauto\n"},
        {{"decrypt-files", ""}, "a.vlm\n"},
        {{"encrypt-files", ""}, "a.vlm\nb.txt\n"},
        {{"decrypt", "--passphrase-encoding", "windows-125"},
         "windows-1250\nwindows-1251\nwindows-1252\nwindows-1253\nwindows-1254\nwindows-1255\nwindows-1256\n"
         "windows-1257\nwindows-1258\n"},
        {{"-a", "des", "encrypt-t"}, "encrypt-text\n"},
        {{"help", "sel"}, "selftest\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.back());
        EXPECT_EQ(BashOffers(c.words, folder), c.offered);
    }
    std::filesystem::remove_all(folder);
}

// The names -a takes: every algorithm's, and aes.
Names AlgorithmNames()
{
    Names names{"aes"};
    for (const TVLM_cipherclass* c : CipherClasses())
        names.insert(AsciiLowerText(c->QueryAlgorithm()));
    return names;
}

TEST(ManpageAndCompletions, EveryDocumentNamesEveryAlgorithm)
{
    std::smatch m;
    const std::string bash = ReadDocument("completions/vellumor-cli");
    ASSERT_TRUE(std::regex_search(bash, m, std::regex("local algorithms=\"([^\"]*)\"")));
    EXPECT_EQ(Matches(m[1].str(), "([a-z0-9]+)"), AlgorithmNames());
    const std::string zsh = ReadDocument("completions/_vellumor-cli");
    ASSERT_TRUE(std::regex_search(zsh, m, std::regex("algorithms=\\(([^)]*)\\)")));
    EXPECT_EQ(Matches(m[1].str(), "([a-z0-9]+)"), AlgorithmNames());

    // The -a entry names each as -a takes it, in bold, and the default.
    const std::string page = ReadDocument("man/vellumor-cli.1.scd");
    const std::string entry = Between(page, "*-a*, *--algorithm*", "\n");
    for (const std::string& name : AlgorithmNames())
        EXPECT_NE(entry.find("*" + name + "*"), std::string::npos) << name;
    const std::string standard = AsciiLowerText(DefaultAlgorithm().QueryAlgorithm());
    EXPECT_NE(entry.find("*" + standard + "*: "), std::string::npos) << entry;

    for (const std::string& document : {bash, zsh, page})
        EXPECT_FALSE(std::regex_search(document, std::regex("@[A-Z_]+@"))) << "a placeholder left unfilled";
}

} // namespace
