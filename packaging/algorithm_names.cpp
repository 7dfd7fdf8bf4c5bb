// Build tool: writes FILE, a CMake script that sets the algorithm names in
// the forms the manual pages, the completions, the AppStream metadata and
// the package descriptions spell them, from the library's registry, so that
// none of them lists the algorithms by hand.
//   vlm_algorithm_names FILE
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cipher/registry.h"
#include "cipher/textcase.h"

namespace {

using Names = std::vector<std::string>;
using Name = std::function<std::string(const TVLM_cipherclass&)>;
using Pick = std::function<bool(const TVLM_cipherclass&)>;

std::string OptionName(const TVLM_cipherclass& c) { return AsciiLowerText(c.QueryAlgorithm()); }
std::string DisplayName(const TVLM_cipherclass& c) { return std::string(CipherDisplayName(c)); }
bool Every(const TVLM_cipherclass&) { return true; }
bool Block64(const TVLM_cipherclass& c) { return c.QueryBlockSize() == 64; }
bool Key64(const TVLM_cipherclass& c) { return c.QueryMaxKeySize() == 64; }

// The classes picked, by name, in the registry's order.
Names NamesOf(const Name& name, const Pick& pick = Every)
{
    Names names;
    for (const TVLM_cipherclass* c : CipherClasses())
        if (pick(*c))
            names.push_back(name(*c));
    return names;
}

// "a b c" for a shell list; with a conjunction, "a, b and c".
std::string Joined(const Names& names, const std::string& conjunction = "")
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0 && conjunction.empty())
            text.append(" ");
        else if (i > 0 && i + 1 < names.size())
            text.append(", ");
        else if (i > 0)
            text.append(" ").append(conjunction).append(" ");
        text.append(names[i]);
    }
    return text;
}

// "*ice*, *des* ... or *twofish*": the names -a takes, in scdoc's bold.
std::string ManualOptionList()
{
    return Joined(NamesOf([](const TVLM_cipherclass& c) { return std::string("*").append(OptionName(c)).append("*"); }),
                  "or");
}

std::string Set(const std::string& variable, const std::string& value)
{
    return std::string("set(").append(variable).append(" \"").append(value).append("\")\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: vlm_algorithm_names FILE\n", stderr);
        return 2;
    }
    try {
        std::ofstream out(argv[1]);
        out << Set("VLM_ALGORITHM_NAMES", Joined(NamesOf(OptionName)))
            << Set("VLM_ALGORITHM_OPTION", ManualOptionList())
            << Set("VLM_ALGORITHMS_ALL", Joined(NamesOf(DisplayName), "and"))
            << Set("VLM_ALGORITHMS_ANY", Joined(NamesOf(DisplayName), "or"))
            << Set("VLM_ALGORITHMS_64BIT_BLOCK", Joined(NamesOf(DisplayName, Block64), "and"))
            << Set("VLM_ALGORITHMS_64BIT_KEY", Joined(NamesOf(DisplayName, Key64), "and"));
        out.close();
        if (!out)
            throw std::runtime_error("cannot write the file");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vlm_algorithm_names: %s: %s\n", argv[1], e.what());
        return 1;
    }
}
