// The main window: the two file name boxes with their browse buttons, the
// algorithm list, the Encrypt, Decrypt and About commands, the banner and
// the cipher objects.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "desktop/formciphers.h"
#include "job/filejob.h"
#include "platform/files.h"
#include "win/messages_win.h"
#include "win/window_win.h"

class TpassForm;
class TAboutForm;

class TVellumorForm final : public TWindow, public IFileJobSource {
public:
    // `arguments` excludes the program's name; exactly one names the input.
    explicit TVellumorForm(const std::vector<std::wstring>& arguments);
    ~TVellumorForm() override;

    // The dialogs are created after this window and live as long.
    void UseDialogs(TpassForm& passForm, TAboutForm& aboutForm);
    void Show();

    std::string InputName() const override;
    std::string OutputName() const override;
    int AlgorithmIndex() const override;
    TVLM_cipher* CipherAt(int index) const override;

protected:
    LRESULT Message(UINT message, WPARAM w, LPARAM l) override;

private:
    void FormCreate();
    void EncryptClick();
    void DecryptClick();
    void InputClick();
    void OutputClick();
    void JvSpeedButton3Click();

    void Command(int id);
    void Layout(UINT dpi);
    void Browse(bool save);
    void RunJob(TFileJobDirection direction);
    void DropFiles(HDROP drop);
    std::string FileNameIn(HWND box, const char* placeholder) const;
    // Sets a box's name; an input fills an empty output box with its SuggestedOutputName.
    void SetFileName(HWND box, const std::wstring& name);

    std::vector<std::wstring> arguments_;
    TpassForm* passForm_ = nullptr;
    TAboutForm* aboutForm_ = nullptr;
    TMessageBoxes messages_;
    bool jobRunning_ = false;
    bool shown_ = false;
    HWND focus_ = nullptr; // the control to give the focus back to
    std::unique_ptr<IFileSystem> files_ = CreateFileSystem();
    HBRUSH background_;
    HBITMAP openGlyph_, saveGlyph_;
    HACCEL keys_;
    HWND tips_ = nullptr;
    TFont font_, boxFont_, boldFont_;

    // The cipher objects under their design names; three leave at creation.
    TFormCiphers ciphers_;

public:
    std::unique_ptr<TRadioGroup> AlgsRadioGroup;
    HWND boxInputFile = nullptr;
    HWND boxOutputFile = nullptr;
    std::unique_ptr<TSpeedButton> JvSpeedButton1; // Encrypt
    std::unique_ptr<TSpeedButton> JvSpeedButton2; // Decrypt
    std::unique_ptr<TSpeedButton> JvSpeedButton3; // About
    std::unique_ptr<TSpeedButton> JvSpeedButton4; // input browse
    std::unique_ptr<TSpeedButton> JvSpeedButton5; // output browse
    std::unique_ptr<TSecretPanel> VevaMsg;
};
