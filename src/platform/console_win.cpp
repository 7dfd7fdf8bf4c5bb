/*
 * Copies a standard handle into a TWinFile, and tells a console by GetConsoleMode succeeding, for
 * a name on a handle opened just for that.
 */
#include "platform/console.h"

#include "platform/files_win.h"
#include "platform/handle_win.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

DWORD StandardHandle(TStandardStream stream)
{
    return stream == TStandardStream::Input    ? STD_INPUT_HANDLE
           : stream == TStandardStream::Output ? STD_OUTPUT_HANDLE
                                               : STD_ERROR_HANDLE;
}

} // namespace

std::unique_ptr<IOutputFile> AdoptStandard(TStandardStream stream)
{
    // The C runtime's stream too, should anything else go through it.
    std::FILE* c = stream == TStandardStream::Input ? stdin : stdout;
    // Before the mode changes, so that text already buffered for stdout goes out translated as
    // before and ahead of the copy's bytes.
    std::fflush(c);
    ::_setmode(::_fileno(c), _O_BINARY);
    return TWinFile::Adopt(::GetStdHandle(StandardHandle(stream)),
                           stream == TStandardStream::Input ? "standard input" : "standard output");
}

bool IsTerminal(const std::string& name)
{
    std::wstring path;
    try {
        path = WideFromUtf8(name, name);
    } catch (const EFileError&) {
        // Not valid UTF-8: answered as no terminal, not raised.
        return false;
    }
    const TWinHandle h{::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr)};
    DWORD mode = 0;
    // NUL is a character device too, but has no console mode.
    return h.Valid() && ::GetFileType(h.Get()) == FILE_TYPE_CHAR && ::GetConsoleMode(h.Get(), &mode) != 0;
}

bool IsTerminal(TStandardStream stream)
{
    DWORD mode = 0;
    // Fails for a stream redirected to a file or a pipe, hence false.
    return ::GetConsoleMode(::GetStdHandle(StandardHandle(stream)), &mode) != 0;
}
