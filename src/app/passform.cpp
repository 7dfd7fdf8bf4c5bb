#include "app/passform.h"

#include "app/messages.h"
#include "app/widgets/vlmwindow.h"
#include "cipher/wipe.h"
#include "desktop/design.h"
#include "ui_passform.h"

#include <QCoreApplication>

TpassForm::TpassForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TpassForm>())
{
    ui->setupUi(this);
    designedTitle_ = windowTitle();
    designedOk_ = ui->JvSpeedButton3->text();
    UseToolWindowFrame(*this);
    UseDesignedColours(*this);
    CentreWhenShown(*this, TCentring::EveryShow);
    connect(ui->boxPass, &TVlmEdit::keyDown, this, [this](int key) { boxPassKeyDown(key); });
}

TpassForm::~TpassForm() = default;

namespace {

// The key is made from the pass phrase's bytes in the system's 8-bit
// encoding (the ANSI code page on Windows), where a character it lacks would
// become a "?" like any other: refused instead, so that no two pass phrases
// key alike. False, with `passphrase` untouched, for such a pass phrase.
bool EncodeLosslessly(const QString& text, TSecret& passphrase)
{
    QByteArray bytes = text.toLocal8Bit();
    const TWipeOnExit wipeBytes(bytes);
    QString back = QString::fromLocal8Bit(bytes);
    const TWipeOnExit wipeBack(back);
    if (back != text)
        return false;
    passphrase.Clear();
    passphrase.Append(bytes.constData(), std::size_t(bytes.size()));
    return true;
}

} // namespace

bool TpassForm::Prompt(TSecret& passphrase, TPassphraseRequest request)
{
    // The confirmation says so on its largest text too, not only in the
    // small title, so that it is not taken for the first asking again.
    const bool confirm = request == TPassphraseRequest::Confirm;
    setWindowTitle(confirm ? QString(design::ConfirmTitle) : designedTitle_);
    ui->JvSpeedButton3->setText(confirm ? QString(design::ConfirmOkCaption) : designedOk_);
    for (;;) {
        // setText, unlike clear, also drops the undo history that holds what was typed.
        ui->boxPass->setText(QString());
        const bool ok = exec() == mrOk;
        QString text = ui->boxPass->text();
        // Emptied first, so that `text` holds the only reference to the box's
        // characters and the wipe below overwrites them rather than a copy.
        ui->boxPass->setText(QString());
        const TWipeOnExit wipeText(text);
        if (ok && !EncodeLosslessly(text, passphrase)) {
            TMessageBoxes().ShowMessage(TMessageKind::Warning, design::PassphraseNotEncodable, {});
            continue;
        }
        // The dialog is gone from the screen, and the windows beneath show
        // again, before a long run; input waits, so no command starts meanwhile.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return ok;
    }
}

void TpassForm::reject() { done(mrCancel); }

void TpassForm::boxPassKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        done(mrOk);
}
