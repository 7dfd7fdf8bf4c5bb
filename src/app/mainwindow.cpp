#include "app/mainwindow.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QUrl>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/aboutform.h"
#include "app/passform.h"
#include "app/progressdialog.h"
#include "app/widgets/vlmaccessible.h"
#include "app/widgets/vlmwindow.h"
#include "desktop/design.h"
#include "desktop/exceptions.h"
#include "desktop/fileentries.h"
#include "desktop/outputname.h"
#include "ui_mainwindow.h"

namespace {

// Names as the job's file streams take them: the file system's own bytes,
// UTF-8 or not.
QByteArray NativeName(const QString& name) { return QFile::encodeName(name); }

QString ShownName(const QByteArray& name) { return QFile::decodeName(name); }

std::string FileName(const QString& name) { return NativeName(name).toStdString(); }

// The one local file a drag carries, named as the file system spells it;
// empty for anything else: text, other schemes, another host, a folder,
// several items.
QByteArray DroppedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().front();
    if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == "localhost"))
        return {};
    // The path's escapes give back the name's own bytes, UTF-8 or not.
    const QByteArray name = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const std::filesystem::path path(name.toStdString());
    std::error_code error;
    if (name.isEmpty() || std::filesystem::is_directory(path, error))
        return {};
    return name;
}

} // namespace

TVellumorForm::TVellumorForm(const QByteArrayList& arguments, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TVellumorForm>()),
      OpenDialog1(new QFileDialog(this, QString(), QString(), QString(design::AnyFileFilter) + " (*)")),
      SaveDialog1(new QFileDialog(this, QString(), QString(), QString(design::AnyFileFilter) + " (*)")),
      arguments_(arguments)
{
    // A window to assistive technology, not a pane; said before anything
    // it could be asked about.
    UseAccessibleRole(*this, QAccessible::Window);
    ui->setupUi(this);
    UseToolWindowFrame(*this);
    UseDesignedColours(*this);
    CentreWhenShown(*this, TCentring::FirstShow);
    // Neither dialog insists that the file exists, nor asks before replacing it.
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    OpenDialog1->setWindowTitle(design::OpenDialogTitle);
    SaveDialog1->setWindowTitle(design::SaveDialogTitle);
    // The flat buttons take no focus, so each command has a key of its own,
    // named in its tool tip.
    const auto shortcut = [](QAbstractButton* button, const QString& name, const QKeySequence& keys) {
        button->setShortcut(keys);
        button->setToolTip(name + " (" + keys.toString(QKeySequence::NativeText) + ")");
    };
    shortcut(ui->JvSpeedButton1, "Encrypt", QKeySequence(Qt::CTRL | Qt::Key_E));
    shortcut(ui->JvSpeedButton2, "Decrypt", QKeySequence(Qt::CTRL | Qt::Key_D));
    shortcut(ui->JvSpeedButton3, "About", QKeySequence(Qt::Key_F1));
    shortcut(ui->JvSpeedButton4, OpenDialog1->windowTitle(), QKeySequence(Qt::CTRL | Qt::Key_O));
    shortcut(ui->JvSpeedButton5, SaveDialog1->windowTitle(), QKeySequence(Qt::CTRL | Qt::Key_S));
    DescribeForAssistiveTechnology();

    const auto bind = [this](QAbstractButton* button, void (TVellumorForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { desktop::HandleExceptions(ShowException, [this, handler] { (this->*handler)(); }); });
    };
    bind(ui->JvSpeedButton1, &TVellumorForm::EncryptClick);
    bind(ui->JvSpeedButton2, &TVellumorForm::DecryptClick);
    bind(ui->JvSpeedButton3, &TVellumorForm::JvSpeedButton3Click);
    bind(ui->JvSpeedButton4, &TVellumorForm::InputClick);
    bind(ui->JvSpeedButton5, &TVellumorForm::OutputClick);

    // A file dropped on the window or the input box becomes the input; on
    // the output box, the output. The boxes take nothing else dropped.
    setAcceptDrops(true);
    ui->boxInputFile->installEventFilter(this);
    ui->boxOutputFile->installEventFilter(this);

    desktop::HandleExceptions(ShowException, [this] { FormCreate(); });
}

TVellumorForm::~TVellumorForm() = default;

void TVellumorForm::UseDialogs(TpassForm& passForm, TAboutForm& aboutForm)
{
    passForm_ = &passForm;
    aboutForm_ = &aboutForm;
}

void TVellumorForm::FormCreate()
{
    // The file managers' entries are a convenience: one that cannot be
    // written costs the start nothing else, and is said where a start's
    // troubles go.
    for (const desktop::TEntryNote& note :
         desktop::UpdateUserEntries(FileName(QCoreApplication::applicationFilePath())))
        std::cerr << "vellumor: " << note.text << '\n';
    setWindowTitle(windowTitle() + design::CaptionSuffix);
    ciphers_.DestroyUnlisted();
    ui->VevaMsg->setActive(true);
    ui->AlgsRadioGroup->setColumns(1);
    for (int i = 0; i < 3; ++i)
        ui->AlgsRadioGroup->DeleteItem(3);
    if (arguments_.size() == 1)
        SetFileName(*ui->boxInputFile, arguments_.front());
}

void TVellumorForm::SetFileName(TVlmEdit& box, const QByteArray& name)
{
    TNativeName& native = &box == ui->boxInputFile ? inputName_ : outputName_;
    native = {name, ShownName(name)};
    box.setText(native.shown);
    if (&box == ui->boxInputFile && OutputName().empty())
        SetFileName(*ui->boxOutputFile, QByteArray::fromStdString(SuggestedOutputName(name.toStdString())));
}

std::string TVellumorForm::FileNameIn(const TVlmEdit& box) const
{
    const TNativeName& native = &box == ui->boxInputFile ? inputName_ : outputName_;
    const QString text = box.EnteredText();
    // Once edited, the box's text is the name.
    return !text.isEmpty() && text == native.shown ? native.bytes.toStdString() : FileName(text);
}

std::string TVellumorForm::InputName() const { return FileNameIn(*ui->boxInputFile); }

std::string TVellumorForm::OutputName() const { return FileNameIn(*ui->boxOutputFile); }

namespace {

// Only a name is taken: the source may copy or link, never move (a source
// that honours a move would delete its file).
void AcceptAsCopy(QDropEvent* e)
{
    const Qt::DropAction action = e->possibleActions() & Qt::CopyAction   ? Qt::CopyAction
                                  : e->possibleActions() & Qt::LinkAction ? Qt::LinkAction
                                                                          : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        e->ignore();
        return;
    }
    e->setDropAction(action);
    e->accept();
}

} // namespace

void TVellumorForm::changeEvent(QEvent* e)
{
    // The focus mark shows from the start, not only after a first Tab: the
    // keyboard is how the commands are reached. Activation clears the mark's
    // switch, so it is set again as the window becomes active.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        setAttribute(Qt::WA_KeyboardFocusChange);
    QWidget::changeEvent(e);
}

void TVellumorForm::dragEnterEvent(QDragEnterEvent* e)
{
    if (!DroppedFile(e->mimeData()).isEmpty())
        AcceptAsCopy(e);
}

void TVellumorForm::dropEvent(QDropEvent* e) { DropFileName(*ui->boxInputFile, e); }

bool TVellumorForm::eventFilter(QObject* watched, QEvent* e)
{
    TVlmEdit* box = watched == ui->boxInputFile    ? ui->boxInputFile
                    : watched == ui->boxOutputFile ? ui->boxOutputFile
                                                   : nullptr;
    if (box == nullptr)
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        // A box would take Ctrl+E as "end of line": the window's commands
        // come first, wherever the focus is.
        if (IsCommandKey(*static_cast<QKeyEvent*>(e)))
            return true;
        return QWidget::eventFilter(watched, e);
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(e);
        if (DroppedFile(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            AcceptAsCopy(drag);
        return true;
    }
    case QEvent::Drop: DropFileName(*box, static_cast<QDropEvent*>(e)); return true;
    default: return QWidget::eventFilter(watched, e);
    }
}

void TVellumorForm::DropFileName(TVlmEdit& box, QDropEvent* e)
{
    const QByteArray name = DroppedFile(e->mimeData());
    if (name.isEmpty()) {
        e->ignore();
        return;
    }
    SetFileName(box, name);
    AcceptAsCopy(e);
}

bool TVellumorForm::IsCommandKey(const QKeyEvent& key) const
{
    const QKeySequence pressed(key.keyCombination());
    for (const QAbstractButton* button :
         {ui->JvSpeedButton1, ui->JvSpeedButton2, ui->JvSpeedButton3, ui->JvSpeedButton4, ui->JvSpeedButton5})
        if (button->shortcut() == pressed)
            return true;
    return false;
}

void TVellumorForm::DescribeForAssistiveTechnology()
{
    ui->boxInputFile->setAccessibleName("Input file");
    ui->boxInputFile->setAccessibleDescription("The file to encrypt or decrypt");
    ui->boxOutputFile->setAccessibleName("Output file");
    ui->boxOutputFile->setAccessibleDescription("The file to write; one that exists is replaced only when you agree");
    for (const auto& [browse, dialog] :
         {std::pair{ui->JvSpeedButton4, OpenDialog1}, {ui->JvSpeedButton5, SaveDialog1}}) {
        browse->setAccessibleName(dialog->windowTitle());
        browse->setAccessibleDescription("Opens a file dialog (" +
                                         browse->shortcut().toString(QKeySequence::NativeText) + ")");
    }
    ui->AlgsRadioGroup->setAccessibleDescription("The cipher that Encrypt and Decrypt use");
}

int TVellumorForm::AlgorithmIndex() const { return ui->AlgsRadioGroup->itemIndex(); }

TVLM_cipher* TVellumorForm::CipherAt(int index) const { return ciphers_.At(index); }

void TVellumorForm::RunJob(TFileJobDirection direction)
{
    // The prompt lets paint and timer events through before the work; a
    // click they bring, such as the held Encrypt button repeating, is
    // ignored until this run ends.
    if (jobRunning_)
        return;
    const QScopedValueRollback<bool> running(jobRunning_, true);
    TJobProgressDialog progress(*this, direction == TFileJobDirection::Encrypt ? design::EncryptingTitle
                                                                               : design::DecryptingTitle);
    FileJob(direction, *this, *passForm_, messages_, *files_, &progress);
}

void TVellumorForm::EncryptClick() { RunJob(TFileJobDirection::Encrypt); }

void TVellumorForm::DecryptClick() { RunJob(TFileJobDirection::Decrypt); }

void TVellumorForm::Browse(bool save)
{
    QFileDialog& dialog = save ? *SaveDialog1 : *OpenDialog1;
    TVlmEdit& box = save ? *ui->boxOutputFile : *ui->boxInputFile;
    dialog.selectFile(QString());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SetFileName(box, NativeName(dialog.selectedFiles().front()));
}

void TVellumorForm::InputClick() { Browse(false); }

void TVellumorForm::OutputClick() { Browse(true); }

void TVellumorForm::JvSpeedButton3Click()
{
    aboutForm_->SetTitle(windowTitle());
    aboutForm_->exec();
}
