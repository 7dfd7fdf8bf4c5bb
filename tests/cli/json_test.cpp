// --json's strings: valid JSON for any bytes a file name may hold.
#include <gtest/gtest.h>

#include "cli/json.h"

namespace {

TEST(Json, StringsEscapeWhatJsonCannotHoldAndKeepEveryByte)
{
    const struct {
        std::string text, json;
    } cases[] = {
        {"plain name", "\"plain name\""},
        {"a \"q\" \\ b", "\"a \\\"q\\\" \\\\ b\""},
        {"line\nend\x01\x1f", "\"line\\u000aend\\u0001\\u001f\""},
        {"\x7f caf\xc3\xa9 \xe2\x82\xac", "\"\x7f caf\xc3\xa9 \xe2\x82\xac\""}, // UTF-8 as it is
        {"\xff\xc3", "\"\\udcff\\udcc3\""},                                     // a stray byte, a cut character
        {"\xc0\xaf", "\"\\udcc0\\udcaf\""},                                     // an overlong form is no UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.json;
    EXPECT_EQ(TJsonObject().Add("a", "x").Add("b", true).AddJson("c", "[]").Text(),
              "{\"a\":\"x\",\"b\":true,\"c\":[]}");
}

} // namespace
