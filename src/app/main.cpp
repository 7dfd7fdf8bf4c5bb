#include <QApplication>

#include "app/startup.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    SetUpApplication();
    TVellumorWindows windows(QApplication::arguments().mid(1));
    windows.VellumorForm.show();
    return app.exec();
}
