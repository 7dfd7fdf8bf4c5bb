#include "app/widgets/vlmsecretpanel.h"

#include <QPainter>

#include "app/widgets/vlmaccessible.h"

TVlmSecretPanel::TVlmSecretPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    timer_.setInterval(30);
    connect(&timer_, &QTimer::timeout, this, &TVlmSecretPanel::Step);
    // Read out whole, as a label, whatever part of it is in view.
    UseAccessibleRole(*this, QAccessible::StaticText);
    setAccessibleDescription("Scrolling banner");
}

void TVlmSecretPanel::setText(const QString& text)
{
    text_ = text;
    setAccessibleName(text);
    update();
}

void TVlmSecretPanel::setActive(bool active)
{
    if (active == timer_.isActive())
        return;
    offset_ = 0;
    if (active)
        timer_.start();
    else
        timer_.stop();
    update();
}

void TVlmSecretPanel::Step()
{
    // Enters at the right edge, leaves at the left, then comes round again.
    const int travel = contentsRect().width() + fontMetrics().horizontalAdvance(text_);
    offset_ = travel > 0 ? (offset_ + 1) % travel : 0;
    update(contentsRect());
}

void TVlmSecretPanel::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    if (!active())
        return;
    QPainter p(this);
    const QRect area = contentsRect();
    p.setClipRect(area);
    // As wide as the text, or its end would be cut off at the panel's width.
    const QRect line(area.right() + 1 - offset_, area.top(), fontMetrics().horizontalAdvance(text_), area.height());
    // Drawn lowered: a light copy below and right of the dark one.
    p.setPen(Qt::white);
    p.drawText(line.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, text_);
    p.setPen(palette().window().color().darker(250));
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text_);
}
