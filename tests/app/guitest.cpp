#include "guitest.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QApplication* application = nullptr;

// Qt's own globals must still exist when the application object goes, so
// it goes when the tests end rather than among the static destructors.
class TApplicationEnvironment final : public ::testing::Environment {
public:
    void TearDown() override
    {
        delete application;
        application = nullptr;
    }
};

// Registered during static initialisation, ahead of the test run; googletest owns the object and
// deletes it.
const auto* environment = ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

} // namespace

QApplication& App()
{
    // QApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "gui_test";
    static char* argv[] = {name, nullptr};
    if (!application) {
        // The platform plugin is chosen while QApplication is constructed, so the variable has to
        // be set first.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = new QApplication(argc, argv);
    }
    return *application;
}

TModalScript::TModalScript() { App().installEventFilter(this); }

TModalScript::~TModalScript() { App().removeEventFilter(this); }

TModalScript& TModalScript::Then(TStep step)
{
    steps_.push_back(std::move(step));
    return *this;
}

TModalScript& TModalScript::ThenMessage(QString* title, QString* text, QString* detail)
{
    return Then([title, text, detail](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            *title = "(not a message box) " + w->windowTitle();
            w->close();
            return;
        }
        *title = box->windowTitle();
        *text = box->text();
        if (detail)
            *detail = box->informativeText();
        box->button(QMessageBox::Ok)->click();
    });
}

TModalScript& TModalScript::ThenQuestion(QString* text, bool yes, QString* title)
{
    return Then([text, yes, title](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->button(QMessageBox::Yes) || !box->button(QMessageBox::No)) {
            *text = "(not a question) " + w->windowTitle();
            w->close();
            return;
        }
        *text = box->text();
        if (title)
            *title = box->windowTitle();
        if (yes)
            box->button(QMessageBox::Yes)->click();
        else
            QTest::keyClick(box, Qt::Key_Return);
    });
}

bool TModalScript::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Answer from inside the window's own modal loop.
        if (w->isWindow() && w->isModal())
            QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(w)] {
                // The window may be gone or hidden by the time the timer fires; it then uses up no
                // step.
                if (window && window->isVisible())
                    Answer(window);
            });
    }
    return false;
}

void TModalScript::Answer(QWidget* window)
{
    if (steps_.empty()) {
        unexpected_ << window->windowTitle();
        window->close();
        return;
    }
    // Taken off the queue before it runs: a click may open another modal window, whose nested
    // event loop calls Answer again and must find the next step there.
    TStep step = std::move(steps_.front());
    steps_.pop_front();
    step(window);
    // A step that failed to close its window must not hang the test.
    QTimer::singleShot(5000, this, [this, w = QPointer<QWidget>(window)] {
        if (w && w->isVisible()) {
            unexpected_ << "still open: " + w->windowTitle();
            w->close();
        }
    });
}
