// Base64 against RFC 4648, and the decoder's handling of odd input.
#include <gtest/gtest.h>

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

} // namespace
