// Helpers for driving the windows: an offscreen application and a script
// that answers modal windows as they open.
#pragma once

#include <QApplication>
#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>

#include <QList>
#include <QUrl>

#include "app/aboutform.h"
#include "app/mainwindow.h"
#include "app/passform.h"

class QWidget;

// The windows' controls by what they are; their design names are mapped
// once, in each window's header.
using MainControls = TVellumorForm::TControlNames;
using PassControls = TpassForm::TControlNames;
using AboutControls = TAboutForm::TControlNames;

// The one application object, on the offscreen platform unless one is set.
QApplication& App();

// Each step answers the next modal window that opens, in order; a modal
// window with no step left is recorded and closed, so a test never hangs.
class TModalScript final : public QObject {
public:
    using TStep = std::function<void(QWidget*)>;

    TModalScript();
    ~TModalScript() override;

    TModalScript& Then(TStep step);
    // A message box: records its title, text and, where asked, the detail
    // below the text, then presses OK.
    TModalScript& ThenMessage(QString* title, QString* text, QString* detail = nullptr);
    // A Yes/No question: records its text and, where asked, its title, then
    // clicks Yes, or for No presses Enter, which must take No as the default.
    TModalScript& ThenQuestion(QString* text, bool yes, QString* title = nullptr);

    bool Finished() const { return steps_.empty(); }
    const QStringList& Unexpected() const { return unexpected_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Answer(QWidget* window);

    std::deque<TStep> steps_;
    QStringList unexpected_;
};

// Stands in for the browser: records the addresses it is asked to open.
class TUrlCatcher final : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls << url; }
};
