/*
 * Turns a left-button release or an activating key into clicked, and paints the focus mark over
 * the finished label.
 */
#include "app/widgets/vlmlabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

void TVlmLabel::mouseReleaseEvent(QMouseEvent* e)
{
    // The release also arrives when the mouse was dragged off the label; the position test lets
    // the user cancel that way.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(e);
}

void TVlmLabel::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        emit clicked();
        // The event stays accepted, so Enter does not travel on to the parent.
        return;
    }
    QLabel::keyPressEvent(e);
}

void TVlmLabel::paintEvent(QPaintEvent* e)
{
    QLabel::paintEvent(e);
    if (!hasFocus())
        return;
    QStylePainter p(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = contentsRect();
    // Whether or not the focus came by the keyboard: a link shows it always.
    option.state |= QStyle::State_KeyboardFocusChange;
    p.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
