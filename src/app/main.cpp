#include <QApplication>

#include "app/startup.h"

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = RunOptionWithoutWindow(argc, argv))
        return *status;
    const std::unique_ptr<QApplication> app = OpenApplication(argc, argv); // takes out the options meant for Qt
    SetUpApplication();
    QByteArrayList arguments;
    // As passed, not as decoded text: a file name need not be valid UTF-8.
    for (int i = 1; i < argc; ++i)
        arguments << argv[i];
    TVellumorWindows windows(arguments);
    windows.VellumorForm.show();
    return app->exec();
}
