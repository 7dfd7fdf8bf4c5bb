// The About box: the program's name (the main window's caption), version,
// rights notice, the maker's web address as a link, and the icon.
#pragma once

#include <memory>
#include <string>

#include "win/window_win.h"

class TUrlLabel;

class TAboutForm final : public TWindow {
public:
    explicit TAboutForm(HWND owner);
    ~TAboutForm() override;

    void SetTitle(const std::wstring& title);
    // Modal until closed by its close box or Escape.
    void ShowModal();
    const std::wstring& Title() const { return title_; }

protected:
    LRESULT Message(UINT message, WPARAM w, LPARAM l) override;

private:
    void FormCreate();
    void URLLabel1Click();
    void Layout(UINT dpi);
    void Paint(HDC dc);

    HWND owner_;
    std::wstring title_;
    HICON LogoImage = nullptr;
    std::unique_ptr<TUrlLabel> URLLabel1;
    TFont font_, titleFont_, boldFont_;
    bool done_ = false;
};
