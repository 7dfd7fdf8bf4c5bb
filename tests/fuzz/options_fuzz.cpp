// The option parser over any argument vector: it returns or raises EUsage,
// nothing else, and parsing the same vector twice gives the same outcome,
// whatever an earlier parse left in getopt's global state.
//
// Input: the arguments after the program's name, separated by NUL bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/usage.h"
#include "fuzz.h"

using vlmfuzz::Require;

namespace {

// The outcome of one parse as text, over an argument vector of its own that
// is freed when the parse is done, as a caller's would be.
std::string Parse(const std::vector<std::string>& args)
{
    std::vector<std::vector<char>> storage;
    for (const std::string& a : args)
        storage.emplace_back(a.c_str(), a.c_str() + a.size() + 1);
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    try {
        const TOptions o = ParseOptions(static_cast<int>(args.size()), argv.data());
        std::string r = o.command + '\n' + std::to_string(o.help) + std::to_string(o.version) +
                        (o.algorithm ? o.algorithm->QueryAlgorithm() : "-") + '\n' +
                        std::to_string(int(o.passphrase.kind)) + std::to_string(o.passphrase.allowEmpty) +
                        o.passphrase.value + '\n' + std::to_string(o.passphraseGiven) + std::to_string(o.force) +
                        std::to_string(o.quiet) + '\n' + o.passphrase.encoding + '\n' + std::to_string(o.recursive) +
                        std::to_string(o.followLinks) + std::to_string(o.removeInput) + std::to_string(o.jobs) +
                        o.suffix + '\n';
        for (const TOptionRow* option : o.given)
            r += OptionName(*option) + ' ';
        for (const std::string& operand : o.operands)
            r += '\n' + operand;
        return r;
    } catch (const EUsage& e) {
        return std::string("usage: ") + e.what();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args{"vellumor-cli", ""};
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    const std::string first = Parse(args);
    Require(Parse(args) == first, "the same command line parses the same way twice");
    return 0;
}
