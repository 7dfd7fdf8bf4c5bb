// The command as a registry key of the user's own classes,
// HKEY_CURRENT_USER\Software\Classes, which Explorer merges into
// HKEY_CLASSES_ROOT: writing there needs no administrator, where writing
// below HKEY_CLASSES_ROOT itself would fail for every ordinary user.
#include "desktop/shellverb.h"

#include <windows.h>

#include <string>

namespace {

// Names and paths come as UTF-8 and go in through the wide API, so that a
// program installed under any folder name is started by its own path. An
// invalid sequence becomes U+FFFD, and the write names the key as given.
std::wstring Wide(const std::string& text)
{
    std::wstring wide(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), int(wide.size()));
    wide.resize(n > 0 ? std::size_t(n) : 0);
    return wide;
}

const std::string UserClasses = "Software\\Classes\\";

} // namespace

struct TVerbRegistry::TKey {
    TKey() = default;
    ~TKey()
    {
        if (handle)
            RegCloseKey(handle);
    }
    TKey(const TKey&) = delete;
    TKey& operator=(const TKey&) = delete;

    HKEY handle = nullptr;
};

TVerbRegistry::TVerbRegistry() = default;

TVerbRegistry::~TVerbRegistry() = default;

bool TVerbRegistry::OpenKey(const std::string& key, bool canCreate)
{
    CloseKey();
    auto opened = std::make_unique<TKey>();
    const std::wstring name = Wide(UserClasses + key);
    const LONG result = canCreate
                            ? RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                              KEY_ALL_ACCESS, nullptr, &opened->handle, nullptr)
                            : RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, KEY_ALL_ACCESS, &opened->handle);
    if (result != ERROR_SUCCESS)
        return false;
    key_ = std::move(opened);
    return true;
}

void TVerbRegistry::WriteCommand(const std::string& name, const std::string& program)
{
    // Windows paths cannot contain a double quote, so quoting them is enough.
    const std::wstring data = Wide("\"" + program + "\" \"%1\"");
    const std::wstring value = Wide(name);
    if (!key_ || RegSetValueExW(key_->handle, name.empty() ? nullptr : value.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(data.c_str()),
                                DWORD((data.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        FailWrite(name);
}

void TVerbRegistry::CloseKey() { key_.reset(); }
