#include "platform/walk.h"

#include <windows.h>

#include "platform/files_win.h"
#include "platform/handle_win.h"

namespace {

[[noreturn]] void RaiseLastError() { throw ENameError(SystemMessage(::GetLastError())); }

// The first entry `pattern` matches, into `data`.
TFindHandle FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& data)
{
    return TFindHandle(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
}

TFileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) { return {info.dwVolumeSerialNumber, FileIndexOf(info)}; }

} // namespace

std::vector<std::string> DirectoryNames(const std::string& dir)
{
    // A full path by now, with '\\' its only separator ("C:" has become the
    // folder it stood for).
    std::wstring pattern = WidePath(dir);
    if (pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    const TFindHandle find = FindFirst(pattern, data);
    std::vector<std::string> names;
    if (!find.Valid()) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND)
            return names; // the root of an empty volume has no "." or ".."
        RaiseLastError();
    }
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(Utf8FromWide(name));
    } while (::FindNextFileW(find.Get(), &data));
    if (::GetLastError() != ERROR_NO_MORE_FILES)
        RaiseLastError();
    return names;
}

TNameInfo LookAt(const std::string& name, bool follow)
{
    const std::wstring path = WidePath(name);
    using TKind = TNameInfo::TKind;
    TNameInfo info;
    if (!follow) {
        // The directory entry itself, as the folder lists it.
        WIN32_FIND_DATAW data{};
        if (!FindFirst(path, data).Valid())
            RaiseLastError();
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            info.kind = TKind::Link;
            return info;
        }
    }
    // Attribute access is not refused by another opener's sharing mode, and
    // backup semantics opens folders too.
    const TWinHandle h{::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr)};
    if (!h.Valid())
        RaiseLastError();
    if (::GetFileType(h.Get()) != FILE_TYPE_DISK)
        return info;
    BY_HANDLE_FILE_INFORMATION data{};
    if (!::GetFileInformationByHandle(h.Get(), &data))
        RaiseLastError();
    info.kind = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT ? TKind::Link
                : data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY   ? TKind::Directory
                                                                     : TKind::Regular;
    info.id = IdOf(data);
    info.size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return info;
}

void RemoveInput(const std::string& name, const TFileId& input, const TFileState& state)
{
    // Shared with nobody, so that nothing else opens it between the check
    // and the removal, and the name itself rather than what a link or
    // junction leads to.
    const TWinHandle h{::CreateFileW(WidePath(name).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (!h.Valid())
        RaiseLastError();
    BY_HANDLE_FILE_INFORMATION data{};
    if (!::GetFileInformationByHandle(h.Get(), &data))
        RaiseLastError();
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        throw ENameError("it is a symbolic link");
    if (IdOf(data) != input)
        throw ENameError("the name now leads to another file");
    // Nothing could write to it while it was read, shared with nobody; this
    // is for what happened between then and now.
    TFileState now;
    try {
        now = StateOfHandle(h.Get(), name);
    } catch (const EFileError& e) {
        throw ENameError(e.what());
    }
    if (now != state)
        throw ENameError("it changed after it was read");
    if (!DeleteWhenClosed(h.Get()))
        RaiseLastError();
}
