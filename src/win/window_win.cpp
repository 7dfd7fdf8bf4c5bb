/*
 * Gives the program's windows their common base, message loops and flat controls. TWindow::Create
 * ties a Win32 window to its C++ object, and Procedure passes messages on to that object's virtual
 * Message. Whichever loop fetches a message, RunMessageLoop, RunModal or PumpMessages, it goes
 * through DispatchOne, which relies on shared state: the main window with its keys, and the list
 * of top-level windows. The speed button, banner and radio group are child windows on the same
 * base. Sizes are design pixels at 96 DPI until Scaled converts them.
 */
#include "win/window_win.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// Both are null outside the main window's life, which turns the accelerator step in DispatchOne
// off.
HWND mainWindow = nullptr;
HACCEL mainKeys = nullptr;
// Our top-level windows, whose keyboard the dialog manager runs.
std::vector<HWND> keyboardWindows;

// The two timers can share a number because timer identifiers are counted per window.
constexpr UINT_PTR RepeatTimer = 1;
constexpr UINT_PTR StepTimer = 1;
constexpr int FirstRadioId = 1000;

// A window whose painting goes to a bitmap first, so that the banner's
// steps and the buttons' changes do not flicker.
class TBufferedPaint final {
public:
    explicit TBufferedPaint(HWND window) : window_(window)
    {
        target_ = ::BeginPaint(window, &paint_);
        ::GetClientRect(window, &rect_);
        dc_ = ::CreateCompatibleDC(target_);
        // Made from target_, since a new memory DC holds a monochrome bitmap and one compatible
        // with it would be monochrome too. Windows are created 0 by 0, hence the minimum of one
        // pixel.
        bitmap_ = ::CreateCompatibleBitmap(target_, std::max(1L, rect_.right), std::max(1L, rect_.bottom));
        old_ = ::SelectObject(dc_, bitmap_);
    }
    // The order matters: the copy needs target_, which is valid only until EndPaint, and a bitmap
    // cannot be deleted while it is selected into a DC.
    ~TBufferedPaint()
    {
        ::BitBlt(target_, 0, 0, rect_.right, rect_.bottom, dc_, 0, 0, SRCCOPY);
        ::SelectObject(dc_, old_);
        ::DeleteObject(bitmap_);
        ::DeleteDC(dc_);
        ::EndPaint(window_, &paint_);
    }
    // A copy would release the same DC and bitmap twice.
    TBufferedPaint(const TBufferedPaint&) = delete;
    TBufferedPaint& operator=(const TBufferedPaint&) = delete;
    HDC Dc() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    RECT rect_{};
    HDC target_, dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// An opaque text call with no text fills the rectangle without needing a brush. It leaves the DC's
// background colour changed.
void Fill(HDC dc, const RECT& r, COLORREF colour)
{
    ::SetBkColor(dc, colour);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

} // namespace

std::wstring Wide(std::string_view utf8)
{
    // MultiByteToWideChar fails on a length of zero, so empty text is answered here.
    if (utf8.empty())
        return {};
    // The first call only measures. The length is given explicitly, so the view needs no
    // terminator and none is counted in the result.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(std::max(n, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

COLORREF Colour(design::TColour c) { return RGB(c.red, c.green, c.blue); }

// MulDiv rounds to the nearest pixel: 5 at 144 DPI is 7.5 and becomes 8.
int Scaled(int pixels, UINT dpi) { return ::MulDiv(pixels, int(dpi), USER_DEFAULT_SCREEN_DPI); }

// Scales the edges, not the width, so that rectangles that touch in the design still touch. At 144
// DPI, left 1 and width 1 give 2 to 3, and a neighbour starting at 2 also starts at 3; a width
// scaled by itself would be 2 and overlap it.
RECT Scaled(const design::TRect& r, UINT dpi)
{
    const int left = Scaled(r.left, dpi), top = Scaled(r.top, dpi);
    return {left, top, Scaled(r.left + r.width, dpi), Scaled(r.top + r.height, dpi)};
}

// The sign of `height` survives scaling: a negative one asks for a character height, a positive
// one for a cell height. -12 at 144 DPI gives -18. The caller owns the font.
HFONT MakeFont(const char* face, int height, bool bold, UINT dpi)
{
    return ::CreateFontW(Scaled(height, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS,
                         Wide(face).c_str());
}

// Here `r` names the last pixels drawn, unlike a usual RECT, so callers pass right - 1 and bottom
// - 1. The bottom and right lines come last and take the corners they share with the others.
void DrawBevel(HDC dc, const RECT& r, bool raised)
{
    const COLORREF light = RGB(255, 255, 255), dark = RGB(128, 128, 128);
    const auto line = [dc](int x0, int y0, int x1, int y1, COLORREF c) {
        // The added 1 makes the end points inclusive: (0,0) to (9,0) fills 0,0,10,1, ten pixels in
        // one row.
        const RECT span{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
        Fill(dc, span, c);
    };
    line(r.left, r.top, r.right, r.top, raised ? light : dark);
    line(r.left, r.top, r.left, r.bottom, raised ? light : dark);
    line(r.left, r.bottom, r.right, r.bottom, raised ? dark : light);
    line(r.right, r.top, r.right, r.bottom, raised ? dark : light);
}

TWindow::~TWindow()
{
    // The pointer is cleared first, because the derived part of the object is already gone:
    // messages sent during DestroyWindow then get the default handling. A derived class that has
    // destroyed its window itself sets hwnd_ to null.
    if (hwnd_) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
}

UINT TWindow::Dpi() const { return hwnd_ ? ::GetDpiForWindow(hwnd_) : USER_DEFAULT_SCREEN_DPI; }

void TWindow::Create(const wchar_t* className, DWORD exStyle, DWORD style, HWND parent, const std::wstring& title,
                     HMENU id)
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW cls{};
    // The first window of a class registers it and later ones share it, including any class
    // setting changed afterwards, such as the background brush.
    if (!::GetClassInfoExW(instance, className, &cls)) {
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = Procedure;
        cls.hInstance = instance;
        cls.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        cls.hIcon = ::LoadIconW(instance, L"MAINICON");
        // The dialog colour behind whatever a window does not paint itself;
        // without a brush that is left black.
        cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        cls.lpszClassName = className;
        ::RegisterClassExW(&cls);
    }
    ::CreateWindowExW(exStyle, className, title.c_str(), style, 0, 0, 0, 0, parent, id, instance, this);
    // Procedure fills in hwnd_ while CreateWindowExW is still running, so Message can already use
    // it for the messages sent during creation.
    if (!hwnd_)
        throw std::runtime_error("Error creating window");
    // Children are left out because DispatchOne looks up the root window of each message.
    if (!(style & WS_CHILD))
        keyboardWindows.push_back(hwnd_);
}

LRESULT TWindow::Message(UINT message, WPARAM w, LPARAM l) { return ::DefWindowProcW(hwnd_, message, w, l); }

// The object arrives through the creation parameter at WM_NCCREATE and is kept in the window's
// user data. Messages that come before that, or after ~TWindow has cleared it, get the default
// handling.
LRESULT CALLBACK TWindow::Procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_NCCREATE) {
        auto* window = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        window->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    // Done before the object is looked up, so the list is tidied even when the destructor has
    // already cut the link.
    if (message == WM_NCDESTROY)
        std::erase(keyboardWindows, hwnd);
    auto* window = reinterpret_cast<TWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return window ? window->Message(message, w, l) : ::DefWindowProcW(hwnd, message, w, l);
}

// Adds the frame that the window's own styles need at this DPI, so the client area comes out at
// the designed size. The position is kept.
void SetClientSize(HWND window, design::TSize size, UINT dpi)
{
    RECT r{0, 0, Scaled(size.width, dpi), Scaled(size.height, dpi)};
    ::AdjustWindowRectExForDpi(&r, DWORD(::GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                               DWORD(::GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi);
    ::SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Needs the final size, so call it after SetClientSize. In a work area 1920 wide, a window of 400
// starts 760 from its left edge.
void CentreOnWorkArea(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT frame;
    ::GetWindowRect(window, &frame);
    const RECT& area = monitor.rcWork;
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    ::SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Takes no ownership of the keys: pass nulls before destroying the table, or DispatchOne would go
// on using it.
void SetMainWindow(HWND window, HACCEL keys)
{
    mainWindow = window;
    mainKeys = keys;
}

// Offers a message first to the main window's accelerators, then to the dialog manager for Tab,
// arrows, Enter and Escape, and only then dispatches it in the ordinary way. A message that one
// step takes goes no further. The accelerators are skipped while the main window is disabled, so
// no key starts a command behind a modal window.
void DispatchOne(MSG& message)
{
    // Keys arrive at the focused control, so its top-level window has to be found. Thread messages
    // have no window and go straight to dispatch.
    const HWND root = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    // The window's commands win over a box's own keys.
    if (root && root == mainWindow && mainKeys && ::IsWindowEnabled(mainWindow) &&
        ::TranslateAcceleratorW(mainWindow, mainKeys, &message))
        return;
    if (root && std::ranges::find(keyboardWindows, root) != keyboardWindows.end() && ::IsDialogMessageW(root, &message))
        return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

// GetMessageW gives 0 for WM_QUIT and -1 on an error; both end the loop. The result is the exit
// code passed to PostQuitMessage.
int RunMessageLoop()
{
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchOne(message);
    return int(message.wParam);
}

// `done` must be false on entry, and is set by the window's own handler while DispatchOne runs.
// The window is hidden afterwards, not destroyed, so it can be shown again.
void RunModal(HWND window, HWND owner, const bool& done)
{
    ::EnableWindow(owner, FALSE);
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    MSG message;
    // GetMessageW removes WM_QUIT from the queue, so it is noted here and posted again at the end;
    // without that the outer loop would never finish.
    bool quit = false;
    while (!done) {
        if (::GetMessageW(&message, nullptr, 0, 0) <= 0) {
            quit = true;
            break;
        }
        DispatchOne(message);
    }
    // The owner first, so that it, and not another program, becomes active.
    ::EnableWindow(owner, TRUE);
    ::ShowWindow(window, SW_HIDE);
    ::SetActiveWindow(owner);
    if (quit)
        ::PostQuitMessage(int(message.wParam));
}

// Handles what is waiting and returns without blocking, for work that keeps the thread busy.
void PumpMessages()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(int(message.wParam)); // for the loop that ends the program
            return;
        }
        DispatchOne(message);
    }
}

// The speed button.

TSpeedButton::TSpeedButton(HWND parent, int id, const std::string& caption, COLORREF background, bool autoRepeat)
    : id_(id), caption_(Wide(caption)), background_(background), autoRepeat_(autoRepeat)
{
    // For a child window the menu argument is its identifier; Click sends the same number to the
    // parent.
    Create(L"VlmSpeedButton", 0, WS_CHILD | WS_VISIBLE, parent, caption_, HMENU(INT_PTR(id)));
}

// The bitmap is not copied, so it has to last as long as the button paints it. The name becomes
// the window text only; caption_ stays as it was, and nothing is drawn from the name.
void TSpeedButton::SetGlyph(HBITMAP glyph, const std::string& name)
{
    glyph_ = glyph;
    ::SetWindowTextW(Handle(), Wide(name).c_str());
}

void TSpeedButton::SetCaption(const std::string& caption)
{
    caption_ = Wide(caption);
    ::SetWindowTextW(Handle(), caption_.c_str()); // what assistive technology reads
    ::InvalidateRect(Handle(), nullptr, TRUE);
}

// Asks for the cursor's present position, because the timer and painting have no mouse coordinates
// of their own.
bool TSpeedButton::Inside() const
{
    POINT p;
    ::GetCursorPos(&p);
    ::ScreenToClient(hwnd_, &p);
    RECT r;
    ::GetClientRect(hwnd_, &r);
    return ::PtInRect(&r, p);
}

// Sent, not posted: it returns only when the parent has finished the command, including any modal
// window that opened.
void TSpeedButton::Click()
{
    ::SendMessageW(::GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(id_, BN_CLICKED), LPARAM(hwnd_));
}

// Reached through WM_CAPTURECHANGED, so however the capture is lost, the press and its timer end
// together.
void TSpeedButton::Release()
{
    ::KillTimer(hwnd_, RepeatTimer);
    pressed_ = false;
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT TSpeedButton::Message(UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    // Paint covers the whole client area, and erasing it first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        const TBufferedPaint paint(hwnd_);
        Paint(paint.Dc());
        return 0;
    }
    case WM_MOUSEMOVE:
        // One request reports one leaving, so tracking is asked for again each time the mouse
        // enters.
        if (!hot_) {
            hot_ = true;
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
            ::TrackMouseEvent(&track);
        }
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_MOUSELEAVE:
        hot_ = false;
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ::SetCapture(hwnd_);
        pressed_ = true;
        // The first repeat waits for the longer-named delay; the WM_TIMER branch then sets the
        // same timer to the interval.
        if (autoRepeat_)
            ::SetTimer(hwnd_, RepeatTimer, design::AutoRepeatDelayMs, nullptr);
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP:
        if (::GetCapture() == hwnd_) {
            // Worked out before the capture is released, since that calls Release at once and
            // clears pressed_.
            const bool click = pressed_ && Inside();
            ::ReleaseCapture(); // WM_CAPTURECHANGED ends the press
            if (click)
                Click();
        }
        return 0;
    case WM_TIMER:
        // Set before the click: a modal window it opens takes the mouse,
        // which ends the press and the repeating with it.
        if (w == RepeatTimer && pressed_) {
            ::SetTimer(hwnd_, RepeatTimer, design::AutoRepeatIntervalMs, nullptr);
            // Held outside the button, the timer keeps running but clicks nothing until the mouse
            // returns.
            if (Inside())
                Click();
        }
        return 0;
    case WM_CAPTURECHANGED: Release(); return 0;
    default: return TWindow::Message(message, w, l);
    }
}

void TSpeedButton::Paint(HDC dc)
{
    RECT r;
    ::GetClientRect(hwnd_, &r);
    Fill(dc, r, background_);
    // Dragging off a held button shows it raised, which matches that letting go there does not
    // click.
    const bool down = pressed_ && Inside();
    DrawBevel(dc, {r.left, r.top, r.right - 1, r.bottom - 1}, !down);
    const int shift = down ? 1 : 0;
    if (glyph_) {
        BITMAP bitmap{};
        ::GetObjectW(glyph_, sizeof bitmap, &bitmap);
        // At the monitor's scale, 150 % included: each pixel of the glyph
        // becomes a whole number of pixels, one or two there.
        const int width = Scaled(bitmap.bmWidth, Dpi()), height = Scaled(bitmap.bmHeight, Dpi());
        const HDC source = ::CreateCompatibleDC(dc);
        // Pixels of RGB(255, 0, 255) are left out of the copy, so the background shows through.
        // The old bitmap is put back before the DC is deleted, because a bitmap can be selected
        // into only one DC at a time.
        const HGDIOBJ old = ::SelectObject(source, glyph_);
        ::GdiTransparentBlt(dc, (r.right - width) / 2 + shift, (r.bottom - height) / 2 + shift, width, height, source,
                            0, 0, bitmap.bmWidth, bitmap.bmHeight, RGB(255, 0, 255));
        ::SelectObject(source, old);
        ::DeleteDC(source);
    }
    if (!caption_.empty()) {
        const HGDIOBJ old = ::SelectObject(dc, font_);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, !::IsWindowEnabled(hwnd_) ? RGB(128, 128, 128)
                           : hot_                    ? Colour(design::ButtonHot)
                                                     : Colour(design::ButtonText));
        RECT text = r;
        ::OffsetRect(&text, shift, shift);
        ::DrawTextW(dc, caption_.c_str(), int(caption_.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::SelectObject(dc, old);
    }
}

// The banner.

TSecretPanel::TSecretPanel(HWND parent, const std::string& text, COLORREF background)
    : text_(Wide(text)), background_(background)
{
    Create(L"VlmSecretPanel", 0, WS_CHILD | WS_VISIBLE, parent, text_); // read out whole
}

void TSecretPanel::SetActive(bool active)
{
    // Repeating the present state must not send the text back to its start.
    if (active == active_)
        return;
    active_ = active;
    offset_ = 0;
    if (active)
        ::SetTimer(hwnd_, StepTimer, design::BannerStepMs, nullptr);
    else
        ::KillTimer(hwnd_, StepTimer);
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT TSecretPanel::Message(UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        const TBufferedPaint paint(hwnd_);
        Paint(paint.Dc());
        return 0;
    }
    case WM_TIMER: {
        // Enters at the right edge, leaves at the left, then comes round again.
        RECT r;
        ::GetClientRect(hwnd_, &r);
        const HDC dc = ::GetDC(hwnd_);
        const HGDIOBJ old = ::SelectObject(dc, font_);
        // Measured at each step, so a change of font is followed without further work.
        SIZE text{};
        ::GetTextExtentPoint32W(dc, text_.c_str(), int(text_.size()), &text);
        ::SelectObject(dc, old);
        ::ReleaseDC(hwnd_, dc);
        // The width inside the bevel plus the text's width. With a client of 300 and a text of 200
        // that is 498 steps: at 298 the text touches the left bevel, at 497 its last pixel column
        // is showing, and then it starts again at 0.
        const int travel = r.right - 2 + text.cx;
        offset_ = travel > 0 ? (offset_ + 1) % travel : 0;
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    }
    default: return TWindow::Message(message, w, l);
    }
}

void TSecretPanel::Paint(HDC dc)
{
    RECT r;
    ::GetClientRect(hwnd_, &r);
    Fill(dc, r, background_);
    DrawBevel(dc, {r.left, r.top, r.right - 1, r.bottom - 1}, false);
    // When inactive, the panel is just its background and bevel.
    if (!active_)
        return;
    // One pixel in on each side, so the moving text is clipped before it reaches the bevel.
    const RECT area{1, 1, r.right - 1, r.bottom - 1};
    const HRGN clip = ::CreateRectRgnIndirect(&area);
    ::SelectClipRgn(dc, clip);
    const HGDIOBJ old = ::SelectObject(dc, font_);
    ::SetBkMode(dc, TRANSPARENT);
    // The left edge moves left as offset_ grows. The 10000 leaves room for the whole text, as
    // DrawTextW cuts it at the rectangle's right edge.
    RECT line{area.right - offset_, area.top, area.right - offset_ + 10000, area.bottom};
    // Drawn lowered: a light copy below and right of the dark one.
    RECT light = line;
    ::OffsetRect(&light, 1, 1);
    const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    ::SetTextColor(dc, RGB(255, 255, 255));
    ::DrawTextW(dc, text_.c_str(), int(text_.size()), &light, format);
    ::SetTextColor(dc,
                   RGB(GetRValue(background_) * 2 / 5, GetGValue(background_) * 2 / 5, GetBValue(background_) * 2 / 5));
    ::DrawTextW(dc, text_.c_str(), int(text_.size()), &line, format);
    ::SelectObject(dc, old);
    ::SelectClipRgn(dc, nullptr);
    ::DeleteObject(clip);
}

// The radio group.

TRadioGroup::TRadioGroup(HWND parent, const std::string& caption, const std::vector<std::string>& items, int columns,
                         COLORREF background)
    : caption_(Wide(caption)), columns_(std::max(1, columns)), background_(background),
      brush_(::CreateSolidBrush(background))
{
    // WS_EX_CONTROLPARENT lets the dialog manager step into the group to find the radio buttons
    // when Tab is pressed.
    Create(L"VlmRadioGroup", WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE, parent, caption_);
    // WS_GROUP on the first button alone makes them one group, in which the arrow keys move and
    // checking one clears the others. None is checked until SetItemIndex or a click.
    for (std::size_t i = 0; i < items.size(); ++i)
        buttons_.push_back(::CreateWindowExW(
            0, L"BUTTON", Wide(items[i]).c_str(), WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
            0, 0, 0, 0, hwnd_, HMENU(INT_PTR(FirstRadioId + int(i))), ::GetModuleHandleW(nullptr), nullptr));
}

// The window goes first, since its buttons are painted with brush_; the null then stops ~TWindow
// from destroying it again.
TRadioGroup::~TRadioGroup()
{
    ::DestroyWindow(hwnd_);
    hwnd_ = nullptr;
    ::DeleteObject(brush_);
}

// The buttons themselves hold the selection, so there is no second copy to keep in step. -1 means
// none is checked.
int TRadioGroup::ItemIndex() const
{
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (::SendMessageW(buttons_[i], BM_GETCHECK, 0, 0) == BST_CHECKED)
            return int(i);
    return -1;
}

// An index outside the list clears every button. Setting the check sends no BN_CLICKED, so the tab
// stop is moved here.
void TRadioGroup::SetItemIndex(int index)
{
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        ::SendMessageW(buttons_[i], BM_SETCHECK, int(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
    MarkTabStop();
}

// Always gives a window that can be passed to SetFocus: the checked button, else the first, else
// the group itself.
HWND TRadioGroup::Selected() const
{
    const int index = ItemIndex();
    return index >= 0 ? buttons_[std::size_t(index)] : buttons_.empty() ? hwnd_ : buttons_.front();
}

// An index outside the list throws, and a text is cut after 63 characters.
std::wstring TRadioGroup::Item(int index) const
{
    wchar_t text[64] = {};
    ::GetWindowTextW(buttons_.at(std::size_t(index)), text, int(std::size(text)));
    return text;
}

// Later items move down by one, so deleting several in a row means passing the same index each
// time. If the checked item goes, nothing is checked afterwards.
void TRadioGroup::DeleteItem(int index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    ::DestroyWindow(buttons_[std::size_t(index)]);
    buttons_.erase(buttons_.begin() + index);
    // The new first button needs WS_GROUP, as the one that carried it may be the one just deleted.
    if (!buttons_.empty())
        ::SetWindowLongPtrW(buttons_.front(), GWL_STYLE, ::GetWindowLongPtrW(buttons_.front(), GWL_STYLE) | WS_GROUP);
    MarkTabStop();
    Arrange(font_);
}

void TRadioGroup::SetColumns(int columns)
{
    columns_ = std::max(1, columns);
    Arrange(font_);
}

// Has to run after every change of selection or of the list, or Tab would land on an entry that is
// no longer selected.
void TRadioGroup::MarkTabStop()
{
    // One stop for the group, on the entry selected (or the first).
    const HWND stop = Selected();
    for (HWND b : buttons_) {
        const LONG_PTR style = ::GetWindowLongPtrW(b, GWL_STYLE);
        ::SetWindowLongPtrW(b, GWL_STYLE, b == stop ? style | WS_TABSTOP : style & ~LONG_PTR(WS_TABSTOP));
    }
}

// Lays the buttons out in the group's present size, so place the group first. The font is kept but
// not owned, and is used again by later calls and by painting.
void TRadioGroup::Arrange(HFONT font)
{
    font_ = font;
    const UINT dpi = Dpi();
    RECT r;
    ::GetClientRect(hwnd_, &r);
    int captionHeight = 0;
    if (!caption_.empty()) {
        const HDC dc = ::GetDC(hwnd_);
        const HGDIOBJ old = ::SelectObject(dc, font_);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        captionHeight = metrics.tmHeight;
        ::SelectObject(dc, old);
        ::ReleaseDC(hwnd_, dc);
    }
    const int left = Scaled(6, dpi), right = Scaled(4, dpi), bottom = Scaled(3, dpi);
    const int top = caption_.empty() ? Scaled(4, dpi) : captionHeight + Scaled(1, dpi);
    const int count = Count();
    // Rounded up: 5 items in 2 columns need (5 + 1) / 2 = 3 rows. Columns fill from the top, so
    // item 3 goes to column 1, row 0.
    const int rows = std::max(1, (count + columns_ - 1) / columns_);
    const int width = (r.right - left - right) / columns_, height = (r.bottom - top - bottom) / rows;
    for (int i = 0; i < count; ++i) {
        const HWND b = buttons_[std::size_t(i)];
        ::SendMessageW(b, WM_SETFONT, WPARAM(font_), FALSE);
        ::SetWindowPos(b, nullptr, left + (i / rows) * width, top + (i % rows) * height, width - Scaled(2, dpi), height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

LRESULT TRadioGroup::Message(UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT r;
        ::GetClientRect(hwnd_, &r);
        Fill(HDC(w), r, background_);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(hwnd_, &paint);
        RECT r;
        ::GetClientRect(hwnd_, &r);
        const HGDIOBJ old = ::SelectObject(dc, font_);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        // The frame's top line runs through the middle of the caption's height, or along the top
        // edge without a caption.
        const int middle = caption_.empty() ? 0 : metrics.tmHeight / 2;
        const RECT outer{0, middle, r.right - 1, r.bottom - 1};
        // A raised frame with a lowered one a pixel inside it.
        DrawBevel(dc, outer, true);
        DrawBevel(dc, {outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1}, false);
        if (!caption_.empty()) {
            SIZE size{};
            ::GetTextExtentPoint32W(dc, caption_.c_str(), int(caption_.size()), &size);
            const int x = Scaled(8, Dpi());
            // Blanks the frame behind the caption, two pixels wider on each side, so the line does
            // not run through the letters.
            const RECT behind{x - 2, 0, x + size.cx + 2, metrics.tmHeight};
            Fill(dc, behind, background_);
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, RGB(0, 0, 0));
            ::TextOutW(dc, x, 0, caption_.c_str(), int(caption_.size()));
        }
        ::SelectObject(dc, old);
        ::EndPaint(hwnd_, &paint);
        return 0;
    }
    // Radio buttons ask their parent for colours. The brush returned is not freed by the system,
    // so one brush serves every request and is deleted in the destructor.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        ::SetBkColor(HDC(w), background_);
        ::SetTextColor(HDC(w), RGB(0, 0, 0));
        return LRESULT(brush_);
    case WM_COMMAND:
        // The parent is not told of the click; it reads ItemIndex when it needs the choice.
        if (HIWORD(w) == BN_CLICKED)
            MarkTabStop();
        return 0;
    default: return TWindow::Message(message, w, l);
    }
}
