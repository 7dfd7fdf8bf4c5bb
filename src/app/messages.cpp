#include "app/messages.h"

#include "job/design.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

void Show(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& detail = {})
{
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.setInformativeText(detail);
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

bool TMessageBoxes::Ask(const std::string& text)
{
    return QMessageBox::question(nullptr, design::QuestionTitle, Shown(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QString ExceptionMessage(const std::exception& e) { return QString::fromLocal8Bit(design::ExceptionText(e.what())); }

void ShowException(const std::exception& e)
{
    Show(QMessageBox::Critical, QCoreApplication::applicationName(), ExceptionMessage(e));
}
