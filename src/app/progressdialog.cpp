#include "app/progressdialog.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProgressDialog>

#include "app/termination.h"
#include "app/widgets/vlmwindow.h"
#include "desktop/design.h"

namespace {

// A run shorter than this shows no window.
constexpr qint64 ShowAfterMs = design::ProgressDelayMs;
// How often the window, or the main window before it, gets its events.
constexpr qint64 EventsEveryMs = 100;
// The bar's steps; the dialog shows them as a percentage.
constexpr int Steps = 1000;

QString TimeLeft(qint64 ms)
{
    const qint64 s = (ms + 999) / 1000;
    if (s < 60)
        return QString("about %1 s left").arg(s);
    return QString("about %1 min %2 s left").arg(s / 60).arg(s % 60);
}

// ShowAfterMs, or VELLUMOR_PROGRESS_DELAY_MS where that is a number of milliseconds.
qint64 ShowAfter()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VELLUMOR_PROGRESS_DELAY_MS", &ok);
    return ok && ms >= 0 ? ms : ShowAfterMs;
}

} // namespace

TJobProgressDialog::TJobProgressDialog(QWidget& owner, const QString& action)
    : owner_(owner), action_(action), showAfterMs_(ShowAfter())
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
        dialog_->setRange(0, Steps);
        dialog_->setMinimumWidth(360);
        CentreWhenShown(*dialog_, TCentring::FirstShow);
        dialog_->show();
    }
    const QLocale locale;
    QString text =
        QString("%1 of %2").arg(locale.formattedDataSize(qint64(done)), locale.formattedDataSize(qint64(total)));
    if (done > 0 && done < total)
        text += ", " + TimeLeft(qint64(double(elapsed) * double(total - done) / double(done)));
    dialog_->setLabelText(text);
    dialog_->setValue(total == 0 ? Steps : int(double(done) / double(total) * Steps));
    QCoreApplication::processEvents();
    return !dialog_->wasCanceled();
}

void TJobProgressDialog::Ended()
{
    dialog_.reset();
    if (clock_.isValid())
        EndPass();
}
