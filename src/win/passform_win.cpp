/*
 * Asks for the pass phrase in a modal window with one edit box and two buttons. Prompt shows the
 * window through RunModal, whose loop runs until Close sets done_; Message turns the buttons,
 * Enter, Escape and the close box into that call. The window is only hidden between prompts, so
 * the box is emptied around each round. The text is carried in TBasicSecret and TSecret buffers
 * rather than in ordinary strings.
 */
#include "win/passform_win.h"

#include "cipher/wipe.h"
#include "platform/codepage_win.h"

TpassForm::TpassForm(HWND owner, IMessageDisplay& messages)
    : owner_(owner), messages_(messages), background_(::CreateSolidBrush(Colour(design::PassBackground)))
{
    Create(L"VlmPassForm", WS_EX_TOOLWINDOW, WS_POPUP | WS_CAPTION | WS_SYSMENU, owner, Wide(design::PassTitle));
    ::SetClassLongPtrW(hwnd_, GCLP_HBRBACKGROUND, LONG_PTR(background_));
    boxPass = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 0,
                                0, 0, 0, hwnd_, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(boxPass, EM_SETPASSWORDCHAR, WPARAM(design::PasswordChar), 0);
    const COLORREF background = Colour(design::PassBackground);
    // The identifiers are those the dialog manager sends for Enter and Escape, so keys and clicks
    // reach the same branch of Message.
    JvSpeedButton3 = std::make_unique<TSpeedButton>(hwnd_, IDOK, design::PassOkCaption, background);
    JvSpeedButton1 = std::make_unique<TSpeedButton>(hwnd_, IDCANCEL, design::PassCancelCaption, background);
    Layout(Dpi());
}

TpassForm::~TpassForm()
{
    // The buttons go before their parent: destroying it would destroy their windows too and leave
    // each TSpeedButton holding a dead handle.
    JvSpeedButton3.reset();
    JvSpeedButton1.reset();
    ::DestroyWindow(hwnd_);
    // Null keeps ~TWindow from destroying the window a second time.
    hwnd_ = nullptr;
    ::DeleteObject(background_);
}

void TpassForm::Layout(UINT dpi)
{
    boxFont_.Reset(MakeFont(design::FontFace, design::BoxFontHeight, false, dpi));
    boldFont_.Reset(MakeFont(design::FontFace, design::FontHeight, true, dpi));
    SetClientSize(hwnd_, design::PassClient, dpi);
    // The box's text sits in the middle of its white field, as in a flat box.
    const RECT box = Scaled(design::PassBox, dpi);
    // The font height is negated to get a positive line height; four design pixels are added so
    // that the text is not cut off.
    const int line = Scaled(-design::BoxFontHeight, dpi) + Scaled(4, dpi);
    ::SendMessageW(boxPass, WM_SETFONT, WPARAM(boxFont_.Get()), FALSE);
    ::SetWindowPos(boxPass, nullptr, box.left + Scaled(2, dpi), box.top + (box.bottom - box.top - line) / 2,
                   box.right - box.left - Scaled(4, dpi), line, SWP_NOZORDER | SWP_NOACTIVATE);
    for (auto [button, rect] :
         {std::pair{JvSpeedButton3.get(), design::PassOk}, {JvSpeedButton1.get(), design::PassCancel}}) {
        const RECT r = Scaled(rect, dpi);
        button->SetFont(boldFont_.Get());
        ::SetWindowPos(button->Handle(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

// Undo is reset along with the text, so that it cannot bring back what was typed.
void TpassForm::ClearBox()
{
    ::SetWindowTextW(boxPass, L"");
    ::SendMessageW(boxPass, EM_EMPTYUNDOBUFFER, 0, 0);
}

// Only records the answer; RunModal sees done_ and hides the window.
void TpassForm::Close(bool ok)
{
    ok_ = ok;
    done_ = true;
}

// Returns false on Cancel and leaves `passphrase` as it was; it is assigned only once a text has
// been accepted.
bool TpassForm::Prompt(TSecret& passphrase, TPassphraseRequest request)
{
    const bool confirm = request == TPassphraseRequest::Confirm;
    ::SetWindowTextW(hwnd_, Wide(confirm ? design::ConfirmTitle : design::PassTitle).c_str());
    JvSpeedButton3->SetCaption(confirm ? design::ConfirmOkCaption : design::PassOkCaption);
    for (;;) {
        ClearBox();
        CentreOnWorkArea(hwnd_);
        // RunModal watches done_ by reference; left true from an earlier round, it would end the
        // loop at once. If the program quits meanwhile, ok_ stays false and counts as Cancel.
        done_ = ok_ = false;
        RunModal(hwnd_, owner_, done_);
        TBasicSecret<wchar_t> text;
        // One more than the length, for the terminator: "abc" needs 4, and the count of 3 that
        // GetWindowTextW returns then trims it off.
        text.Resize(std::size_t(::GetWindowTextLengthW(boxPass)) + 1);
        text.Resize(std::size_t(::GetWindowTextW(boxPass, text.data(), int(text.size()))));
        ClearBox();
        // The windows beneath are drawn again before a long run.
        ::UpdateWindow(owner_);
        if (!ok_)
            return false;
        // The job keys it from the ANSI code page's bytes, as the command-line
        // tool keys a typed pass phrase on Windows; one the code page cannot
        // write is asked for again here.
        TSecret utf8 = Utf8Secret(text.View());
        // Serves the test alone: true from AppendInCodePage means refused, and the caller gets the
        // UTF-8 form, not these bytes.
        TSecret bytes;
        if (AppendInCodePage(utf8.View(), ::GetACP(), bytes)) {
            messages_.ShowMessage(TMessageKind::Warning, design::PassphraseNotEncodable);
            continue;
        }
        passphrase = std::move(utf8);
        return true;
    }
}

LRESULT TpassForm::Message(UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    case WM_COMMAND:
        // The edit box has identifier 0, so its own notifications fall through here.
        if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)
            Close(LOWORD(w) == IDOK);
        return 0;
    case WM_CLOSE: Close(false); return 0;
    // The flat buttons take no focus, so typing goes to the box whenever the window becomes
    // active.
    case WM_ACTIVATE:
        if (LOWORD(w) != WA_INACTIVE)
            ::SetFocus(boxPass);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(hwnd_, &paint);
        const RECT box = Scaled(design::PassBox, Dpi());
        ::FillRect(dc, &box, HBRUSH(::GetStockObject(WHITE_BRUSH)));
        ::EndPaint(hwnd_, &paint);
        return 0;
    }
    case WM_DPICHANGED: Layout(HIWORD(w)); return 0;
    default: return TWindow::Message(message, w, l);
    }
}
