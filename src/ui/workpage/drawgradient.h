#pragma once

#include <QtGlobal>

class QPainter;
class QRect;

// Fills rect with steps bands from startColor to endColor (0x00BBGGRR),
// top to bottom (direction 0) or left to right (direction 1). Each band
// takes start + round((i + 1) * (end - start) / steps) per channel, so the
// last band has exactly the end colour. False, drawing nothing, when steps < 1.
bool DrawGradient(QPainter &painter, const QRect &rect, int steps, quint32 startColor, quint32 endColor, int direction);
