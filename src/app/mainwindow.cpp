#include "app/mainwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QScopedValueRollback>

#include "app/aboutform.h"
#include "app/passform.h"
#include "app/shellverb.h"
#include "app/widgets/vlmwindow.h"
#include "cipher/algorithms/cast128.h"
#include "cipher/algorithms/cast256.h"
#include "cipher/algorithms/des.h"
#include "cipher/algorithms/ice.h"
#include "cipher/algorithms/rijndael.h"
#include "cipher/algorithms/twofish.h"
#include "ui_mainwindow.h"

namespace {

template <class T>
void Destroy(T*& component)
{
    delete component;
    component = nullptr;
}

std::string FileName(const QString& name) { return QFile::encodeName(name).toStdString(); }

} // namespace

TVellumorForm::TVellumorForm(const QStringList& arguments, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TVellumorForm>()),
      OpenDialog1(new QFileDialog(this, QString(), QString(), "Any file (*)")),
      SaveDialog1(new QFileDialog(this, QString(), QString(), "Any file (*)")), arguments_(arguments),
      VLM_cast128(new TVLM_cast128(&components_)), VLM_cast256(new TVLM_cast256(&components_)),
      VLM_ice(new TVLM_ice(&components_)), VLM_des(new TVLM_des(&components_)),
      VLM_twofish(new TVLM_twofish(&components_)), VLM_rijndael(new TVLM_rijndael(&components_))
{
    ui->setupUi(this);
    UseToolWindowFrame(*this);
    UseDesignedColours(*this);
    CentreWhenShown(*this, TCentring::FirstShow);
    // Neither dialog insists that the file exists, nor asks before replacing it.
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    OpenDialog1->setWindowTitle("Choose the input file");
    SaveDialog1->setWindowTitle("Choose the output file");
    // The flat buttons take no focus, so each command has a key of its own.
    const auto shortcut = [](QAbstractButton* button, const QKeySequence& keys) {
        button->setShortcut(keys);
        button->setToolTip(button->text() + " (" + keys.toString(QKeySequence::NativeText) + ")");
    };
    shortcut(ui->JvSpeedButton1, QKeySequence(Qt::CTRL | Qt::Key_E));
    shortcut(ui->JvSpeedButton2, QKeySequence(Qt::CTRL | Qt::Key_D));
    shortcut(ui->JvSpeedButton3, QKeySequence(Qt::Key_F1));

    const auto bind = [this](QAbstractButton* button, void (TVellumorForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { HandleExceptions([this, handler] { (this->*handler)(); }); });
    };
    bind(ui->JvSpeedButton1, &TVellumorForm::EncryptClick);
    bind(ui->JvSpeedButton2, &TVellumorForm::DecryptClick);
    bind(ui->JvSpeedButton3, &TVellumorForm::JvSpeedButton3Click);
    bind(ui->JvSpeedButton4, &TVellumorForm::InputClick);
    bind(ui->JvSpeedButton5, &TVellumorForm::OutputClick);

    HandleExceptions([this] { FormCreate(); });
}

TVellumorForm::~TVellumorForm() = default;

void TVellumorForm::UseDialogs(TpassForm& passForm, TAboutForm& aboutForm)
{
    passForm_ = &passForm;
    aboutForm_ = &aboutForm;
}

void TVellumorForm::FormCreate()
{
    RegisterExplorerVerb(FileName(QDir::toNativeSeparators(QCoreApplication::applicationFilePath())));
    setWindowTitle(windowTitle() + " Veva");
    Destroy(VLM_cast256);
    Destroy(VLM_rijndael);
    Destroy(VLM_twofish);
    ui->VevaMsg->setActive(true);
    ui->AlgsRadioGroup->setColumns(1);
    for (int i = 0; i < 3; ++i)
        ui->AlgsRadioGroup->DeleteItem(3);
    if (arguments_.size() == 1)
        ui->boxInputFile->setText(arguments_.front());
}

std::string TVellumorForm::InputName() const { return FileName(ui->boxInputFile->Text()); }

std::string TVellumorForm::OutputName() const { return FileName(ui->boxOutputFile->Text()); }

int TVellumorForm::AlgorithmIndex() const { return ui->AlgsRadioGroup->itemIndex(); }

TVLM_cipher* TVellumorForm::CipherAt(int index) const
{
    // In the order of the list as designed.
    const std::array<TVLM_cipher*, 6> ciphers{VLM_ice, VLM_des, VLM_cast128, VLM_cast256, VLM_rijndael, VLM_twofish};
    return index >= 0 && index < int(ciphers.size()) ? ciphers[std::size_t(index)] : nullptr;
}

void TVellumorForm::RunJob(TFileJobDirection direction)
{
    // The prompt lets paint and timer events through before the work; a
    // click they bring, such as the held Encrypt button repeating, is
    // ignored until this run ends.
    if (jobRunning_)
        return;
    const QScopedValueRollback<bool> running(jobRunning_, true);
    FileJob(direction, *this, *passForm_, messages_, *files_);
}

void TVellumorForm::EncryptClick() { RunJob(TFileJobDirection::Encrypt); }

void TVellumorForm::DecryptClick() { RunJob(TFileJobDirection::Decrypt); }

void TVellumorForm::Browse(bool save)
{
    QFileDialog& dialog = save ? *SaveDialog1 : *OpenDialog1;
    TVlmEdit& box = save ? *ui->boxOutputFile : *ui->boxInputFile;
    dialog.selectFile(QString());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        box.setText(dialog.selectedFiles().front());
}

void TVellumorForm::InputClick() { Browse(false); }

void TVellumorForm::OutputClick() { Browse(true); }

void TVellumorForm::JvSpeedButton3Click()
{
    aboutForm_->SetTitle(windowTitle());
    aboutForm_->exec();
}
