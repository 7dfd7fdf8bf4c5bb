// Base64 with the standard alphabet and '=' padding, no line breaks.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

// Writes ((byteCount + 2) / 3) * 4 characters and returns that count.
std::uint32_t Base64EncodeBytes(const std::uint8_t* in, char* out, std::uint32_t byteCount);

// Decodes charCount / 4 groups (left-over characters are ignored); out needs
// room for (charCount / 4) * 3 bytes. Returns the count written. Never fails:
// a malformed group still yields bytes, and a character outside the alphabet
// counts as the value 0.
std::uint32_t Base64DecodeBytes(const char* in, std::uint8_t* out, std::uint32_t charCount);

// The text forms take strings of any size but refuse, with std::length_error,
// a Base64 text longer than the 32-bit counts above can describe (4294967295
// characters, so at most 3221225469 bytes to encode): they never cut a size.
std::string Base64EncodeText(const std::string& s);
std::string Base64DecodeText(const std::string& s);

// A Base64 text length as a 32-bit character count, refused as above.
std::uint32_t Base64CheckedLength(std::uint64_t charCount);
// The length of the Base64 text of byteCount bytes, refused as above.
std::uint32_t Base64EncodedLength(std::uint64_t byteCount);

// Base64 text that is not well formed, as TBase64Groups checks it.
class EBase64 : public std::runtime_error {
public:
    EBase64() : std::runtime_error("not Base64 text") {}
};

// Base64 text given in pieces of any size, checked as it comes and handed
// on in whole groups: white space (spaces, tabs, line ends, CR LF) between
// characters is skipped, so lines of any width are taken. A character
// outside the alphabet, '=' anywhere but in the third and fourth places of
// the last group, or (at Finish) a text that ends inside a group raises
// EBase64. The groups, joined, are the text on one line, and each run of
// them decodes with Base64DecodeText to its part of the bytes.
class TBase64Groups {
public:
    // Appends to `groups` the groups that `text` completes.
    void Add(const char* text, std::uint32_t charCount, std::string& groups);
    void Finish() const;

private:
    std::array<char, 4> group_{};
    std::uint32_t held_ = 0;    // characters of group_ taken
    std::uint32_t padding_ = 0; // '=' seen, at most 2
};
