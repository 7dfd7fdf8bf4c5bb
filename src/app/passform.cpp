#include "app/passform.h"

#include "app/widgets/vlmwindow.h"
#include "cipher/wipe.h"
#include "ui_passform.h"

TpassForm::TpassForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TpassForm>())
{
    ui->setupUi(this);
    UseToolWindowFrame(*this);
    CentreWhenShown(*this, TCentring::EveryShow);
    connect(ui->boxPass, &TVlmEdit::keyDown, this, [this](int key) { boxPassKeyDown(key); });
}

TpassForm::~TpassForm() = default;

bool TpassForm::Prompt(std::string& passphrase)
{
    ui->boxPass->clear();
    if (exec() != mrOk)
        return false;
    QByteArray bytes = ui->boxPass->text().toLocal8Bit();
    passphrase.assign(bytes.constData(), std::size_t(bytes.size()));
    SecureZero(bytes.data(), std::size_t(bytes.size()));
    return true;
}

void TpassForm::reject() { done(mrCancel); }

void TpassForm::boxPassKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        done(mrOk);
}
