#include "platform/interrupts_slots.h"

#include <atomic>
#include <mutex>

#include <windows.h>

#include "platform/files_win.h"

namespace {

using vlm::platform::TTemporary;

std::atomic<int> currentMode{-1}; // no scope
std::atomic<bool> noted{false};
// Set once the stopped work has cleaned up, for the close events below.
std::atomic<bool> stopped{false};

// The control handler runs on a thread of its own while the work goes on;
// it waits for any thread between creating a temporary file and watching it.
std::mutex creating;

// Through a copy of the file's own handle, so that it is the file that was
// written that goes; once its owner has closed that handle, by name.
void Remove(const TTemporary& t)
{
    HANDLE copy = nullptr;
    const auto handle = reinterpret_cast<HANDLE>(t.directory);
    if (handle && ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS)) {
        DeleteWhenClosed(copy);
        ::CloseHandle(copy);
        return;
    }
    ::DeleteFileW(static_cast<const wchar_t*>(t.name));
}

[[noreturn]] void End()
{
    {
        const std::lock_guard held(creating);
        vlm::platform::CleanUpWatched(Remove);
    }
    // Ended here, with the status Linux gives for SIGINT, rather than by the
    // system's handler, whose status is not the same everywhere (Wine's is
    // 0, a success). Nothing more is run: the files are gone, handles close.
    ::TerminateProcess(::GetCurrentProcess(), 130);
    for (;;)
        ::Sleep(INFINITE);
}

BOOL WINAPI OnControl(DWORD event)
{
    if (currentMode.load() != int(TInterruptMode::Stop) || noted.exchange(true))
        End();
    // After a close, log-off or shut-down event the system ends the process
    // as soon as this returns, so then it waits until the work has cleaned up.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        stopped.wait(false);
    return TRUE;
}

} // namespace

struct TInterruptScope::TSaved {
    int mode;
    bool installed;
};

TInterruptScope::TInterruptScope(TInterruptMode mode) : saved_(std::make_unique<TSaved>())
{
    saved_->mode = currentMode.exchange(int(mode));
    saved_->installed = ::SetConsoleCtrlHandler(OnControl, TRUE) != 0;
}

TInterruptScope::~TInterruptScope()
{
    if (saved_->installed)
        ::SetConsoleCtrlHandler(OnControl, FALSE);
    currentMode.store(saved_->mode);
}

struct TInterruptsHeld::TSaved {
    std::unique_lock<std::mutex> held{creating};
};

TInterruptsHeld::TInterruptsHeld() : saved_(std::make_unique<TSaved>()) {}

TInterruptsHeld::~TInterruptsHeld() = default;

void FinishWithoutInterrupts()
{
    int end = int(TInterruptMode::End);
    currentMode.compare_exchange_strong(end, int(TInterruptMode::Stop));
}

bool InterruptRequested() { return noted.load(); }

int EndIfInterrupted()
{
    if (!noted.load())
        return 0;
    stopped = true;
    stopped.notify_all();
    return 130; // as for SIGINT on Linux
}
