/*
 * Draws the top and left lines first, so the two corners shared with the later lines end in the
 * second colour.
 */
#include "app/widgets/vlmbevel.h"

#include <QPainter>

void DrawVlmBevel(QPainter& p, const QRect& r, bool raised)
{
    p.setPen(raised ? Qt::white : Qt::darkGray);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(raised ? Qt::darkGray : Qt::white);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}
