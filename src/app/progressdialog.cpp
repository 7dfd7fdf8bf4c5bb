#include "app/progressdialog.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProgressDialog>

#include "app/termination.h"
#include "app/widgets/vlmwindow.h"
#include "job/progress.h"

namespace {

// How often the window, or the main window before it, gets its events.
constexpr qint64 EventsEveryMs = 100;

} // namespace

TJobProgressDialog::TJobProgressDialog(QWidget& owner, const QString& action)
    : owner_(owner), action_(action), showAfterMs_(ProgressDelay().count())
{
}

TJobProgressDialog::~TJobProgressDialog() = default;

bool TJobProgressDialog::Progress(std::uint64_t done, std::uint64_t total)
{
    if (!clock_.isValid()) {
        clock_.start();
        BeginPass();
    }
    if (TerminationRequested())
        return false;
    const qint64 elapsed = clock_.elapsed();
    if (elapsed - lastEvents_ < EventsEveryMs)
        return true;
    lastEvents_ = elapsed;
    if (!dialog_ && elapsed < showAfterMs_) {
        // Repaints only: the window takes no command during a run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    if (!dialog_) {
        dialog_ = std::make_unique<QProgressDialog>(&owner_);
        dialog_->setWindowTitle(action_);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setMinimumDuration(0);
        dialog_->setRange(0, ProgressSteps); // shown as a percentage
        dialog_->setMinimumWidth(360);
        CentreWhenShown(*dialog_, TCentring::FirstShow);
        dialog_->show();
    }
    // Sizes in the user's locale, as Qt writes them.
    const auto size = [locale = QLocale()](std::uint64_t bytes) {
        return locale.formattedDataSize(qint64(bytes)).toStdString();
    };
    dialog_->setLabelText(QString::fromStdString(ProgressText(std::chrono::milliseconds(elapsed), done, total, size)));
    dialog_->setValue(ProgressStep(done, total));
    QCoreApplication::processEvents();
    return !dialog_->wasCanceled();
}

void TJobProgressDialog::Ended()
{
    dialog_.reset();
    if (clock_.isValid())
        EndPass();
}
