/*
 * Converts bytes to Base64 text and back, and checks Base64 text that arrives in pieces. The byte
 * forms work on the caller's buffers; the text forms size a string through the length functions
 * and then call them. The decoders accept malformed input, while TBase64Groups refuses it and
 * passes on groups of four characters for a later decode. Its caller feeds Add in text order and
 * calls Finish when the text has ended.
 */
#include "cipher/base64.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// These three lie above 63, so none of them can be mistaken for an alphabet value.
constexpr std::uint8_t Marker = 255;  // '='
constexpr std::uint8_t Space = 254;   // skipped by the checking decoder
constexpr std::uint8_t Invalid = 253; // refused by the checking decoder

// `outside` is what a character outside the alphabet maps to.
constexpr std::array<std::uint8_t, 256> MakeDecodeTable(std::uint8_t outside, bool spaces)
{
    std::array<std::uint8_t, 256> t{};
    t.fill(outside);
    for (std::uint8_t v = 0; v < 64; ++v)
        t[static_cast<unsigned char>(Alphabet[v])] = v;
    t['='] = Marker;
    if (spaces)
        for (const char c : {' ', '\t', '\r', '\n', '\v', '\f'})
            t[static_cast<unsigned char>(c)] = Space;
    return t;
}

// Anything outside the alphabet decodes as 0.
constexpr auto DecodeTable = MakeDecodeTable(0, false);
// The same values, with white space and other characters told apart.
constexpr auto CheckTable = MakeDecodeTable(Invalid, true);

} // namespace

std::uint32_t Base64EncodeBytes(const std::uint8_t* in, char* out, std::uint32_t byteCount)
{
    const std::uint32_t groups = byteCount / 3;
    for (std::uint32_t g = 0; g < groups; ++g, in += 3) {
        *out++ = Alphabet[in[0] >> 2];
        *out++ = Alphabet[((in[0] & 3) << 4) + (in[1] >> 4)];
        *out++ = Alphabet[((in[1] & 15) << 2) + (in[2] >> 6)];
        *out++ = Alphabet[in[2] & 63];
    }
    // One left-over byte gives two characters and two '=': 0x41 splits into the values 16 and 16
    // and becomes "QQ==".
    switch (byteCount % 3) {
    case 1:
        *out++ = Alphabet[in[0] >> 2];
        *out++ = Alphabet[(in[0] & 3) << 4];
        *out++ = '=';
        *out++ = '=';
        break;
    case 2:
        *out++ = Alphabet[in[0] >> 2];
        *out++ = Alphabet[((in[0] & 3) << 4) + (in[1] >> 4)];
        *out++ = Alphabet[(in[1] & 15) << 2];
        *out++ = '=';
        break;
    }
    return (byteCount + 2) / 3 * 4;
}

std::uint32_t Base64DecodeBytes(const char* in, std::uint8_t* out, std::uint32_t charCount)
{
    std::uint32_t written = 0;
    for (std::uint32_t g = charCount / 4; g > 0; --g, in += 4) {
        std::uint32_t s[4];
        for (int i = 0; i < 4; ++i)
            s[i] = DecodeTable[static_cast<unsigned char>(in[i])];
        // Each cast drops the bits already written with the byte before. "QUI=" gives 16, 20, 8
        // and Marker: 64 | 1 is 65, the low byte of 320 | 2 is 66, and Marker ends the group after
        // two bytes.
        out[written++] = std::uint8_t((s[0] << 2) | (s[1] >> 4));
        if (s[2] == Marker)
            continue;
        out[written++] = std::uint8_t((s[1] << 4) | (s[2] >> 2));
        if (s[3] == Marker)
            continue;
        out[written++] = std::uint8_t((s[2] << 6) | s[3]);
    }
    return written;
}

std::uint32_t Base64CheckedLength(std::uint64_t charCount)
{
    if (charCount > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("Base64 text longer than 4294967295 characters");
    return static_cast<std::uint32_t>(charCount);
}

std::uint32_t Base64EncodedLength(std::uint64_t byteCount)
{
    // Rounds up without adding to byteCount, which could wrap near 2^64; 4 bytes make 1 + 1
    // groups, so 8 characters.
    const std::uint64_t groups = byteCount / 3 + (byteCount % 3 != 0 ? 1 : 0);
    // Capped so that the product cannot wrap; a capped count is refused anyway.
    return Base64CheckedLength(std::min<std::uint64_t>(groups, std::uint64_t(1) << 32) * 4);
}

std::string Base64EncodeText(const std::string& s)
{
    std::string r(Base64EncodedLength(s.size()), '\0');
    // The length check bounds s.size() well below 2^32.
    Base64EncodeBytes(reinterpret_cast<const std::uint8_t*>(s.data()), r.data(), static_cast<std::uint32_t>(s.size()));
    return r;
}

std::string Base64DecodeText(const std::string& s)
{
    const std::uint32_t n = Base64CheckedLength(s.size());
    std::string r(n / 4 * 3, '\0');
    r.resize(Base64DecodeBytes(s.data(), reinterpret_cast<std::uint8_t*>(r.data()), n));
    return r;
}

void TBase64Groups::Add(const char* text, std::uint32_t charCount, std::string& groups)
{
    // held_ and padding_ outlive the call, so a group may be split between calls. padding_ is not
    // reset when a group completes, which is why "QQ==QQ==" is refused at its fifth character.
    // Groups completed before a throw are already in `groups`.
    for (std::uint32_t i = 0; i < charCount; ++i) {
        const char c = text[i];
        const std::uint8_t value = CheckTable[static_cast<unsigned char>(c)];
        if (value == Space)
            continue;
        // Nothing but the rest of the padding after '=', and that only in
        // the group's last two places.
        if (value == Invalid || (padding_ > 0 && value != Marker) || (value == Marker && (held_ < 2 || ++padding_ > 2)))
            throw EBase64();
        group_[held_++] = c;
        if (held_ == 4) {
            groups.append(group_.data(), 4);
            held_ = 0;
        }
    }
}

void TBase64Groups::Finish() const
{
    if (held_ != 0)
        throw EBase64();
}
