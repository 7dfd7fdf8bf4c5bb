/*
 * Shows the About box, whose parent window paints all that is seen, the web address included. The
 * address's child window adds only the focus, the hand cursor and the click, which it sends to the
 * parent as WM_COMMAND; the parent then opens the address. Layout makes the fonts and places the
 * child for one DPI, so it must run before the first painting and again when the DPI changes.
 * Closing the box only sets done_, the flag ShowModal hands to RunModal.
 */
#include "win/aboutform_win.h"

#include <shellapi.h>

#include <algorithm>

// The web address: bold navy with a hand cursor, reached by Tab too, where
// Enter or Space opens it as a click does.
class TUrlLabel final : public TWindow {
public:
    TUrlLabel(HWND parent, int id)
    {
        // For a child window the menu argument carries the control's id, which Click reads back
        // with GetDlgCtrlID.
        Create(L"VlmUrlLabel", WS_EX_TRANSPARENT, WS_CHILD | WS_VISIBLE | WS_TABSTOP, parent, Wide(design::UrlText),
               HMENU(INT_PTR(id)));
    }

protected:
    LRESULT Message(UINT message, WPARAM w, LPARAM l) override
    {
        switch (message) {
        // TRUE ends the handling here, so the default cursor does not replace the hand.
        case WM_SETCURSOR: ::SetCursor(::LoadCursorW(nullptr, IDC_HAND)); return TRUE;
        case WM_LBUTTONUP: Click(); return 0;
        // Enter reaches it as the default button's click, Space as a key.
        case WM_GETDLGCODE: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case WM_KEYDOWN:
            if (w == VK_SPACE)
                Click();
            return 0;
        // The parent draws the focus rectangle, so it must repaint both when focus comes and when
        // it goes.
        case WM_SETFOCUS:
        case WM_KILLFOCUS: ::InvalidateRect(::GetParent(hwnd_), nullptr, TRUE); return 0;
        case WM_ERASEBKGND: return 1;
        // BeginPaint and EndPaint are needed even so: they mark the area as painted, without which
        // WM_PAINT would keep coming.
        case WM_PAINT: {
            // The parent draws the text over its gradient; a transparent window draws nothing.
            PAINTSTRUCT paint;
            ::BeginPaint(hwnd_, &paint);
            ::EndPaint(hwnd_, &paint);
            return 0;
        }
        default: return TWindow::Message(message, w, l);
        }
    }

private:
    // Reports itself as a button would, with its id in the low word and BN_CLICKED in the high
    // one. SendMessageW returns once the parent has handled it.
    void Click()
    {
        ::SendMessageW(::GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hwnd_), BN_CLICKED), LPARAM(hwnd_));
    }
};

namespace {

// Must differ from IDCANCEL, which closes the box through the same WM_COMMAND.
constexpr int UrlId = 100;

} // namespace

// The order matters: the label needs hwnd_ as its parent, and Layout moves the label. WM_ACTIVATE
// uses URLLabel1 unchecked too, so it must exist before the window is shown.
TAboutForm::TAboutForm(HWND owner) : owner_(owner), title_(Wide(design::ApplicationTitle))
{
    Create(L"VlmAboutForm", WS_EX_TOOLWINDOW, WS_POPUP | WS_CAPTION | WS_SYSMENU, owner, Wide(design::AboutTitle));
    URLLabel1 = std::make_unique<TUrlLabel>(hwnd_, UrlId);
    FormCreate();
    Layout(Dpi());
}

TAboutForm::~TAboutForm()
{
    // The label's window is a child of this one, so it goes before the base class is destroyed.
    URLLabel1.reset();
    // Loaded without LR_SHARED, the icon belongs to this object; it is null if loading failed, and
    // Paint then leaves it out.
    if (LogoImage)
        ::DestroyIcon(LogoImage);
}

void TAboutForm::FormCreate()
{
    // The icon at the system's standard icon size, from the program's own module.
    LogoImage = HICON(::LoadImageW(::GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                   ::GetSystemMetricsForDpi(SM_CXICON, Dpi()),
                                   ::GetSystemMetricsForDpi(SM_CYICON, Dpi()), LR_DEFAULTCOLOR));
}

void TAboutForm::Layout(UINT dpi)
{
    font_.Reset(MakeFont(design::FontFace, design::FontHeight, false, dpi));
    boldFont_.Reset(MakeFont(design::FontFace, design::FontHeight, true, dpi));
    titleFont_.Reset(MakeFont(design::TitleFontFace, design::TitleFontHeight, true, dpi));
    SetClientSize(hwnd_, design::AboutClient, dpi);
    const RECT r = Scaled(design::UrlLabel, dpi);
    ::SetWindowPos(URLLabel1->Handle(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void TAboutForm::SetTitle(const std::wstring& title)
{
    // Changes the painted title only; the window's own caption stays as created.
    title_ = title;
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void TAboutForm::ShowModal()
{
    CentreOnWorkArea(hwnd_);
    // A former closing left this true, so it is reset for each showing.
    done_ = false;
    RunModal(hwnd_, owner_, done_);
}

void TAboutForm::URLLabel1Click()
{
    // The browser reports its own failures; nothing to add here.
    ::ShellExecuteW(hwnd_, L"open", Wide(design::UrlAddress).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TAboutForm::Paint(HDC dc)
{
    const UINT dpi = Dpi();
    RECT client;
    ::GetClientRect(hwnd_, &client);
    // White at the top to silver at the bottom, in bands.
    const int bands = std::min(design::GradientBands, std::max(1, int(client.bottom)));
    // There are no more bands than pixel rows, so none is empty, and at least one even at height
    // 0.
    for (int i = 0; i < bands; ++i) {
        // The first band gets exactly a and the last exactly b. From 255 to 192 in 5 bands, band 2
        // gets 255 - 126 / 4 = 224. The inner max keeps a single band from dividing by zero.
        const auto mix = [&](int a, int b) { return a + (b - a) * i / std::max(1, bands - 1); };
        const COLORREF c =
            RGB(mix(design::White.red, design::Silver.red), mix(design::White.green, design::Silver.green),
                mix(design::White.blue, design::Silver.blue));
        // Each edge is computed from the full height, so rounding leaves no gap: 100 rows in 3
        // bands give 0-33, 33-66 and 66-100.
        const RECT band{0, client.bottom * i / bands, client.right, client.bottom * (i + 1) / bands};
        ::SetBkColor(dc, c);
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &band, nullptr, 0, nullptr);
    }
    const RECT logo = Scaled(design::LogoImage, dpi);
    if (LogoImage)
        ::DrawIconEx(dc, logo.left, logo.top, LogoImage, logo.right - logo.left, logo.bottom - logo.top, 0, nullptr,
                     DI_NORMAL);
    ::SetBkMode(dc, TRANSPARENT);
    const std::wstring version = Wide(std::string("version ") + VELLUMOR_VERSION);
    const std::wstring rights = Wide(design::RightsNotice), url = Wide(design::UrlText);
    // The texts are held by reference, so the strings above must outlive this array.
    const struct {
        const std::wstring& text;
        design::TRect rect;
        HFONT font;
        COLORREF colour;
    } labels[] = {
        {title_, design::TitleLabel, titleFont_.Get(), RGB(0, 0, 0)},
        {version, design::VersionLabel, font_.Get(), RGB(0, 0, 0)},
        {rights, design::RightsLabel, font_.Get(), RGB(0, 0, 0)},
        {url, design::UrlLabel, boldFont_.Get(), Colour(design::ButtonText)},
    };
    for (const auto& label : labels) {
        // As wide as its text where that is wider than designed, about the
        // same middle, and kept inside the window.
        const HGDIOBJ old = ::SelectObject(dc, label.font);
        SIZE size{};
        ::GetTextExtentPoint32W(dc, label.text.c_str(), int(label.text.size()), &size);
        RECT r = Scaled(label.rect, dpi);
        const int width = std::min(std::max(int(r.right - r.left), int(size.cx)), int(client.right));
        const int middle = (r.left + r.right) / 2;
        // A label designed at 100 to 200 with text 140 wide has its middle at 150 and becomes 80
        // to 220. Width is capped at the client's, so the clamp's upper bound cannot fall below 0.
        r.left = std::clamp(middle - width / 2, 0, int(client.right) - width);
        r.right = r.left + width;
        ::SetTextColor(dc, label.colour);
        ::DrawTextW(dc, label.text.c_str(), int(label.text.size()), &r,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The bold font is what marks the address here; another label given boldFont_ would get
        // the focus rectangle too.
        if (label.font == boldFont_.Get() && ::GetFocus() == URLLabel1->Handle())
            ::DrawFocusRect(dc, &r);
        ::SelectObject(dc, old);
    }
}

LRESULT TAboutForm::Message(UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(w) == UrlId)
            URLLabel1Click();
        else if (LOWORD(w) == IDCANCEL)
            done_ = true;
        return 0;
    // Not passed on, as the default handling would destroy the window while this object still uses
    // it.
    case WM_CLOSE: done_ = true; return 0;
    case WM_ACTIVATE:
        if (LOWORD(w) != WA_INACTIVE)
            ::SetFocus(URLLabel1->Handle());
        return 0;
    // Paint's bands cover the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(hwnd_, &paint);
        Paint(dc);
        ::EndPaint(hwnd_, &paint);
        return 0;
    }
    case WM_DPICHANGED: Layout(HIWORD(w)); return 0;
    default: return TWindow::Message(message, w, l);
    }
}
