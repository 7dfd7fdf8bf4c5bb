#include "vlmwindow.h"

#include <QFont>
#include <QScreen>
#include <QWidget>

void UseToolWindowFrame(QWidget& window)
{
    const Qt::WindowFlags type = window.windowFlags() & Qt::WindowType_Mask;
    window.setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window.setFixedSize(window.size());
}

void CentreOnScreen(QWidget& window)
{
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

void InstallFontSubstitutes()
{
    QFont::insertSubstitutions("MS Sans Serif", {"Nimbus Sans", "Liberation Sans", "Arial", "DejaVu Sans"});
    QFont::insertSubstitutions("Bookman Old Style", {"URW Bookman", "TeX Gyre Bonum", "DejaVu Serif"});
}
