// The output name both windows fill in for an input, and the folder their
// browse dialogs open in.
#include <gtest/gtest.h>

#include <string>

#include "desktop/outputname.h"

namespace {

TEST(OutputName, AddsOrDropsTheExtension)
{
    const struct {
        const char* input;
        const char* output;
    } cases[] = {
        {"/home/a/report.pdf", "/home/a/report.pdf.vlm"},
        {"/home/a/report.pdf.vlm", "/home/a/report.pdf"},
        {"C:\\Docs\\REPORT.VLM", "C:\\Docs\\REPORT"},
        {"notes", "notes.vlm"},
        {"a.vlm.vlm", "a.vlm"},
        // Without the extension nothing would be left of the name.
        {".vlm", ".vlm.vlm"},
        {"/home/a/.vlm", "/home/a/.vlm.vlm"},
        {"C:\\.vlm", "C:\\.vlm.vlm"},
        {"/home/a/b\xc3\xa4r.vlm", "/home/a/b\xc3\xa4r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SuggestedOutputName(c.input), c.output) << c.input;
}

TEST(OutputName, BrowseFolderIsTheBoxsOrTheInputsOrNone)
{
    const struct {
        const char *name, *input, *folder;
    } cases[] = {
        {"/home/a/out.vlm", "/home/b/in", "/home/a/"},
        {"", "/home/b/in", "/home/b/"},
        {"out.vlm", "/home/b/in", "/home/b/"},
        {"/out.vlm", "", "/"},
        {"out.vlm", "in", ""},
        {"", "", ""},
#ifdef _WIN32
        {"C:\\Docs\\out.vlm", "", "C:\\Docs\\"},
        {"", "D:in", "D:"},
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowseFolder(c.name, c.input), c.folder) << c.name << " | " << c.input;
}

} // namespace
