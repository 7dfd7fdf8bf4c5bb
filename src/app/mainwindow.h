// The main window: the two file name boxes, the algorithm list, the
// Encrypt, Decrypt and About commands, the banner and the cipher objects.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

#include "app/messages.h"
#include "desktop/formciphers.h"
#include "job/filejob.h"
#include "platform/files.h"

namespace Ui {
class TVellumorForm;
}

class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QFileDialog;
class TVlmEdit;
class TpassForm;
class TAboutForm;

class TVellumorForm final : public QWidget, public IFileJobSource {
    Q_OBJECT

public:
    // The controls under their design names (those of mainwindow.ui), by
    // what they are; the handlers are named after them (JvSpeedButton3Click).
    struct TControlNames {
        static constexpr const char* AlgorithmList = "AlgsRadioGroup";
        static constexpr const char* InputBox = "boxInputFile";
        static constexpr const char* InputBrowse = "JvSpeedButton4";
        static constexpr const char* OutputBox = "boxOutputFile";
        static constexpr const char* OutputBrowse = "JvSpeedButton5";
        static constexpr const char* Encrypt = "JvSpeedButton1";
        static constexpr const char* Decrypt = "JvSpeedButton2";
        static constexpr const char* About = "JvSpeedButton3";
        static constexpr const char* Banner = "VevaMsg";
    };

    // `arguments` excludes the program's name; exactly one names the input.
    explicit TVellumorForm(const QByteArrayList& arguments, QWidget* parent = nullptr);
    ~TVellumorForm() override;

    // The dialogs are created after this window and live as long.
    void UseDialogs(TpassForm& passForm, TAboutForm& aboutForm);

    std::string InputName() const override;
    std::string OutputName() const override;
    int AlgorithmIndex() const override;
    TVLM_cipher* CipherAt(int index) const override;

protected:
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // A name as the file system spells it, and the text its box shows for
    // it: a name that is not valid UTF-8 does not survive the trip through
    // the box's text, so the bytes are kept while the box still shows them.
    struct TNativeName {
        QByteArray bytes;
        QString shown;
    };

    void FormCreate();
    void EncryptClick();
    void DecryptClick();
    void InputClick();
    void OutputClick();
    void JvSpeedButton3Click();

    // True for a key that one of the commands answers to.
    bool IsCommandKey(const QKeyEvent& key) const;
    // Names and descriptions for what the controls' looks alone convey.
    void DescribeForAssistiveTechnology();
    void Browse(bool save);
    void SetFileName(TVlmEdit& box, const QByteArray& name);
    std::string FileNameIn(const TVlmEdit& box) const;
    // Takes a drop of one local file into the box, or refuses it.
    void DropFileName(TVlmEdit& box, QDropEvent* e);
    void RunJob(TFileJobDirection direction);

    std::unique_ptr<Ui::TVellumorForm> ui;
    QFileDialog* OpenDialog1;
    QFileDialog* SaveDialog1;
    QByteArrayList arguments_;
    TNativeName inputName_, outputName_;
    TpassForm* passForm_ = nullptr;
    TAboutForm* aboutForm_ = nullptr;
    TMessageBoxes messages_;
    bool jobRunning_ = false;
    std::unique_ptr<IFileSystem> files_ = CreateFileSystem();

    // The cipher objects under their design names; three leave at creation.
    TFormCiphers ciphers_;
};
