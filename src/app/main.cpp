#include <QApplication>

#include "app/startup.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv); // takes out the options meant for Qt
    SetUpApplication();
    QByteArrayList arguments;
#ifdef Q_OS_WIN
    // argv is in the ANSI code page there; Qt keeps the wide command line,
    // and the file streams take UTF-8.
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        arguments << argument.toUtf8();
#else
    // As passed, not as decoded text: a file name need not be valid UTF-8.
    for (int i = 1; i < argc; ++i)
        arguments << argv[i];
#endif
    TVellumorWindows windows(arguments);
    windows.VellumorForm.show();
    return app.exec();
}
