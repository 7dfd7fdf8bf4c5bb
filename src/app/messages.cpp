#include "app/messages.h"

#include "desktop/design.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>

namespace {

// A message box wraps its texts to a width of its own choosing, breaking a
// long path after any "/" or, past a limit, anywhere. Here each text's label
// is made as wide as its widest word, so a path stays on one line; a word
// wider than a limit set by the screen gives way in its middle instead, so
// its start and its file name stay in view.
void SetTextsKeepingWordsWhole(QMessageBox& box, const QString& text, const QString& detail)
{
    const QFontMetrics metrics(box.font());
    const int screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize().width() : 1024;
    const int budget = qBound(200, screen / 2 - 100, 600);
    // The box wraps its text past this width, and is at least this wide then.
    const int wrapsAt = qMin(screen / 2, 500);
    static const QRegularExpression word(QStringLiteral("\\S+"));
    const auto fitted = [&](const QString& in, int& widest) {
        QString out;
        qsizetype last = 0;
        for (auto it = word.globalMatch(in); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QString w = m.captured();
            if (metrics.horizontalAdvance(w) > budget)
                w = metrics.elidedText(w, Qt::ElideMiddle, budget);
            widest = qMax(widest, metrics.horizontalAdvance(w));
            out += in.mid(last, m.capturedStart() - last) + w;
            last = m.capturedEnd();
        }
        return out + in.mid(last);
    };
    int widest = 0;
    box.setText(fitted(text, widest));
    box.setInformativeText(fitted(detail, widest));
    // A minimum width replaces the one the label's text asks for, so it
    // covers that too: a line that needs no wrapping stays whole.
    for (QLabel* label : box.findChildren<QLabel*>())
        if (label->objectName().startsWith(QLatin1String("qt_msgbox_")) && !label->text().isEmpty()) {
            const int lines = metrics.boundingRect(QRect(), 0, label->text()).width();
            label->setMinimumWidth(qMax(widest, qMin(lines, wrapsAt)) +
                                   metrics.averageCharWidth()); // room for the layout's rounding
        }
}

void Show(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& detail = {})
{
    QMessageBox box(icon, title, QString(), QMessageBox::Ok);
    SetTextsKeepingWordsWhole(box, text, detail);
    box.exec();
}

// Line breaks arrive as a bare carriage return, which Qt does not break on.
QString Shown(const std::string& text)
{
    QString shown = QString::fromLocal8Bit(text);
    return shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

void TMessageBoxes::ShowMessage(TMessageKind kind, const std::string& text, const std::string& detail)
{
    const QString shown = Shown(text);
    const QString more = Shown(detail);
    switch (kind) {
    case TMessageKind::Warning: Show(QMessageBox::Warning, design::WarningTitle, shown, more); break;
    case TMessageKind::Information: Show(QMessageBox::Information, design::InformationTitle, shown, more); break;
    case TMessageKind::Error: Show(QMessageBox::Critical, design::ErrorTitle, shown, more); break;
    }
}

bool TMessageBoxes::Ask(const std::string& text, TQuestionKind kind)
{
    const bool warning = kind == TQuestionKind::Warning;
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Question,
                    warning ? design::WarningTitle : design::QuestionTitle, QString(),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    SetTextsKeepingWordsWhole(box, Shown(text), {});
    return box.exec() == QMessageBox::Yes;
}

void ShowException(const std::string& message)
{
    Show(QMessageBox::Critical, QCoreApplication::applicationName(), QString::fromLocal8Bit(message));
}
