// What the Win32 windows share: a window object behind each handle, the
// design's geometry and colours at the window's DPI, fonts, the message loop
// with its modal windows, and the flat controls the windows are built from.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "desktop/design.h"

// The design's texts and the job's messages are UTF-8; what cannot be
// converted shows as U+FFFD rather than failing.
std::wstring Wide(std::string_view utf8);

COLORREF Colour(design::TColour c);
int Scaled(int pixels, UINT dpi);
RECT Scaled(const design::TRect& r, UINT dpi);
// A font of the design at `dpi` (heights in pixels at 96 dots per inch).
HFONT MakeFont(const char* face, int height, bool bold, UINT dpi);

// Owns a font handle.
class TFont final {
public:
    TFont() = default;
    ~TFont() { Reset(nullptr); }
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;
    void Reset(HFONT font)
    {
        if (font_)
            ::DeleteObject(font_);
        font_ = font;
    }
    HFONT Get() const { return font_; }

private:
    HFONT font_ = nullptr;
};

// The classic single-pixel bevel: light on the top and left edges and dark
// on the others when raised, the other way round when sunken.
void DrawBevel(HDC dc, const RECT& r, bool raised);

// A top-level window or a control of ours: the object is found from its
// handle, and destroying the object destroys the window.
class TWindow {
public:
    TWindow() = default;
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    HWND Handle() const { return hwnd_; }
    UINT Dpi() const;

protected:
    // Registers the class on first use, with the program's icon and the
    // dialog colour as its background. `title` is also what assistive
    // technology reads.
    void Create(const wchar_t* className, DWORD exStyle, DWORD style, HWND parent, const std::wstring& title = {},
                HMENU id = nullptr);
    virtual LRESULT Message(UINT message, WPARAM w, LPARAM l);

    HWND hwnd_ = nullptr;

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l);
};

// A fixed-size window with a tool-window frame (a small title bar with only
// a close button), its client area as designed at its DPI.
void SetClientSize(HWND window, design::TSize size, UINT dpi);
void CentreOnWorkArea(HWND window);

// The program's message loop, and the one of each modal window in it: the
// main window's keys first, then the keyboard of the window that has the
// focus (Tab, arrows, Enter as OK, Escape as Cancel).
void SetMainWindow(HWND window, HACCEL keys);
void DispatchOne(MSG& message);
// Runs until the main window is closed; its exit code.
int RunMessageLoop();
// Shows `window` modally over `owner` until `done` is set (by the window's
// own handlers) or the program is asked to quit; leaves it hidden.
void RunModal(HWND window, HWND owner, const bool& done);
// The user's input gets no further than this, other messages do: the
// windows repaint and a progress window works while a run goes on.
void PumpMessages();

// A graphic push button that takes no keyboard focus: bold navy caption,
// bold yellow under the mouse, or a glyph at the window's scale. Clicks on
// the release of the left button over it, and with auto-repeat also 500 ms
// after the press and every 100 ms after that while it stays pressed. A
// click is a WM_COMMAND with its id to its parent.
class TSpeedButton final : public TWindow {
public:
    TSpeedButton(HWND parent, int id, const std::string& caption, COLORREF background, bool autoRepeat = false);
    // A glyph in place of a caption; `name` is what assistive technology reads.
    void SetGlyph(HBITMAP glyph, const std::string& name);
    void SetFont(HFONT bold) { font_ = bold; }
    void SetCaption(const std::string& caption);

protected:
    LRESULT Message(UINT message, WPARAM w, LPARAM l) override;

private:
    void Paint(HDC dc);
    bool Inside() const;
    void Click();
    void Release();

    int id_;
    std::wstring caption_;
    COLORREF background_;
    bool autoRepeat_;
    HBITMAP glyph_ = nullptr;
    HFONT font_ = nullptr;
    bool hot_ = false, pressed_ = false;
};

// A bevelled panel that, while active, scrolls one line of text across
// itself from its own timer, one pixel per step, starting over once the
// text has passed; drawn lowered, in bold.
class TSecretPanel final : public TWindow {
public:
    TSecretPanel(HWND parent, const std::string& text, COLORREF background);
    void SetActive(bool active);
    bool Active() const { return active_; }
    void SetFont(HFONT bold) { font_ = bold; }

protected:
    LRESULT Message(UINT message, WPARAM w, LPARAM l) override;

private:
    void Paint(HDC dc);

    std::wstring text_;
    COLORREF background_;
    HFONT font_ = nullptr;
    bool active_ = false;
    int offset_ = 0;
};

// A captioned frame of radio buttons in columns, raised outer edge and
// lowered inner edge, whose entries can be deleted. Takes the keyboard
// focus as one stop, on the selected entry.
class TRadioGroup final : public TWindow {
public:
    TRadioGroup(HWND parent, const std::string& caption, const std::vector<std::string>& items, int columns,
                COLORREF background);
    ~TRadioGroup() override;
    int ItemIndex() const;
    void SetItemIndex(int index);
    int Count() const { return int(buttons_.size()); }
    std::wstring Item(int index) const;
    void DeleteItem(int index);
    void SetColumns(int columns);
    int Columns() const { return columns_; }
    // Places the entries at the window's current size and font.
    void Arrange(HFONT font);
    HWND Selected() const;

protected:
    LRESULT Message(UINT message, WPARAM w, LPARAM l) override;

private:
    void MarkTabStop();

    std::wstring caption_;
    std::vector<HWND> buttons_;
    int columns_;
    COLORREF background_;
    HBRUSH brush_;
    HFONT font_ = nullptr;
};
