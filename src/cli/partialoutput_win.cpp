#include "cli/partialoutput.h"

#include <mutex>

#include <windows.h>

namespace {

// The console control handler runs on a thread of its own while the run
// goes on, so what it removes is guarded by a lock.
std::mutex lock;
HANDLE watchedHandle = INVALID_HANDLE_VALUE;
std::wstring watchedName;
bool armed = false;

// Through a copy of the file's own handle, so that it is the file that was
// written that goes; once the run has closed that handle (on its way to
// the move), by name.
bool RemoveWatched()
{
    HANDLE copy = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), watchedHandle, ::GetCurrentProcess(), &copy, 0, FALSE,
                          DUPLICATE_SAME_ACCESS)) {
        const bool removed = DeleteWhenClosed(copy);
        ::CloseHandle(copy);
        return removed;
    }
    return ::DeleteFileW(watchedName.c_str()) != 0;
}

BOOL WINAPI RemoveOnInterrupt(DWORD)
{
    {
        const std::lock_guard guard(lock);
        if (armed)
            RemoveWatched();
        armed = false;
    }
    // Ended here, with the status Linux gives for SIGINT, rather than by the
    // system's handler, whose status is not the same everywhere (Wine's is 0,
    // a success). Nothing more is run: the file is gone, the handles close.
    ::TerminateProcess(::GetCurrentProcess(), 130);
    return TRUE;
}

} // namespace

TPartialOutput::TPartialOutput() { installed_ = ::SetConsoleCtrlHandler(RemoveOnInterrupt, TRUE) != 0; }

TPartialOutput::~TPartialOutput()
{
    Remove();
    if (installed_)
        ::SetConsoleCtrlHandler(RemoveOnInterrupt, FALSE);
}

void TPartialOutput::Watch(const TCliFile* file)
{
    if (!file || file->TemporaryName().empty())
        return;
    const std::lock_guard guard(lock);
    watchedHandle = file->Handle();
    watchedName = file->TemporaryName();
    armed = true;
}

void TPartialOutput::Keep()
{
    const std::lock_guard guard(lock);
    armed = false;
}

bool TPartialOutput::Remove()
{
    const std::lock_guard guard(lock);
    const bool removed = armed && RemoveWatched();
    armed = false;
    return removed;
}
