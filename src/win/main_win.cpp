// The desktop program on Windows: start-up, then the message loop until the
// main window closes.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "desktop/exceptions.h"
#include "win/aboutform_win.h"
#include "win/mainwindow_win.h"
#include "win/messages_win.h"
#include "win/passform_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // The file dialogs and the shell's drag and drop want COM on this thread.
    ::OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The command line as the system parses it: quotes removed, the
    // program's name first.
    int count = 0;
    wchar_t** parsed = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    const std::vector<std::wstring> arguments(parsed + std::min(count, 1), parsed + count);
    ::LocalFree(parsed);
    int code = 1;
    desktop::HandleExceptions(ShowException, [&code, &arguments] {
        TMessageBoxes messages;
        TVellumorForm VellumorForm(arguments);
        TpassForm passForm(VellumorForm.Handle(), messages);
        TAboutForm AboutForm(VellumorForm.Handle());
        VellumorForm.UseDialogs(passForm, AboutForm);
        VellumorForm.Show();
        code = RunMessageLoop();
    });
    ::OleUninitialize();
    return code;
}
