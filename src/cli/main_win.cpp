// On Windows the arguments are taken as UTF-16 and handed on as UTF-8, the
// form every file name takes inside the program.
#include <string>
#include <vector>

#include <windows.h>

#include "cli/cli.h"
#include "platform/files_win.h"

int wmain(int argc, wchar_t** argv)
{
    // Messages carry UTF-8 names.
    ::SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Utf8FromWide(argv[i]));
    std::vector<char*> pointers;
    for (auto& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    return RunCli(argc, pointers.data());
}
