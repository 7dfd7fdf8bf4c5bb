#include "win/messages_win.h"

#include <windows.h>

#include "desktop/design.h"
#include "win/window_win.h"

namespace {

// Lines break at a bare carriage return in the job's texts; the box wants
// CR LF for each.
std::wstring Shown(const std::string& text)
{
    std::wstring shown;
    for (const wchar_t c : Wide(text)) {
        if (c == L'\n' && !shown.empty() && shown.back() == L'\n')
            continue; // the LF of a CR LF, already given
        shown += c == L'\r' || c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    }
    return shown;
}

int Show(const std::wstring& text, const char* title, UINT kind)
{
    // Modal to whichever of our windows is active; none before the first shows.
    return ::MessageBoxW(::GetActiveWindow(), text.c_str(), Wide(title).c_str(), kind | MB_SETFOREGROUND);
}

} // namespace

void TMessageBoxes::ShowMessage(TMessageKind kind, const std::string& text, const std::string& detail)
{
    std::wstring shown = Shown(text);
    if (!detail.empty())
        shown += L"\r\n\r\n" + Shown(detail);
    switch (kind) {
    case TMessageKind::Warning: Show(shown, design::WarningTitle, MB_OK | MB_ICONWARNING); break;
    case TMessageKind::Information: Show(shown, design::InformationTitle, MB_OK | MB_ICONINFORMATION); break;
    case TMessageKind::Error: Show(shown, design::ErrorTitle, MB_OK | MB_ICONERROR); break;
    }
}

bool TMessageBoxes::Ask(const std::string& text, TQuestionKind kind)
{
    const bool warning = kind == TQuestionKind::Warning;
    return Show(Shown(text), warning ? design::WarningTitle : design::QuestionTitle,
                MB_YESNO | (warning ? MB_ICONWARNING : MB_ICONQUESTION) | MB_DEFBUTTON2) == IDYES;
}

void ShowException(const std::string& message) { Show(Shown(message), design::ApplicationTitle, MB_OK | MB_ICONERROR); }
