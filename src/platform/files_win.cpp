#include "platform/files_win.h"

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include <windows.h>

#include "platform/handle_win.h"
#include "platform/interrupts.h"

namespace {

[[noreturn]] void Raise(const std::string& name, const std::string& reason) { throw EFileError(name + ": " + reason); }

[[noreturn]] void RaiseError(const std::string& name, DWORD error)
{
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        Raise(name, "in use by another program");
    Raise(name, SystemMessage(error));
}

bool NotThere(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// What a name designates, without reading or writing it: attribute-only
// access is not refused by another opener's sharing mode, so this sees the
// input too, which is held shared with nobody.
struct TProbe {
    bool exists = false;
    bool disk = false;
    bool pipe = false;
    bool folder = false;
    bool readOnly = false;
    DWORD volume = 0;
    unsigned long long index = 0;
    std::wstring final; // a disk file's own full name, links followed; empty where unknown
};

// What a call that fills a wide buffer gives: it returns the length when
// the text fits, the size it needs (the terminating null included) when
// not, and 0 on a failure, for which the result is empty and `error` the
// reason.
template <class Fill>
std::wstring FilledText(Fill fill, DWORD& error)
{
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = fill(text.data(), static_cast<DWORD>(text.size()));
        if (n == 0) {
            error = ::GetLastError();
            return {};
        }
        const bool fits = n < text.size();
        text.resize(n);
        if (fits)
            return text;
    }
}

// A handle's file by its full name, past every link on the way, or empty
// when the file system cannot tell (some network file systems).
std::wstring FinalPath(HANDLE h)
{
    DWORD error = 0;
    return FilledText(
        [h](wchar_t* buffer, DWORD size) {
            return ::GetFinalPathNameByHandleW(h, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        },
        error);
}

TProbe Probe(const std::wstring& path, const std::string& name)
{
    TProbe probe;
    TWinHandle h{::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (!h.Valid()) {
        const DWORD error = ::GetLastError();
        if (NotThere(error))
            return probe;
        RaiseError(name, error);
    }
    probe.exists = true;
    const DWORD type = ::GetFileType(h.Get());
    probe.disk = type == FILE_TYPE_DISK;
    probe.pipe = type == FILE_TYPE_PIPE;
    BY_HANDLE_FILE_INFORMATION info{};
    if (probe.disk) {
        if (!::GetFileInformationByHandle(h.Get(), &info))
            RaiseError(name, ::GetLastError());
        probe.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        probe.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        probe.volume = info.dwVolumeSerialNumber;
        probe.index = FileIndexOf(info);
        probe.final = FinalPath(h.Get());
    }
    return probe;
}

// A file whose read-only attribute is set is one its owner asked to keep:
// Windows refuses to move another over it, which would fail only once the
// whole run is done, and Wine would replace it, attribute and all.
void RefuseReadOnly(const TProbe& probe, const std::string& name)
{
    if (probe.readOnly)
        Raise(name, "is read-only");
}

// The device a name stands for whatever its folder and extension (AUX,
// c:\x\aux.vlm), or "": CON, PRN, AUX, NUL, COM0-9 and LPT0-9 (the
// superscript digits too), CONIN$ and CONOUT$, in any case, trailing spaces
// ignored as Windows ignores them.
std::string ReservedDevice(const std::string& base)
{
    std::string stem = base.substr(0, base.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    std::ranges::transform(stem, stem.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (stem == device)
            return stem;
    const std::string digit = stem.size() > 3 ? stem.substr(3) : "";
    const bool numbered = (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
                          digit == "\xC2\xB2" || digit == "\xC2\xB3";
    return numbered && (stem.starts_with("COM") || stem.starts_with("LPT")) ? stem : "";
}

// What an output name designates (see Probe), refused unless it is a disk
// file, or nothing yet, or NUL named as it is. A pipe, a console or a port
// takes what is written where it cannot be taken back, and a device name
// with an extension (AUX.vlm) is a file the user meant, which Windows would
// make the device: such names are refused before anything opens them.
TProbe ProbeOutput(const std::wstring& path, const std::string& name)
{
    const std::string base = name.substr(name.find_last_of("\\/:") + 1);
    const std::string device = ReservedDevice(base);
    const char* const only = ", not a file; an output goes only to a file or NUL";
    const bool nul = device == "NUL" && base.find('.') == std::string::npos;
    if (!device.empty() && !nul)
        throw ENotAFile(name + ": is the device " + device + " (a name Windows keeps for devices)" + only, false);
    const TProbe probe = Probe(path, name);
    if (probe.exists && !probe.disk && !nul)
        throw ENotAFile(name + ": is " + (probe.pipe ? "a pipe" : "a device") + only, probe.pipe);
    return probe;
}

// The name as the wide API takes it past MAX_PATH: a full path under the
// prefix \\?\ (\\?\UNC\ for a share). The system parses such a name no
// further, so it is made full first, which also resolves "." and "..". A
// device (NUL, CON, \\.\...) and a name already so prefixed go as they are.
std::wstring Extended(const std::wstring& path, const std::string& name)
{
    for (const wchar_t* prefix : {L"\\\\?\\", L"\\??\\", L"\\\\.\\"})
        if (path.rfind(prefix, 0) == 0)
            return path;
    DWORD error = 0;
    const std::wstring full = FilledText(
        [&path](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr); },
        error);
    if (full.empty())
        RaiseError(name, error);
    if (full.rfind(L"\\\\.\\", 0) == 0)
        return path; // a device
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The target of a symbolic link, as its reparse point holds it (the layout
// the file system documents for IO_REPARSE_TAG_SYMLINK).
struct TSymlinkData {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset, substituteLength;
    WORD printOffset, printLength;
    ULONG flags;
    wchar_t names[1];
};

// Where `path` leads when it is a symbolic link, read from the link itself
// (so also when it leads nowhere): a full extended name; empty when `path`
// is not a symbolic link.
std::wstring LinkTarget(const std::wstring& path, const std::string& name)
{
    TWinHandle h{::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    if (!h.Valid())
        return {};
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(h.Get(), FileAttributeTagInfo, &tag, sizeof tag) ||
        !(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || tag.ReparseTag != IO_REPARSE_TAG_SYMLINK)
        return {};
    std::vector<std::uint8_t> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!::DeviceIoControl(h.Get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                           static_cast<DWORD>(buffer.size()), &got, nullptr))
        RaiseError(name, ::GetLastError());
    const auto* data = reinterpret_cast<const TSymlinkData*>(buffer.data());
    const std::size_t start = offsetof(TSymlinkData, names) + data->substituteOffset;
    if (got < offsetof(TSymlinkData, names) || start + data->substituteLength > got)
        RaiseError(name, ERROR_INVALID_REPARSE_DATA);
    std::wstring target(reinterpret_cast<const wchar_t*>(buffer.data() + start),
                        data->substituteLength / sizeof(wchar_t));
    if (data->flags & SYMLINK_FLAG_RELATIVE) {
        // Beside the link; its folder as a plain name, so that Extended
        // resolves the ".." a relative target may hold.
        std::wstring folder = path.substr(0, path.find_last_of(L'\\') + 1);
        if (folder.rfind(L"\\\\?\\UNC\\", 0) == 0)
            folder = L"\\\\" + folder.substr(8);
        else if (folder.rfind(L"\\\\?\\", 0) == 0)
            folder = folder.substr(4);
        return Extended(folder + target, name);
    }
    // An absolute target is an NT name: \??\C:\... is \\?\C:\... to the wide API.
    if (target.rfind(L"\\??\\", 0) == 0)
        target[1] = L'\\';
    return target;
}

// Six characters that nobody can guess ahead.
std::wstring RandomSuffix()
{
    static const wchar_t Letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::wstring suffix;
    for (int i = 0; i < 6; ++i)
        suffix += Letters[device() % (sizeof Letters / sizeof Letters[0] - 1)];
    return suffix;
}

} // namespace

std::string SystemMessage(unsigned long error)
{
    wchar_t* text = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n ? std::wstring(text, n) : std::wstring();
    if (text)
        ::LocalFree(text);
    // One line like the other reasons: no line break, no closing full stop.
    while (!message.empty() &&
           (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    if (message.empty())
        return "system error " + std::to_string(error);
    return Utf8FromWide(message);
}

bool DeleteWhenClosed(void* handle) noexcept
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

std::wstring WideFromUtf8(const std::string& text, const std::string& what)
{
    if (text.empty())
        return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        throw EFileError(what + ": not valid UTF-8");
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string Utf8FromWide(const std::wstring& text)
{
    if (text.empty())
        return {};
    // An unpaired surrogate (possible in a Windows name) becomes U+FFFD.
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr, nullptr);
    return narrow;
}

std::unique_ptr<TWinFile> TWinFile::Wrap(void* handle, const std::string& name, bool adopted)
{
    if (handle == INVALID_HANDLE_VALUE)
        RaiseError(name, ::GetLastError());
    std::unique_ptr<TWinFile> file;
    try {
        file.reset(new TWinFile(handle, name));
    } catch (...) {
        ::CloseHandle(handle);
        throw;
    }
    file->adopted_ = adopted;
    file->Identify();
    return file;
}

void TWinFile::Identify()
{
    disk_ = ::GetFileType(handle_) == FILE_TYPE_DISK;
    if (!disk_)
        return;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle_, &info)) {
        // An inherited handle may lack the right to read attributes (Wine's
        // standard handles over a file do): then it is a stream like a pipe.
        if (adopted_) {
            disk_ = false;
            return;
        }
        Fail(::GetLastError());
    }
    volume_ = info.dwVolumeSerialNumber;
    index_ = FileIndexOf(info);
    opened_ = StateOfHandle(handle_, name_);
}

std::optional<TFileState> TWinFile::State() const
{
    if (!disk_)
        return std::nullopt;
    return opened_;
}

TFileState StateOfHandle(void* handle, const std::string& name)
{
    FILE_BASIC_INFO basic{};
    LARGE_INTEGER size{};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) || !::GetFileSizeEx(handle, &size))
        RaiseError(name, ::GetLastError());
    return {std::uint64_t(size.QuadPart), basic.LastWriteTime.QuadPart, basic.ChangeTime.QuadPart};
}

std::unique_ptr<TWinFile> TWinFile::OpenRead(const std::string& name)
{
    const std::wstring path = WidePath(name);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        Raise(name, "is a folder");
    auto file = Wrap(
        ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr), name);
    if (!file->disk_)
        Raise(name, "not a regular file");
    return file;
}

std::unique_ptr<TWinFile> TWinFile::Create(const std::string& name, const IFileStream& input, bool replaceExisting)
{
    const auto* in = dynamic_cast<const TWinFile*>(&input);
    const bool inputDisk = in && in->disk_;
    const std::wstring path = WidePath(name);

    const TProbe target = ProbeOutput(path, name);
    if (target.exists && !replaceExisting)
        RaiseError(name, ERROR_FILE_EXISTS);
    if (target.folder)
        Raise(name, "is a folder");
    if (target.exists && !target.disk) {
        // NUL: written directly.
        auto file = Wrap(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr),
                         name);
        if (file->disk_)
            Raise(name, "changed while it was opened");
        return file;
    }
    if (target.exists && inputDisk && target.volume == in->volume_ && target.index == in->index_)
        Raise(name, "is the input file");
    RefuseReadOnly(target, name);

    // A symbolic link of that name stays: the file it leads to is the one
    // replaced, or made where it leads when there is none yet.
    std::wstring full = path;
    if (target.exists) {
        if (!target.final.empty())
            full = target.final;
    } else {
        for (int hops = 0;; ++hops) {
            std::wstring next = LinkTarget(full, name);
            if (next.empty())
                break;
            if (!replaceExisting)
                RaiseError(name, ERROR_FILE_EXISTS); // a link of that name is something there
            if (hops == 40)
                RaiseError(name, ERROR_CANT_RESOLVE_FILENAME);
            full = std::move(next);
        }
    }
    const auto slash = full.find_last_of(L'\\');
    const std::wstring base = slash == std::wstring::npos ? full : full.substr(slash + 1);
    if (base.empty() || base == L"." || base == L"..")
        Raise(name, "is a folder");

    std::unique_ptr<TWinFile> file(new TWinFile(INVALID_HANDLE_VALUE, name));
    file->replaceExisting_ = replaceExisting;
    file->targetName_ = full;
    file->inputDisk_ = inputDisk;
    if (inputDisk) {
        file->inputVolume_ = in->volume_;
        file->inputIndex_ = in->index_;
    }
    // The file of that name now is held until Commit, shared for reading
    // only, so nobody writes it meanwhile.
    if (target.exists) {
        file->lockHandle_ = ::CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        if (file->lockHandle_ == INVALID_HANDLE_VALUE) {
            file->lockHandle_ = nullptr;
            RaiseError(name, ::GetLastError());
        }
    }

    // ".NAME.vellumor-XXXXXX", NAME shortened so that it fits in one
    // component of 255 characters, and not between the halves of a pair.
    std::wstring shown = base.substr(0, std::min<std::size_t>(base.size(), 255 - 17));
    if (shown.size() < base.size() && !shown.empty() && IS_HIGH_SURROGATE(shown.back()))
        shown.pop_back();
    const std::wstring directory = full.substr(0, slash + 1);
    const TInterruptsHeld held;
    for (int attempt = 0;; ++attempt) {
        const std::wstring candidate = directory + L"." + shown + L".vellumor-" + RandomSuffix();
        HANDLE h = ::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            file->handle_ = h;
            file->tempName_ = candidate; // from here Discard removes it
            file->Identify();
            file->Watch();
            break;
        }
        const DWORD error = ::GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100)
            RaiseError(name, error);
    }
    return file;
}

std::unique_ptr<TWinFile> TWinFile::Adopt(void* handle, const std::string& name)
{
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        RaiseError(name, ::GetLastError());
    return Wrap(copy, name, true);
}

TWinFile::~TWinFile()
{
    Discard();
    if (handle_ != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle_);
    if (lockHandle_)
        ::CloseHandle(lockHandle_);
}

void TWinFile::Fail(unsigned long error) const { RaiseError(name_, error); }

std::optional<TFileId> TWinFile::Id() const
{
    if (!disk_)
        return std::nullopt;
    return TFileId{volume_, index_};
}

const std::wstring& TWinFile::TemporaryName() const
{
    static const std::wstring none;
    return HasTemporary() ? tempName_ : none;
}

void TWinFile::Watch()
{
    const HANDLE h = handle_ == INVALID_HANDLE_VALUE ? nullptr : handle_;
    watch_ = vlm::platform::WatchTemporary(
        {reinterpret_cast<std::intptr_t>(h), tempName_.c_str(), volume_, static_cast<std::uint64_t>(index_)});
}

void TWinFile::Unwatch() noexcept
{
    vlm::platform::UnwatchTemporary(watch_);
    watch_ = -1;
}

std::uint32_t TWinFile::ReadOnce(std::uint8_t* buffer, std::uint32_t count)
{
    DWORD n = 0;
    if (!::ReadFile(handle_, buffer, count, &n, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
            return 0;
        Fail(error);
    }
    return n;
}

void TWinFile::WriteAll(const std::uint8_t* buffer, std::uint32_t count)
{
    std::uint32_t done = 0;
    while (done < count) {
        DWORD n = 0;
        if (!::WriteFile(handle_, buffer + done, count - done, &n, nullptr))
            Fail(::GetLastError());
        if (n == 0)
            Fail(ERROR_WRITE_FAULT); // no progress: stop rather than spin
        done += n;
    }
}

void TWinFile::SeekBack(std::uint32_t count)
{
    LARGE_INTEGER move{};
    move.QuadPart = -static_cast<LONGLONG>(count);
    if (!::SetFilePointerEx(handle_, move, nullptr, FILE_CURRENT))
        Fail(::GetLastError());
}

std::uint64_t TWinFile::Size()
{
    Flush();
    if (!disk_)
        return 0;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_, &size))
        Fail(::GetLastError());
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<std::uint64_t> TWinFile::Length()
{
    if (adopted_ || !disk_)
        return std::nullopt;
    return Size();
}

void TWinFile::Close()
{
    if (handle_ == INVALID_HANDLE_VALUE)
        return;
    Flush();
    ReleaseBuffer();
    HANDLE h = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    // The clean-up must not use the handle once it is closed (its value may
    // be another's by then): from here it goes by name.
    const bool watched = watch_ >= 0;
    if (watched)
        Unwatch();
    const BOOL closed = ::CloseHandle(h);
    if (watched && HasTemporary())
        Watch();
    if (!closed)
        Fail(::GetLastError());
}

void TWinFile::Commit()
{
    if (!HasTemporary()) {
        Close();
        return;
    }
    if (handle_ == INVALID_HANDLE_VALUE)
        Fail(ERROR_INVALID_HANDLE); // closed before it was committed: nothing to vouch for
    Flush();
    if (!::FlushFileBuffers(handle_))
        Fail(::GetLastError());
    Close();
    // The name may designate the input by now (a hard link put in its place).
    const TProbe now = Probe(targetName_, name_);
    if (now.exists && inputDisk_ && now.disk && now.volume == inputVolume_ && now.index == inputIndex_)
        Raise(name_, "is the input file");
    // Held until here; the move needs the old file free.
    if (lockHandle_) {
        ::CloseHandle(lockHandle_);
        lockHandle_ = nullptr;
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting_ ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!::MoveFileExW(tempName_.c_str(), targetName_.c_str(), flags))
        Fail(::GetLastError());
    committed_ = true;
    Unwatch();
    // In place and written through: an interrupt now lets the run succeed.
    FinishWithoutInterrupts();
}

bool TWinFile::Discard() noexcept
{
    if (!HasTemporary())
        return false;
    Unwatch();
    bool removed = false;
    if (handle_ != INVALID_HANDLE_VALUE) {
        removed = DeleteWhenClosed(handle_);
        ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    } else {
        // Closed by a failed Commit: only the file this run created, not
        // another put under its name.
        TWinHandle h{
            ::CreateFileW(tempName_.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
        BY_HANDLE_FILE_INFORMATION info{};
        removed = h.Valid() && ::GetFileInformationByHandle(h.Get(), &info) && info.dwVolumeSerialNumber == volume_ &&
                  FileIndexOf(info) == index_ && DeleteWhenClosed(h.Get());
    }
    tempName_.clear();
    return removed;
}

void TWinFileSystem::CheckOutput(const std::string& name, const IFileStream& input)
{
    const TProbe probe = ProbeOutput(WidePath(name), name);
    if (probe.exists) {
        if (probe.folder)
            Raise(name, "is a folder");
        if (probe.disk && input.Id() == TFileId{probe.volume, probe.index})
            Raise(name, "is the input file");
        RefuseReadOnly(probe, name);
        return;
    }
    const auto slash = name.find_last_of("\\/:");
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + (name[slash] == ':'));
    const DWORD attributes = ::GetFileAttributesW(WidePath(folder.empty() ? "\\" : folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        Raise(name, "the folder " + folder + " does not exist");
}

std::unique_ptr<IFileStream> TWinFileSystem::OpenRead(const std::string& name) { return TWinFile::OpenRead(name); }

std::unique_ptr<IOutputFile> TWinFileSystem::Create(const std::string& name, const IFileStream& input)
{
    return TWinFile::Create(name, input, replaceExisting_);
}

bool TWinFileSystem::Exists(const std::string& name, bool followLinks)
{
    if (!followLinks)
        return ::GetFileAttributesW(WidePath(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    return Probe(WidePath(name), name).exists;
}

// Handles are limited only by the memory they take.
std::size_t OpenFilesLimit() { return SIZE_MAX; }

std::unique_ptr<IFileSystem> CreateFileSystem(bool replaceExisting)
{
    return std::make_unique<TWinFileSystem>(replaceExisting);
}

std::wstring WidePath(const std::string& name) { return Extended(WideFromUtf8(name, name), name); }
