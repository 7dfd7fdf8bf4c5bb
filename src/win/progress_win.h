// The progress of a long run: share, bytes and time left, with Cancel.
#pragma once

#include <memory>
#include <string>

#include "job/filejob.h"
#include "win/window_win.h"

class TProgressWindow;

class TJobProgressWindow final : public IJobProgress {
public:
    // `title`: "Encrypting" or "Decrypting". The owner takes no input while
    // the pass runs.
    TJobProgressWindow(HWND owner, const std::string& title);
    ~TJobProgressWindow() override;

    // False once Cancel was pressed, the window closed, or the program asked
    // to end.
    bool Progress(std::uint64_t done, std::uint64_t total) override;
    void Ended() override;

private:
    HWND owner_;
    std::wstring title_;
    std::unique_ptr<TProgressWindow> window_;
    unsigned long long showAfter_, start_ = 0, lastEvents_ = 0;
    bool started_ = false;
};
