// The classic single-pixel bevel of the flat controls: light on the top and
// left edges and dark on the others when raised, the other way round when
// sunken.
#pragma once

class QPainter;
class QRect;

void DrawVlmBevel(QPainter& p, const QRect& r, bool raised);
