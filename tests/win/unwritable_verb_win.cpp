// Starts a program where the Explorer verb cannot be written: the verb's key
// is made volatile, and the registry refuses a lasting key below a volatile
// one, so the program's "command" key cannot be created. The key goes again
// once the program has ended.
// Usage: unwritable_verb.exe PROGRAM [ARGUMENT...]; the program's exit code.
#include <windows.h>

#include <string>

namespace {

const wchar_t* const Verb = L"Software\\Classes\\*\\shell\\Crypt";

// An argument quoted as CommandLineToArgvW reads it back (no quotes or
// trailing backslashes in the tests' arguments).
std::wstring Quoted(const wchar_t* argument) { return L"\"" + std::wstring(argument) + L"\""; }

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, Verb);
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, Verb, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return 3;
    ::RegCloseKey(key);
    std::wstring command;
    for (int i = 1; i < argc; ++i)
        command += (i > 1 ? L" " : L"") + Quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 4;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, Verb);
    return int(code);
}
