// Explorer's "Crypt" entry for every file, written to and read back from the
// registry (under Wine, Wine's own).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "desktop/shellverb.h"

namespace {

// The default value of the entry's command key as UTF-8, or "(none)".
std::string Command()
{
    wchar_t data[1024];
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Classes\\*\\Shell\\Crypt\\command", nullptr, RRF_RT_REG_SZ, nullptr,
                     data, &size) != ERROR_SUCCESS)
        return "(none)";
    char utf8[4096];
    const int n = WideCharToMultiByte(CP_UTF8, 0, data, -1, utf8, sizeof utf8, nullptr, nullptr);
    return n > 0 ? std::string(utf8) : "(not convertible)";
}

TEST(ExplorerVerb, StartsTheQuotedProgramWithTheClickedFileAndFollowsItWhenMoved)
{
    // The last one outside any ANSI code page: stored as the wide path it is.
    for (const std::string program : {"C:\\Program Files\\Vellumor\\vellumor.exe", "D:\\Tools\\vellumor.exe",
                                      "C:\\Users\\José\\Программы\\日本\\vellumor.exe"}) {
        RegisterExplorerVerb(program);
        EXPECT_EQ(Command(), "\"" + program + "\" \"%1\"");
    }
}

TEST(ExplorerVerb, AKeyThatCannotBeOpenedFailsWithTheRegistryMessage)
{
    TVerbRegistry registry;
    EXPECT_FALSE(registry.OpenKey("*\\Shell\\NoSuchVerb\\command", false));
    try {
        registry.WriteCommand("", "C:\\vellumor.exe");
        ADD_FAILURE() << "no error";
    } catch (const EVerbRegistry& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for ''");
    }
}

} // namespace
