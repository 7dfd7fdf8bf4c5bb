// Win32 handles closed on every path, and what tells their files apart
// (Windows builds only).
#pragma once

#include <windows.h>

// Owns `h` from construction: `Close` (CloseHandle, FindClose) runs on it
// once, when this is destroyed or reset, unless it was released.
template <BOOL(WINAPI* Close)(HANDLE)>
class TOwnedHandle final {
public:
    explicit TOwnedHandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~TOwnedHandle() { Reset(); }
    TOwnedHandle(const TOwnedHandle&) = delete;
    TOwnedHandle& operator=(const TOwnedHandle&) = delete;

    HANDLE Get() const { return h_; }
    // Some calls give null for a failure, others INVALID_HANDLE_VALUE.
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE Release()
    {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }
    void Reset()
    {
        if (Valid())
            Close(Release());
    }

private:
    HANDLE h_;
};

using TWinHandle = TOwnedHandle<::CloseHandle>;
using TFindHandle = TOwnedHandle<::FindClose>;

// The file's index on its volume: with the volume serial number, what tells
// one file from another, whatever its name.
inline unsigned long long FileIndexOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}
