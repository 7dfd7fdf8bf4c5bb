// What either window shows of an exception that escapes an event handler.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/exceptions.h"

namespace {

// The full stop goes after letters, digits and anything else sorting after
// "." (the bytes of UTF-8 included), not after a quote or a bracket.
TEST(Exceptions, AFullStopEndsAMessageThatEndsInALetterOrDigit)
{
    const struct {
        const char* what;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"Failed to set data for 'x'", "Failed to set data for 'x'"},
        {"cannot open (busy)", "cannot open (busy)"},
        {"done.", "done."},
        {"disk full", "disk full."},
        {"error 5", "error 5."},
        {"caf\xc3\xa9", "caf\xc3\xa9."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::ExceptionText(c.what), c.shown) << c.what;
}

TEST(Exceptions, AnEscapedExceptionIsShownAndGoesNoFurther)
{
    std::vector<std::string> shown;
    const auto show = [&shown](const std::string& message) { shown.push_back(message); };
    desktop::HandleExceptions(show, [] { throw std::runtime_error("cannot write"); });
    desktop::HandleExceptions(show, [] {});
    EXPECT_EQ(shown, std::vector<std::string>{"cannot write."});
}

} // namespace
