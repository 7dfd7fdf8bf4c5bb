// Prints what Windows shows of a program's version resource and whether it
// has a manifest, one line each: its numbered file and product versions,
// then its FileVersion, ProductVersion and LegalCopyright texts (UTF-8),
// then "manifest" or "no manifest".
// Usage: version_info.exe PROGRAM; exit 1 without a version resource.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(n > 0 ? n : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), n, nullptr, nullptr);
    utf8.pop_back();
    return utf8;
}

std::string Dotted(DWORD high, DWORD low)
{
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) + "." +
           std::to_string(LOWORD(low));
}

bool HasManifest(const wchar_t* program)
{
    const HMODULE module = ::LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const bool found = module && ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    if (module)
        ::FreeLibrary(module);
    return found;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    DWORD ignored = 0;
    std::vector<std::uint8_t> data(::GetFileVersionInfoSizeW(argv[1], &ignored));
    if (data.empty() || !::GetFileVersionInfoW(argv[1], 0, DWORD(data.size()), data.data()))
        return 1;
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return 1;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    std::printf("%s\n%s\n", Dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str(),
                Dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str());
    for (const wchar_t* key : {L"FileVersion", L"ProductVersion", L"LegalCopyright"}) {
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        const bool found = ::VerQueryValueW(data.data(), path.c_str(), &value, &length);
        std::printf("%s\n", found ? Utf8(static_cast<const wchar_t*>(value)).c_str() : "");
    }
    std::printf("%s\n", HasManifest(argv[1]) ? "manifest" : "no manifest");
    return 0;
}
