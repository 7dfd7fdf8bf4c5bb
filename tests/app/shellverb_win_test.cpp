// Explorer's "Crypt" entry for every file, written to and read back from the
// registry (under Wine, Wine's own).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/shellverb.h"

namespace {

// The default value of the entry's command key, or "(none)".
std::string Command()
{
    char data[1024];
    DWORD size = sizeof data;
    const LONG result =
        RegGetValueA(HKEY_CLASSES_ROOT, "*\\Shell\\Crypt\\command", nullptr, RRF_RT_REG_SZ, nullptr, data, &size);
    return result == ERROR_SUCCESS ? std::string(data) : "(none)";
}

TEST(ExplorerVerb, StartsTheQuotedProgramWithTheClickedFileAndFollowsItWhenMoved)
{
    RegisterExplorerVerb("C:\\Program Files\\Vellumor\\vellumor.exe");
    EXPECT_EQ(Command(), "\"C:\\Program Files\\Vellumor\\vellumor.exe\" \"%1\"");
    RegisterExplorerVerb("D:\\Tools\\vellumor.exe");
    EXPECT_EQ(Command(), "\"D:\\Tools\\vellumor.exe\" \"%1\"");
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
