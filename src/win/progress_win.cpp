/*
 * Shows how far a long run has come and lets the user cancel it, all on the thread that does the
 * work. The job calls Progress again and again; the first call disables the owner, and later ones
 * open the window once the run has lasted long enough. Progress also pumps messages, which is how
 * a press of Cancel gets through, and its result tells the job whether to go on. Ended, also
 * called by the destructor, undoes all this.
 */
#include "win/progress_win.h"

#include <commctrl.h>

#include "job/progress.h"

namespace {

// How often the windows get their messages during a pass.
constexpr unsigned long long EventsEveryMs = 100;
constexpr design::TSize Client{360, 96};
// Text and bar run from 12 to 348 in a client width of 360, so the margins match; the button ends
// at 348 too (264 + 84).
constexpr design::TRect Text{12, 10, 336, 18};
constexpr design::TRect Bar{12, 34, 336, 18};
constexpr design::TRect CancelButton{264, 62, 84, 24};

} // namespace

class TProgressWindow final : public TWindow {
public:
    TProgressWindow(HWND owner, const std::wstring& title)
    {
        Create(L"VlmProgress", WS_EX_TOOLWINDOW, WS_POPUP | WS_CAPTION | WS_SYSMENU, owner, title);
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        text_ = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, hwnd_,
                                  nullptr, instance, nullptr);
        bar_ = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd_, nullptr, instance,
                                 nullptr);
        ::SendMessageW(bar_, PBM_SETRANGE32, 0, ProgressSteps);
        // With IDCANCEL as its identifier, the button and the Escape key give the same command.
        cancel_ = ::CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                                    0, 0, 0, hwnd_, HMENU(INT_PTR(IDCANCEL)), instance, nullptr);
        const UINT dpi = Dpi();
        font_.Reset(MakeFont(design::FontFace, design::FontHeight, false, dpi));
        SetClientSize(hwnd_, Client, dpi);
        for (auto [control, rect] : {std::pair{text_, Text}, {bar_, Bar}, {cancel_, CancelButton}}) {
            const RECT r = Scaled(rect, dpi);
            ::SendMessageW(control, WM_SETFONT, WPARAM(font_.Get()), FALSE);
            ::SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // Centring reads the window's size, so it comes after SetClientSize.
        CentreOnWorkArea(hwnd_);
        ::ShowWindow(hwnd_, SW_SHOW);
        ::SetFocus(cancel_);
    }

    void Show(const std::string& text, int step)
    {
        ::SetWindowTextW(text_, Wide(text).c_str());
        ::SendMessageW(bar_, PBM_SETPOS, WPARAM(step), 0);
    }
    bool Cancelled() const { return cancelled_; }

protected:
    LRESULT Message(UINT message, WPARAM w, LPARAM l) override
    {
        switch (message) {
        case WM_COMMAND:
            if (LOWORD(w) == IDCANCEL || LOWORD(w) == IDOK)
                cancelled_ = true;
            return 0;
        // Handled here because the default would destroy the window while the job still reports to
        // it; the flag is read by the next Progress call that pumps messages.
        case WM_CLOSE: cancelled_ = true; return 0;
        default: return TWindow::Message(message, w, l);
        }
    }

private:
    HWND text_, bar_, cancel_;
    TFont font_;
    bool cancelled_ = false;
};

TJobProgressWindow::TJobProgressWindow(HWND owner, const std::string& title)
    : owner_(owner), title_(Wide(title)), showAfter_((unsigned long long)ProgressDelay().count())
{
}

TJobProgressWindow::~TJobProgressWindow() { Ended(); }

bool TJobProgressWindow::Progress(std::uint64_t done, std::uint64_t total)
{
    const unsigned long long now = ::GetTickCount64();
    // Disabled here and not in the constructor: a RunModal dialog enables its owner again on
    // closing, which would undo an earlier disabling.
    if (!started_) {
        started_ = true;
        start_ = now;
        ::EnableWindow(owner_, FALSE);
    }
    const unsigned long long elapsed = now - start_;
    // Calls closer together than 100 ms return at once: after 300, one at 350 is skipped and one
    // at 400 goes on. In a new pass, elapsed starts below the old lastEvents_, and the unsigned
    // difference wraps to a large value, so the first call is not skipped.
    if (elapsed - lastEvents_ < EventsEveryMs && lastEvents_ != 0)
        return true;
    // Zero means no events yet, so a first call at 0 ms is stored as 1; otherwise the next call
    // would not be held back.
    lastEvents_ = std::max(elapsed, 1ULL);
    if (!window_ && elapsed >= showAfter_)
        window_ = std::make_unique<TProgressWindow>(owner_, title_);
    if (window_)
        window_->Show(ProgressText(std::chrono::milliseconds(elapsed), done, total), ProgressStep(done, total));
    // The main window takes no input meanwhile: it is disabled.
    PumpMessages();
    MSG quit;
    // PumpMessages posts WM_QUIT again when it meets one; it is only looked at here, so that the
    // program's own loop still receives it.
    const bool quitting = ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
    return !quitting && !(window_ && window_->Cancelled());
}

// Does nothing the second time, and leaves alone an owner that Progress never disabled.
void TJobProgressWindow::Ended()
{
    window_.reset();
    if (started_) {
        started_ = false;
        ::EnableWindow(owner_, TRUE);
        ::SetActiveWindow(owner_);
    }
}
