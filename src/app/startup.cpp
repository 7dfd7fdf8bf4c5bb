#include "app/startup.h"

#include <QApplication>
#include <QIcon>

#include <csignal>

#include "app/termination.h"
#include "app/widgets/vlmwindow.h"

void SetUpApplication()
{
    QApplication::setApplicationName("Vellumor");
    QGuiApplication::setDesktopFileName("vellumor");
    QApplication::setWindowIcon(QIcon(":/vellumor/vellumor.png"));
    InstallFontSubstitutes();
#ifdef SIGXFSZ
    // A write past the file size limit (ulimit -f) then fails like any other
    // write: the job reports it and removes its temporary file, where the
    // signal would end the program with the temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    InstallTerminationHandlers();
}

TVellumorWindows::TVellumorWindows(const QByteArrayList& arguments) : VellumorForm(arguments)
{
    VellumorForm.UseDialogs(passForm, AboutForm);
}
