/*
 * Draws a push button entirely by itself on top of QAbstractButton, which supplies the pressed
 * state, the click signal, the text and the icon. A click reaches CloseDialog through the
 * connection made in the constructor, and a nonzero modal result then ends the enclosing dialog.
 * The event handlers paint nothing themselves: they request a repaint or release the button, and
 * paintEvent works out the look afresh from the current state.
 */
#include "app/widgets/vlmspeedbutton.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>

#include "app/widgets/vlmbevel.h"
#include "desktop/design.h"

TVlmSpeedButton::TVlmSpeedButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // Connected before outside code can connect to this button, so with direct connections the
    // dialog is finished before later click handlers run.
    connect(this, &QAbstractButton::clicked, this, &TVlmSpeedButton::CloseDialog);
}

QSize TVlmSpeedButton::sizeHint() const
{
    // The larger of padded caption and padded icon, in each direction separately: a 40x16 caption
    // with a 24x24 icon gives 52x24 against 30x30, hence 52x30.
    const QSize caption = fontMetrics().size(Qt::TextSingleLine, text()) + QSize(12, 8);
    return caption.expandedTo(iconSize() + QSize(6, 6));
}

void TVlmSpeedButton::CloseDialog()
{
    if (modalResult_ == 0)
        return;
    // In a window that is not a QDialog the cast yields null and the result has no effect.
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->done(modalResult_);
}

void TVlmSpeedButton::enterEvent(QEnterEvent* e)
{
    update();
    QAbstractButton::enterEvent(e);
}

void TVlmSpeedButton::leaveEvent(QEvent* e)
{
    update();
    QAbstractButton::leaveEvent(e);
}

bool TVlmSpeedButton::event(QEvent* e)
{
    // A modal window opened from our click takes the mouse away: the release
    // never arrives, so stop here rather than auto-repeat behind the dialog.
    if (e->type() == QEvent::WindowBlocked)
        setDown(false);
    return QAbstractButton::event(e);
}

void TVlmSpeedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const bool down = isDown();

    DrawVlmBevel(p, r, !down);

    // Glyph and caption shift together by one pixel while pressed, which makes the button appear
    // to sink.
    const QRect content = rect().translated(down ? 1 : 0, down ? 1 : 0);
    if (!icon().isNull()) {
        const QPixmap glyph = icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // The logical size, not the pixel count: on a high-density screen the pixmap holds more
        // pixels than the area it should cover.
        const QSize size = glyph.deviceIndependentSize().toSize();
        p.drawPixmap(QRect(QPoint(), size).translated(content.center() - QRect(QPoint(), size).center()), glyph);
    }
    if (!text().isEmpty()) {
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        const auto colour = [](design::TColour c) { return QColor(c.red, c.green, c.blue); };
        p.setPen(!isEnabled() ? QColor(Qt::gray) : colour(underMouse() ? design::ButtonHot : design::ButtonText));
        p.drawText(content, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
}
