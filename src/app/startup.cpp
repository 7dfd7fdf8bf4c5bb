/*
 * Sets the names, icon, fonts, signal handling and memory protection, then builds the windows. The
 * main form is handed the other two only once all three exist.
 */
#include "app/startup.h"

#include <QApplication>
#include <QIcon>

#include "app/termination.h"
#include "app/widgets/vlmwindow.h"
#include "platform/process.h"

void SetUpApplication()
{
    QApplication::setApplicationName("Vellumor");
    QGuiApplication::setDesktopFileName("vellumor");
    QApplication::setWindowIcon(QIcon(":/vellumor/vellumor.png"));
    InstallFontSubstitutes();
    InstallTerminationHandlers();
    ProtectProcessMemory();
}

TVellumorWindows::TVellumorWindows(const QByteArrayList& arguments) : VellumorForm(arguments)
{
    VellumorForm.UseDialogs(passForm, AboutForm);
}
