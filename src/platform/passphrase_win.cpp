#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <windows.h>

#include "cipher/wipe.h"
#include "platform/files_win.h"
#include "platform/handle_win.h"
#include "platform/interrupts.h"
#include "platform/passphrase.h"

namespace {

TReadSome FromHandle(HANDLE h, const std::string& name)
{
    return [h, name](char* buffer, std::size_t count) -> std::size_t {
        DWORD n = 0;
        if (::ReadFile(h, buffer, static_cast<DWORD>(count), &n, nullptr))
            return n;
        const DWORD error = ::GetLastError();
        if (error == ERROR_BROKEN_PIPE)
            return 0; // the writer of a pipe has gone: its end
        throw EBadRequest(name + ": " + SystemMessage(error));
    };
}

// The console's input mode while echo is off, restored by the control
// handler too: Ctrl+C ends the process with the prompt still open.
HANDLE consoleInput = INVALID_HANDLE_VALUE;
DWORD savedMode = 0;

void RestoreMode(std::intptr_t) { ::SetConsoleMode(consoleInput, savedMode); }

HANDLE OpenConsole(const wchar_t* name)
{
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
}

// The console, as /dev/tty is elsewhere: whatever standard input and output are.
class TConsole final : public ITerminal {
public:
    TConsole() : in_(OpenConsole(L"CONIN$")), out_(OpenConsole(L"CONOUT$"))
    {
        DWORD mode = 0;
        if (!in_.Valid() || !::GetConsoleMode(in_.Get(), &mode))
            throw ENoTerminal("console");
        // Nothing raises from here on, so the destructor restores the mode.
        savedMode = mode;
        consoleInput = in_.Get();
        watch_ = vlm::platform::WatchRestore(RestoreMode, 0);
        ::SetConsoleMode(in_.Get(), (mode & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    }
    ~TConsole() override
    {
        ::SetConsoleMode(in_.Get(), savedMode);
        vlm::platform::UnwatchRestore(watch_);
        consoleInput = INVALID_HANDLE_VALUE;
    }
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;

    void Say(const std::string& text) override
    {
        DWORD written = 0;
        ::WriteFile(out_.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    // What was typed as UTF-8, whatever the console's code page: read as
    // UTF-16, so that the pass phrase is text to be converted like any other.
    std::size_t Read(char* buffer, std::size_t count) override
    {
        while (taken_ == held_) {
            SecureArray<wchar_t, 256> wide;
            DWORD start = 0, got = 0;
            if (highSurrogate_) {
                wide[start++] = highSurrogate_;
                highSurrogate_ = 0;
            }
            if (!::ReadConsoleW(in_.Get(), wide.data() + start, DWORD(wide.size()) - start, &got, nullptr))
                throw EBadRequest(Name() + ": " + SystemMessage(::GetLastError()));
            if (got == 0)
                return 0;
            DWORD units = start + got;
            // A character past U+FFFF may come in two reads.
            if (IS_HIGH_SURROGATE(wide[units - 1]))
                highSurrogate_ = wide[--units];
            const int n = units ? ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(units), utf8_.data(),
                                                        int(utf8_.size()), nullptr, nullptr)
                                : 0;
            taken_ = 0;
            held_ = n > 0 ? std::size_t(n) : 0;
        }
        const std::size_t n = std::min(count, held_ - taken_);
        std::memcpy(buffer, utf8_.data() + taken_, n);
        taken_ += n;
        return n;
    }
    std::string Name() const override { return "console"; }

private:
    // An interrupt at the prompt ends the run, whatever else is under way.
    TInterruptScope interrupts_{TInterruptMode::End};
    TWinHandle in_, out_;
    int watch_ = -1;
    // Up to 3 bytes of UTF-8 for each UTF-16 unit read.
    SecureArray<char, 3 * 256> utf8_;
    std::size_t held_ = 0, taken_ = 0;
    wchar_t highSurrogate_ = 0;
};

} // namespace

std::unique_ptr<ITerminal> OpenTerminal() { return std::make_unique<TConsole>(); }

TSecret ReadPassphraseFile(const std::string& name)
{
    const TWinHandle file{::CreateFileW(WidePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr)};
    if (!file.Valid())
        throw EBadRequest(name + ": " + SystemMessage(::GetLastError()));
    // Only a disk file has no other reader: a pipe or a device is read a
    // byte at a time.
    return ReadFirstLine(FromHandle(file.Get(), name), name, ::GetFileType(file.Get()) == FILE_TYPE_DISK);
}

bool ReadableByOthers(const std::string&) { return false; }

bool DescriptorOpen(const std::string&) { return false; }

TSecret ReadPassphraseDescriptor(const std::string& number)
{
    throw EBadRequest("descriptor " + number + ": Windows passes no pass phrase on descriptors");
}

// The C runtime's copy is overwritten; the system's environment block is
// reached only through SetEnvironmentVariableW, which removes the name.
TSecret TakeFromEnvironment(const std::string& name)
{
    const std::wstring wideName = WideFromUtf8(name, "environment variable " + name);
    wchar_t* value = ::_wgetenv(wideName.c_str());
    if (!value)
        throw EBadRequest("environment variable " + name + " is not set");
    const int units = static_cast<int>(std::wcslen(value));
    TSecret passphrase;
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, value, units, nullptr, 0, nullptr, nullptr);
    passphrase.Resize(n > 0 ? std::size_t(n) : 0);
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, value, units, passphrase.data(), n, nullptr, nullptr);
    SecureZero(value, std::size_t(units) * sizeof(wchar_t));
    ::_wputenv_s(wideName.c_str(), L"");
    ::SetEnvironmentVariableW(wideName.c_str(), nullptr);
    return passphrase;
}
