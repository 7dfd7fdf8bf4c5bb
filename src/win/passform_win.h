// The modal dialog that asks for the pass phrase of one command.
#pragma once

#include <memory>

#include "job/filejob.h"
#include "win/window_win.h"

class TpassForm final : public TWindow, public IPassphrasePrompt {
public:
    TpassForm(HWND owner, IMessageDisplay& messages);
    ~TpassForm() override;

    // Empties the box before and after, so the pass phrase stays in it only
    // while the dialog is up; the bytes are the text's in the ANSI code
    // page, and a text with a character the page lacks is refused and asked
    // again. Enter is OK; Escape and the close box are Cancel.
    bool Prompt(TSecret& passphrase, TPassphraseRequest request) override;

    HWND Box() const { return boxPass; }

protected:
    LRESULT Message(UINT message, WPARAM w, LPARAM l) override;

private:
    void Layout(UINT dpi);
    void Close(bool ok);
    void ClearBox();

    HWND owner_;
    IMessageDisplay& messages_;
    HWND boxPass = nullptr;
    std::unique_ptr<TSpeedButton> JvSpeedButton3; // "Enter password phrase": OK
    std::unique_ptr<TSpeedButton> JvSpeedButton1; // "Cancel"
    TFont boxFont_, boldFont_;
    HBRUSH background_;
    bool done_ = false, ok_ = false;
};
