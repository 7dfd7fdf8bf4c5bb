// Prints what assistive technology reads from the controls of the windows
// titled TITLE through oleacc: one line per child window, in each window's
// order, the name of its client object, a tab and its value (a box's text);
// each empty where it has none.
// Usage: accessible_names.exe TITLE; exit 1 when no window has that title.
#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(BSTR text)
{
    const int length = int(::SysStringLen(text));
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(std::max(n, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

// get_accName or get_accValue of the object itself.
template <class Get>
std::string Read(IAccessible& object, Get get)
{
    VARIANT self;
    ::VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    const std::string read = (object.*get)(self, &text) == S_OK && text ? Utf8(text) : std::string();
    ::SysFreeString(text);
    return read;
}

std::string Describe(HWND window)
{
    IAccessible* object = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(window, DWORD(OBJID_CLIENT), IID_IAccessible,
                                            reinterpret_cast<void**>(&object))))
        return "(no accessible object)";
    const std::string line =
        Read(*object, &IAccessible::get_accName) + "\t" + Read(*object, &IAccessible::get_accValue);
    object->Release();
    return line;
}

BOOL CALLBACK Collect(HWND window, LPARAM children)
{
    reinterpret_cast<std::vector<HWND>*>(children)->push_back(window);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    std::vector<HWND> windows, titled;
    ::EnumWindows(Collect, LPARAM(&windows));
    for (HWND window : windows) {
        wchar_t title[256] = {};
        ::GetWindowTextW(window, title, int(std::size(title)));
        if (std::wstring(title) == argv[1])
            titled.push_back(window);
    }
    if (titled.empty())
        return 1;
    ::CoInitialize(nullptr);
    for (HWND window : titled) {
        std::vector<HWND> children;
        ::EnumChildWindows(window, Collect, LPARAM(&children));
        for (HWND child : children)
            std::printf("%s\n", Describe(child).c_str());
    }
    ::CoUninitialize();
    return 0;
}
