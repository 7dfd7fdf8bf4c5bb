#include "app/startup.h"

#include <QApplication>
#include <QIcon>

#include "app/termination.h"
#include "app/widgets/vlmwindow.h"

void SetUpApplication()
{
    QApplication::setApplicationName("Vellumor");
    QGuiApplication::setDesktopFileName("vellumor");
    QApplication::setWindowIcon(QIcon(":/vellumor/vellumor.png"));
    InstallFontSubstitutes();
    InstallTerminationHandlers();
}

TVellumorWindows::TVellumorWindows(const QByteArrayList& arguments) : VellumorForm(arguments)
{
    VellumorForm.UseDialogs(passForm, AboutForm);
}
