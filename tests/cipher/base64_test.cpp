// Base64 against RFC 4648, the decoder's handling of odd input, and the
// forms that take their input in pieces.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cipher/base64.h"

namespace {

TEST(Base64, Rfc4648Strings)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [plain, text] : cases) {
        EXPECT_EQ(Base64EncodeText(plain), text);
        EXPECT_EQ(Base64DecodeText(text), plain);
    }
}

TEST(Base64, LongInputIsOneLine)
{
    std::string all;
    for (int i = 0; i < 3000; ++i)
        all += char(i);
    const std::string text = Base64EncodeText(all);
    EXPECT_EQ(text.size(), 4000u);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Base64DecodeText(text), all);
}

TEST(Base64, DecodingGroupRules)
{
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"Zm9", ""},                  // shorter than a group
        {"Zm9vY", "foo"},             // left-over characters ignored
        {"Zm9vYmF", "foo"},
        {"Zg==Zm8=", "f" "fo"},       // joined texts decode to joined bytes
        {"Zm8=Zm9v", "fo" "foo"},
        {"Zm=v", "f"},                // '=' in the third place: one byte
        {"Zm9=", "fo"},               // in the fourth: two
    };
    // clang-format on
    for (const auto& [text, plain] : cases)
        EXPECT_EQ(Base64DecodeText(text), plain) << text;
}

TEST(Base64, CharactersOutsideTheAlphabetHaveAFixedValue)
{
    // Each takes its place in the group with the value 0, wherever it stands,
    // so the result does not depend on what came before.
    EXPECT_EQ(Base64DecodeText("Z\n9v"), Base64DecodeText("ZA9v"));
    EXPECT_EQ(Base64DecodeText("Zm9vZ\n9v"), Base64DecodeText("Zm9vZA9v"));
    EXPECT_EQ(Base64DecodeText("Zg==Z m="), Base64DecodeText("Zg==ZAm="));
    EXPECT_EQ(Base64DecodeText(std::string("\x80\xff\x01*", 4)), std::string(3, '\0'));
}

TEST(Base64, BytesFunctionsReportCounts)
{
    const std::uint8_t in[4] = {1, 2, 3, 4};
    char text[8] = {};
    EXPECT_EQ(Base64EncodeBytes(in, text, 4), 8u);
    EXPECT_EQ(Base64EncodeBytes(in, text, 0), 0u);
    std::uint8_t out[6] = {};
    EXPECT_EQ(Base64DecodeBytes("AQIDBA==", out, 8), 4u);
    EXPECT_EQ(Base64DecodeBytes("AQI", out, 3), 0u);
}

// The text forms hand their sizes to the 32-bit byte functions: a length
// that does not fit is refused, never cut (3221225470 bytes once wrapped the
// encoded length to 0 and the encoder wrote far past its buffer).
TEST(Base64, TextLengthsBeyondThirtyTwoBitsAreRefused)
{
    const std::pair<std::uint64_t, std::uint32_t> encoded[] = {
        {0, 0}, {1, 4}, {3, 4}, {4, 8}, {3221225468, 4294967292u}, {3221225469, 4294967292u}};
    for (const auto& [bytes, chars] : encoded)
        EXPECT_EQ(Base64EncodedLength(bytes), chars) << bytes;
    EXPECT_EQ(Base64CheckedLength(4294967295u), 4294967295u);

    const auto expectRefused = [](auto&& length) {
        try {
            length();
            ADD_FAILURE() << "no exception";
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), "Base64 text longer than 4294967295 characters");
        }
    };
    for (const std::uint64_t bytes : {3221225470ull, 4294967295ull, 4294967296ull, 12884901885ull, ~0ull}) {
        SCOPED_TRACE(bytes);
        expectRefused([&] { Base64EncodedLength(bytes); });
    }
    for (const std::uint64_t chars : {4294967296ull, 4294967300ull, ~0ull}) {
        SCOPED_TRACE(chars);
        expectRefused([&] { Base64CheckedLength(chars); });
    }
}

// `count` bytes, all different over any 36 in a row.
std::string Counting(std::size_t count)
{
    std::string s;
    for (std::size_t i = 0; i < count; ++i)
        s += static_cast<char>(i * 7 + 1);
    return s;
}

// The bytes of `text` given in pieces cut at `cuts` (ascending offsets).
std::string DecodedInPieces(const std::string& text, const std::vector<std::size_t>& cuts)
{
    TBase64Groups checked;
    std::string bytes;
    std::size_t from = 0;
    const auto add = [&](std::size_t to) {
        std::string groups;
        checked.Add(text.data() + from, static_cast<std::uint32_t>(to - from), groups);
        bytes += Base64DecodeText(groups);
        from = to;
    };
    for (std::size_t to : cuts)
        add(to);
    add(text.size());
    checked.Finish();
    return bytes;
}

TEST(Base64, PiecesDecodeAsOneText)
{
    const std::string bytes = Counting(100);
    const std::string text = Base64EncodeText(bytes);
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
        EXPECT_EQ(DecodedInPieces(text, {cut}), bytes) << cut;
    EXPECT_EQ(DecodedInPieces("Zg==", {3}), "f"); // cut inside the padding
    EXPECT_EQ(DecodedInPieces("", {}), "");
}

TEST(Base64, WrappedTextDecodes)
{
    const std::string bytes = Counting(200);
    const std::string text = Base64EncodeText(bytes);
    for (const std::string breakWith : {"\n", "\r\n", " ", "\t", " \r\n\t\v\f"})
        for (const std::size_t width : {76, 64, 1, 5}) {
            std::string wrapped = breakWith;
            for (std::size_t i = 0; i < text.size(); i += width)
                wrapped += text.substr(i, width) + breakWith;
            EXPECT_EQ(DecodedInPieces(wrapped, {wrapped.size() / 2}), bytes) << width << " " << breakWith.size();
        }
}

TEST(Base64, MalformedTextIsRefused)
{
    // clang-format off
    const std::pair<std::string, std::vector<std::size_t>> cases[] = {
        {"abc", {}},                 // ends inside a group
        {"abcd=", {}},
        {"ab!d", {}},                // outside the alphabet
        {std::string("ab\0d", 4), {}},
        {"a=bc", {}},                // '=' in the first two places
        {"=abc", {}},
        {"ab=c", {}},                // anything but '=' after it
        {"ab===", {}},               // more than two
        {"Zg==Zm8=", {}},            // a group after the padded one
        {"Zg==Zm8=", {4}},
        {"Zg=", {2}},
        {"ab\xff" "d", {1}},
    };
    // clang-format on
    for (const auto& [text, cuts] : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DecodedInPieces(text, cuts), EBase64);
    }
    EXPECT_STREQ(EBase64().what(), "not Base64 text");
}

} // namespace
