// The command as the registry key below HKEY_CLASSES_ROOT that Explorer reads.
#include "app/shellverb.h"

#include <windows.h>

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
    const LONG result = canCreate ? RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                    KEY_ALL_ACCESS, nullptr, &opened->handle, nullptr)
                                  : RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_ALL_ACCESS, &opened->handle);
    if (result != ERROR_SUCCESS)
        return false;
    key_ = std::move(opened);
    return true;
}

void TVerbRegistry::WriteCommand(const std::string& name, const std::string& program)
{
    // Windows paths cannot contain a double quote, so quoting them is enough.
    const std::string data = "\"" + program + "\" \"%1\"";
    if (!key_ || RegSetValueExA(key_->handle, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(data.c_str()), DWORD(data.size() + 1)) != ERROR_SUCCESS)
        FailWrite(name);
}

void TVerbRegistry::CloseKey() { key_.reset(); }
