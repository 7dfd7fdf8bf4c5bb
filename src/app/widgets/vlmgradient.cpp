/*
 * Fills one rectangle per band, with no more bands than pixel rows, and mixes the colours so that
 * of several bands the first has the start colour and the last the end colour.
 */
#include "app/widgets/vlmgradient.h"

#include <QPainter>

TVlmGradient::TVlmGradient(QWidget* parent) : QWidget(parent) {}

void TVlmGradient::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int bands = qMin(steps_, qMax(1, height()));
    for (int i = 0; i < bands; ++i) {
        const auto mix = [&](int a, int b) { return a + (b - a) * i / qMax(1, bands - 1); };
        const QColor c(mix(start_.red(), end_.red()), mix(start_.green(), end_.green()),
                       mix(start_.blue(), end_.blue()));
        // Both edges come from the full height, so bands meet without gaps: height 10 in 4 bands
        // starts them at 0, 2, 5 and 7.
        const int top = height() * i / bands;
        const int bottom = height() * (i + 1) / bands;
        p.fillRect(0, top, width(), bottom - top, c);
    }
}
