// Reader for the known-answer vector files: "[Section]" lines, then groups of
// "Name = hex" lines separated by blank lines; '#' starts a comment.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vlm::test {

using Bytes = std::vector<std::uint8_t>;

// Accepts digits of either case and nothing else, so a blank between digits throws. An empty
// string gives an empty result.
inline Bytes FromHex(const std::string& hex)
{
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::invalid_argument("bad hex digit");
    };
    if (hex.size() % 2)
        throw std::invalid_argument("odd hex length");
    Bytes out(hex.size() / 2);
    // The first digit of a pair is the high half: "3a" gives 3 << 4 | 10, which is 0x3A.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = std::uint8_t(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    return out;
}

// Writes two lower-case digits for each byte, so equal data gives equal strings whatever case it
// was read in.
inline std::string ToHex(const std::uint8_t* p, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// One group of fields, with the section it stood under.
struct Vector {
    std::string section;
    int line = 0; // first line of the group, for failure messages
    std::map<std::string, Bytes> fields;
    // A missing name throws std::out_of_range instead of yielding an empty value; call has() first
    // for optional fields.
    const Bytes& operator[](const std::string& name) const { return fields.at(name); }
    bool has(const std::string& name) const { return fields.count(name) != 0; }
};

// Reads VLM_TESTVECTORS_DIR/<file>; throws when the file cannot be read.
inline std::vector<Vector> LoadVectors(const std::string& file)
{
    const std::string path = std::string(VLM_TESTVECTORS_DIR) + "/" + file;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::vector<Vector> out;
    std::string section, line;
    Vector current;
    int lineNo = 0;
    // Ends the current group. One without fields is dropped, so repeated blank lines or a blank
    // line before a section header add no entry.
    auto flush = [&] {
        if (!current.fields.empty())
            out.push_back(current);
        current = Vector{};
    };
    // Strips '\r' too, so files with CRLF line ends read the same. A string of blanks only has no
    // first character to keep and becomes empty.
    auto trim = [](std::string s) {
        const auto b = s.find_first_not_of(" \t\r");
        const auto e = s.find_last_not_of(" \t\r");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    while (std::getline(in, line)) {
        ++lineNo;
        line = trim(line);
        // Skipped before the blank-line check, so a comment inside a group does not split it. Only
        // a '#' that starts the line counts; after a value it would reach FromHex and throw.
        if (!line.empty() && line[0] == '#')
            continue;
        if (line.empty()) {
            flush();
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            flush();
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // The first field stamps the group with its section and line number, since flush has reset
        // both.
        if (current.fields.empty()) {
            current.section = section;
            current.line = lineNo;
        }
        // Nothing after '=' stores a zero-length value, which has() still reports as present. A
        // name repeated within a group replaces the earlier value.
        current.fields[trim(line.substr(0, eq))] = FromHex(trim(line.substr(eq + 1)));
    }
    // The last group may end with the file rather than with a blank line.
    flush();
    return out;
}

} // namespace vlm::test
