#include "win/mainwindow_win.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include "desktop/exceptions.h"
#include "desktop/outputname.h"
#include "desktop/shellverb.h"
#include "platform/files_win.h"
#include "win/aboutform_win.h"
#include "win/passform_win.h"
#include "win/progress_win.h"
#include "win/resources_win.h"

namespace {

// The commands, from their buttons and from their keys. Not IDOK or
// IDCANCEL, which Enter and Escape send to the window.
enum TCommand : int { CmEncrypt = 201, CmDecrypt, CmAbout, CmInputBrowse, CmOutputBrowse };

// The flat buttons take no focus, so each command has a key of its own;
// the window's keys win over a box's own.
HACCEL CreateKeys()
{
    // FVIRTKEY matches the key rather than a typed character, so Caps Lock makes no difference; a
    // letter's virtual key code is its capital.
    ACCEL keys[] = {
        {FVIRTKEY | FCONTROL, 'E', CmEncrypt},
        {FVIRTKEY | FCONTROL, 'D', CmDecrypt},
        {FVIRTKEY, VK_F1, CmAbout},
        {FVIRTKEY | FCONTROL, 'O', CmInputBrowse},
        {FVIRTKEY | FCONTROL, 'S', CmOutputBrowse},
    };
    return ::CreateAcceleratorTableW(keys, int(std::size(keys)));
}

std::wstring ProgramPath()
{
    // 32768 characters hold the longest path Windows gives, 32767, and its terminator. The call
    // returns the length without the terminator, or 0 on failure, which leaves an empty string.
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
    return path;
}

// `folder`, or the user's documents where it is empty.
std::wstring StartFolder(const std::string& folder)
{
    if (!folder.empty())
        return Wide(folder);
    PWSTR documents = nullptr;
    std::wstring path;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents)))
        path = documents;
    ::CoTaskMemFree(documents);
    return path;
}

std::wstring TextOf(HWND window)
{
    // One character more than the text, because GetWindowTextW needs room for the terminator but
    // does not count it in its result. For an empty window the buffer is 1 long and the second
    // resize cuts it to 0.
    std::wstring text(std::size_t(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(::GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

} // namespace

TVellumorForm::TVellumorForm(const std::vector<std::wstring>& arguments)
    : arguments_(arguments), background_(::CreateSolidBrush(Colour(design::MainBackground))),
      openGlyph_(HBITMAP(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(VLM_GLYPH_OPEN), IMAGE_BITMAP, 0, 0,
                                      LR_CREATEDIBSECTION))),
      saveGlyph_(HBITMAP(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(VLM_GLYPH_SAVE), IMAGE_BITMAP, 0, 0,
                                      LR_CREATEDIBSECTION))),
      keys_(CreateKeys())
{
    Create(L"VlmVellumorForm", WS_EX_TOOLWINDOW | WS_EX_APPWINDOW, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, nullptr,
           Wide(design::ApplicationTitle));
    ::SetClassLongPtrW(hwnd_, GCLP_HBRBACKGROUND, LONG_PTR(background_));
    const COLORREF background = Colour(design::MainBackground);
    // Created in the keyboard's order: the list, the input box, the output box.
    AlgsRadioGroup = std::make_unique<TRadioGroup>(
        hwnd_, design::AlgorithmCaption, std::vector<std::string>(design::Algorithms.begin(), design::Algorithms.end()),
        design::DesignedColumns, background);
    AlgsRadioGroup->SetItemIndex(0);
    const auto box = [this](const char* placeholder, const char* name) {
        // An edit box is read by the label before it: this one is never shown.
        ::CreateWindowExW(0, L"STATIC", Wide(name).c_str(), WS_CHILD | SS_NOPREFIX, 0, 0, 0, 0, hwnd_, nullptr,
                          ::GetModuleHandleW(nullptr), nullptr);
        const HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0,
                                            0, 0, hwnd_, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(edit, EM_SETCUEBANNER, FALSE, LPARAM(Wide(placeholder).c_str()));
        ::SendMessageW(edit, EM_SETLIMITTEXT, 32767, 0);
        return edit;
    };
    boxInputFile = box(design::InputPlaceholder, design::InputBoxName);
    boxOutputFile = box(design::OutputPlaceholder, design::OutputBoxName);
    JvSpeedButton4 = std::make_unique<TSpeedButton>(hwnd_, CmInputBrowse, "", background);
    JvSpeedButton4->SetGlyph(openGlyph_, design::OpenDialogTitle);
    JvSpeedButton5 = std::make_unique<TSpeedButton>(hwnd_, CmOutputBrowse, "", background);
    JvSpeedButton5->SetGlyph(saveGlyph_, design::SaveDialogTitle);
    JvSpeedButton1 = std::make_unique<TSpeedButton>(hwnd_, CmEncrypt, design::EncryptCaption, background, true);
    JvSpeedButton2 = std::make_unique<TSpeedButton>(hwnd_, CmDecrypt, design::DecryptCaption, background);
    JvSpeedButton3 = std::make_unique<TSpeedButton>(hwnd_, CmAbout, design::AboutCaption, background);
    VevaMsg = std::make_unique<TSecretPanel>(hwnd_, design::BannerText, Colour(design::BannerBackground));

    // Each button says what it does and its key.
    tips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0,
                              0, hwnd_, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    const std::pair<TSpeedButton*, const wchar_t*> tips[] = {
        {JvSpeedButton1.get(), L"Encrypt (Ctrl+E)"},
        {JvSpeedButton2.get(), L"Decrypt (Ctrl+D)"},
        {JvSpeedButton3.get(), L"About (F1)"},
        {JvSpeedButton4.get(), L"Choose the input file (Ctrl+O)"},
        {JvSpeedButton5.get(), L"Choose the output file (Ctrl+S)"},
    };
    for (const auto& [button, text] : tips) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = hwnd_;
        tool.uId = UINT_PTR(button->Handle());
        tool.lpszText = const_cast<wchar_t*>(text);
        ::SendMessageW(tips_, TTM_ADDTOOLW, 0, LPARAM(&tool));
    }
    // A file dropped on the window or the input box becomes the input; on
    // the output box, the output.
    ::DragAcceptFiles(hwnd_, TRUE);
    Layout(Dpi());
    SetMainWindow(hwnd_, keys_);
    FormCreate();
}

TVellumorForm::~TVellumorForm()
{
    // Withdrawn before the table is destroyed, so that DispatchOne cannot try keys through a dead
    // handle.
    SetMainWindow(nullptr, nullptr);
    ::DestroyAcceleratorTable(keys_);
    ::DeleteObject(openGlyph_);
    ::DeleteObject(saveGlyph_);
}

void TVellumorForm::UseDialogs(TpassForm& passForm, TAboutForm& aboutForm)
{
    passForm_ = &passForm;
    aboutForm_ = &aboutForm;
}

void TVellumorForm::FormCreate()
{
    // Written per user, which needs no administrator; a failure is shown and
    // the remaining steps still run, so the window is whole and the file it
    // was started with is kept.
    desktop::HandleExceptions(ShowException, [] { RegisterExplorerVerb(Utf8FromWide(ProgramPath())); });
    ::SetWindowTextW(hwnd_, (TextOf(hwnd_) + Wide(design::CaptionSuffix)).c_str());
    ciphers_.DestroyUnlisted();
    VevaMsg->SetActive(true);
    AlgsRadioGroup->SetColumns(1);
    for (std::size_t i = design::KeptAlgorithms; i < design::Algorithms.size(); ++i)
        AlgsRadioGroup->DeleteItem(design::KeptAlgorithms);
    if (arguments_.size() == 1)
        SetFileName(boxInputFile, arguments_.front());
}

void TVellumorForm::Show()
{
    // Centred only the first time, so that a later call leaves the window where the user has moved
    // it.
    if (!shown_)
        CentreOnWorkArea(hwnd_);
    shown_ = true;
    ::ShowWindow(hwnd_, SW_SHOW);
    ::SetForegroundWindow(hwnd_);
    // The list has the focus first, and the focus shows from the start.
    focus_ = AlgsRadioGroup->Selected();
    ::SetFocus(focus_);
    ::SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

// Makes the fonts for this DPI, sizes the window and then places the controls. It computes from
// the design's sizes and not from the present ones, so repeated DPI changes add up no rounding.
void TVellumorForm::Layout(UINT dpi)
{
    font_.Reset(MakeFont(design::FontFace, design::FontHeight, false, dpi));
    boxFont_.Reset(MakeFont(design::FontFace, design::BoxFontHeight, false, dpi));
    boldFont_.Reset(MakeFont(design::FontFace, design::FontHeight, true, dpi));
    SetClientSize(hwnd_, design::MainClient, dpi);
    const auto place = [](HWND window, const RECT& r) {
        ::SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // A box's text sits in the middle of its white field, as in a flat box.
    const int line = Scaled(-design::BoxFontHeight, dpi) + Scaled(4, dpi);
    for (auto [edit, rect] : {std::pair{boxInputFile, design::InputBox}, {boxOutputFile, design::OutputBox}}) {
        const RECT field = Scaled(rect, dpi);
        ::SendMessageW(edit, WM_SETFONT, WPARAM(boxFont_.Get()), FALSE);
        // Half of the spare height goes above the text: a field from 50 to 74 with a line of 18
        // gives 50 + (24 - 18) / 2 = 53.
        const int top = field.top + (field.bottom - field.top - line) / 2;
        // The edit control is smaller than its field, by 2 design pixels at either side; WM_PAINT
        // fills the whole field white so that the two look like one box.
        place(edit, {field.left + Scaled(2, dpi), top, field.right - Scaled(2, dpi), top + line});
    }
    const std::pair<TSpeedButton*, design::TRect> buttons[] = {
        {JvSpeedButton1.get(), design::EncryptButton}, {JvSpeedButton2.get(), design::DecryptButton},
        {JvSpeedButton3.get(), design::AboutButton},   {JvSpeedButton4.get(), design::InputBrowse},
        {JvSpeedButton5.get(), design::OutputBrowse},
    };
    for (const auto& [button, rect] : buttons) {
        button->SetFont(boldFont_.Get());
        place(button->Handle(), Scaled(rect, dpi));
    }
    // Placed before Arrange, which divides up the group's client area as it finds it.
    place(AlgsRadioGroup->Handle(), Scaled(design::AlgorithmList, dpi));
    AlgsRadioGroup->Arrange(font_.Get());
    VevaMsg->SetFont(boldFont_.Get());
    place(VevaMsg->Handle(), Scaled(design::Banner, dpi));
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

std::string TVellumorForm::FileNameIn(HWND box, const char* placeholder) const
{
    // Typing the placeholder's text counts as leaving the box empty.
    const std::wstring text = TextOf(box);
    // Only an exact match counts as empty; with one more space the text is taken as a name.
    return text == Wide(placeholder) ? std::string() : Utf8FromWide(text);
}

void TVellumorForm::SetFileName(HWND box, const std::wstring& name)
{
    ::SetWindowTextW(box, name.c_str());
    if (box == boxInputFile && OutputName().empty())
        ::SetWindowTextW(boxOutputFile, Wide(SuggestedOutputName(Utf8FromWide(name))).c_str());
}

std::string TVellumorForm::InputName() const { return FileNameIn(boxInputFile, design::InputPlaceholder); }

std::string TVellumorForm::OutputName() const { return FileNameIn(boxOutputFile, design::OutputPlaceholder); }

int TVellumorForm::AlgorithmIndex() const { return AlgsRadioGroup->ItemIndex(); }

TVLM_cipher* TVellumorForm::CipherAt(int index) const { return ciphers_.At(index); }

// Runs one job on the window's own thread and returns when it has ended. The dialogs and the
// progress window handle messages meanwhile, so a command can arrive here again before the first
// call is done.
void TVellumorForm::RunJob(TFileJobDirection direction)
{
    // A click that comes while a run's windows are up, such as the held
    // Encrypt button repeating, is ignored until the run ends.
    if (jobRunning_)
        return;
    jobRunning_ = true;
    // Clears the flag in a destructor, so that an exception from the job, shown by
    // HandleExceptions, does not block later runs.
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{jobRunning_};
    // The held button lets go before any window opens.
    ::ReleaseCapture();
    // Declared after the reset object and so destroyed before it: the main window is enabled again
    // before the flag permits another run.
    TJobProgressWindow progress(hwnd_, direction == TFileJobDirection::Encrypt ? design::EncryptingTitle
                                                                               : design::DecryptingTitle);
    FileJob(direction, *this, *passForm_, messages_, *files_, &progress);
}

void TVellumorForm::EncryptClick() { RunJob(TFileJobDirection::Encrypt); }

void TVellumorForm::DecryptClick() { RunJob(TFileJobDirection::Decrypt); }

void TVellumorForm::Browse(bool save)
{
    // Neither dialog insists that the file exists, nor asks before replacing it.
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring filter = Wide(design::AnyFileFilter) + L'\0' + L"*.*" + L'\0';
    const std::wstring title = Wide(save ? design::SaveDialogTitle : design::OpenDialogTitle);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = hwnd_;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
    dialog.lpstrTitle = title.c_str();
    const std::wstring folder = StartFolder(BrowseFolder(save ? OutputName() : InputName(), InputName()));
    dialog.lpstrInitialDir = folder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (save ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog))
        SetFileName(save ? boxOutputFile : boxInputFile, name.data());
}

void TVellumorForm::InputClick() { Browse(false); }

void TVellumorForm::OutputClick() { Browse(true); }

void TVellumorForm::JvSpeedButton3Click()
{
    // Takes the caption as it stands now, with the suffix that FormCreate added.
    aboutForm_->SetTitle(TextOf(hwnd_));
    aboutForm_->ShowModal();
}

void TVellumorForm::DropFiles(HDROP drop)
{
    // One file, not a folder; anything else is refused. The name is all that
    // is taken, so the source keeps its file.
    POINT at{};
    ::DragQueryPoint(drop, &at);
    std::wstring name;
    if (::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
        name.resize(::DragQueryFileW(drop, 0, nullptr, 0) + 1);
        name.resize(::DragQueryFileW(drop, 0, name.data(), UINT(name.size())));
    }
    ::DragFinish(drop);
    const DWORD attributes = name.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    const RECT output = Scaled(design::OutputBox, Dpi());
    SetFileName(::PtInRect(&output, at) ? boxOutputFile : boxInputFile, name);
}

void TVellumorForm::Command(int id)
{
    switch (id) {
    case CmEncrypt: EncryptClick(); break;
    case CmDecrypt: DecryptClick(); break;
    case CmAbout: JvSpeedButton3Click(); break;
    case CmInputBrowse: InputClick(); break;
    case CmOutputBrowse: OutputClick(); break;
    // The edit boxes were made without an identifier, so their notifications arrive as 0 and end
    // here, as do IDOK and IDCANCEL.
    default: break;
    }
}

LRESULT TVellumorForm::Message(UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    case WM_COMMAND: desktop::HandleExceptions(ShowException, [this, w] { Command(LOWORD(w)); }); return 0;
    case WM_DROPFILES: DropFiles(HDROP(w)); return 0;
    case WM_ACTIVATE:
        // The focus comes back to where it was when the window was left.
        if (LOWORD(w) == WA_INACTIVE) {
            const HWND focus = ::GetFocus();
            if (focus && ::IsChild(hwnd_, focus))
                focus_ = focus;
        } else if (focus_ && ::IsWindow(focus_)) {
            ::SetFocus(focus_);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(hwnd_, &paint);
        for (const design::TRect& field : {design::InputBox, design::OutputBox}) {
            const RECT r = Scaled(field, Dpi());
            ::FillRect(dc, &r, HBRUSH(::GetStockObject(WHITE_BRUSH)));
        }
        ::EndPaint(hwnd_, &paint);
        return 0;
    }
    case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(l);
        ::SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Layout(HIWORD(w));
        return 0;
    }
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
    default: return TWindow::Message(message, w, l);
    }
}
