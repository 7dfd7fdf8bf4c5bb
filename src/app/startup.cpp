#include "app/startup.h"

#include <QApplication>
#include <QIcon>

#include "app/widgets/vlmwindow.h"

void SetUpApplication()
{
    QApplication::setApplicationName("Vellumor");
    QGuiApplication::setDesktopFileName("vellumor");
    QApplication::setWindowIcon(QIcon(":/vellumor/vellumor.png"));
    InstallFontSubstitutes();
}

TVellumorWindows::TVellumorWindows(const QStringList& arguments) : VellumorForm(arguments)
{
    VellumorForm.UseDialogs(passForm, AboutForm);
}
