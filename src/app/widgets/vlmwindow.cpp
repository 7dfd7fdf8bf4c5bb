/*
 * Gives windows their shared look and placement: a palette, a reduced frame, centring and font
 * fallbacks. Centring works through an event filter that is a child of the window and so lives no
 * longer than it. UseToolWindowFrame freezes the size the window has at the call, so the size must
 * be settled before.
 */
#include "app/widgets/vlmwindow.h"

#include <QEvent>
#include <QFont>
#include <QScreen>
#include <QWidget>

void UseDesignedColours(QWidget& window)
{
    // Taken from the window itself, so a background set before this call survives.
    const QColor background = window.palette().color(QPalette::Window);
    QPalette colours(Qt::black, background, Qt::white, Qt::darkGray, Qt::gray, Qt::black, Qt::white, Qt::white,
                     background);
    // A darker grey than the usual placeholder's, for 4.5:1 on white.
    colours.setColor(QPalette::PlaceholderText, QColor(0x6e, 0x6e, 0x6e));
    window.setPalette(colours);
}

void UseToolWindowFrame(QWidget& window)
{
    // Keeps the window's type, such as dialog, and replaces all its other flags.
    const Qt::WindowFlags type = window.windowFlags() & Qt::WindowType_Mask;
    window.setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window.setFixedSize(window.size());
}

namespace {

class TCentreOnShow final : public QObject {
public:
    TCentreOnShow(QWidget& window, TCentring when) : QObject(&window), window_(window), when_(when) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Show) {
            if (const QScreen* screen = window_.screen()) {
                // Includes the title bar, so the whole frame is centred, not just the contents.
                QRect frame = window_.frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                window_.move(frame.topLeft());
            }
            // Deferred, because the filter is still running its own method.
            if (when_ == TCentring::FirstShow)
                deleteLater();
        }
        return false;
    }

private:
    QWidget& window_;
    TCentring when_;
};

} // namespace

void CentreWhenShown(QWidget& window, TCentring when) { window.installEventFilter(new TCentreOnShow(window, when)); }

void InstallFontSubstitutes()
{
    // Tried in the order listed when the named family is missing.
    QFont::insertSubstitutions("MS Sans Serif", {"Nimbus Sans", "Liberation Sans", "Arial", "DejaVu Sans"});
    QFont::insertSubstitutions("Bookman Old Style", {"URW Bookman", "TeX Gyre Bonum", "DejaVu Serif"});
}
