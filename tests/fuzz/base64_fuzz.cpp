// Base64: any text decodes without fault to the documented size, group by
// group; any bytes encode to the documented text and decode back; the text
// checked in pieces gives what one call gives, wherever the input is cut.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cipher/base64.h"
#include "fuzz.h"

using vlmfuzz::Require;

namespace {

// Bytes a group of four characters yields: one when '=' stands third, two
// when it stands fourth, three otherwise.
std::size_t GroupYield(const char* g) { return g[2] == '=' ? 1 : g[3] == '=' ? 2 : 3; }

void CheckDecoding(const std::string& text)
{
    const std::uint32_t n = static_cast<std::uint32_t>(text.size());
    // Exactly the room the header asks for.
    const std::size_t room = n / 4 * 3;
    const auto out = std::make_unique<std::uint8_t[]>(room);
    const std::uint32_t written = Base64DecodeBytes(text.data(), out.get(), n);

    const std::string decoded = Base64DecodeText(text);
    Require(decoded == std::string(reinterpret_cast<const char*>(out.get()), written), "text and bytes forms agree");

    // Each group decodes by itself: the whole is the groups joined.
    std::string joined;
    for (std::size_t g = 0; g + 4 <= text.size(); g += 4) {
        const std::string part = Base64DecodeText(text.substr(g, 4));
        Require(part.size() == GroupYield(text.data() + g), "a group yields the bytes its padding allows");
        joined += part;
    }
    Require(decoded == joined, "groups decode independently");
}

void CheckRoundTrip(const std::string& bytes)
{
    const std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
    const std::size_t length = (bytes.size() + 2) / 3 * 4;
    const auto out = std::make_unique<char[]>(length);
    Require(Base64EncodeBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), out.get(), n) == length,
            "the encoded length is ((n + 2) / 3) * 4");

    const std::string text = Base64EncodeText(bytes);
    Require(text == std::string(out.get(), length), "text and bytes forms agree");
    const std::size_t pad = (3 - bytes.size() % 3) % 3;
    Require(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") ==
                (pad == 0 ? std::string::npos : length - pad),
            "alphabet characters only, then the padding");
    Require(text.find_first_not_of('=', length - pad) == std::string::npos, "the padding is '='");
    Require(Base64DecodeText(text) == bytes, "decoding restores the bytes");
}

void CheckPieces(const std::string& input)
{
    const std::size_t cut = input.size() / 3;
    // Taken, the input is well formed once its white space is gone, and
    // decodes as that text does in one call.
    std::string compact;
    for (const char c : input)
        if (std::string_view(" \t\r\n\v\f").find(c) == std::string_view::npos)
            compact += c;
    TBase64Groups checked;
    std::string first, second;
    try {
        checked.Add(input.data(), static_cast<std::uint32_t>(cut), first);
        checked.Add(input.data() + cut, static_cast<std::uint32_t>(input.size() - cut), second);
        checked.Finish();
        Require(compact.size() % 4 == 0, "whole groups only");
        Require(first + second == compact, "the groups are the text without its white space");
        Require(Base64DecodeText(first) + Base64DecodeText(second) == Base64DecodeText(compact),
                "each run of groups decodes to its part of the bytes");
    } catch (const EBase64&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckDecoding(input);
    CheckRoundTrip(input);
    CheckPieces(input);
    return 0;
}
