/*
 * Paints a stepped gradient as solid bands whose edges are rounded positions along the rect's
 * height or width.
 */
#include "ui/workpage/drawgradient.h"

#include <QPainter>
#include <QRect>

#include <cmath>

namespace {
// Nearest integer, ties to even, as the bands are laid out.
int nearest(double x)
{
    // Under the default rounding mode, 2.5 gives 2 and 7.5 gives 8.
    return int(std::nearbyint(x));
}
} // namespace

bool DrawGradient(QPainter &painter, const QRect &rect, int steps, quint32 startColor, quint32 endColor, int direction)
{
    if (steps < 1)
        return false;
    const int start[3] = {int(startColor & 0xFF), int((startColor >> 8) & 0xFF), int((startColor >> 16) & 0xFF)};
    const int end[3] = {int(endColor & 0xFF), int((endColor >> 8) & 0xFF), int((endColor >> 16) & 0xFF)};
    double delta[3];
    for (int c = 0; c < 3; ++c)
        delta[c] = double(end[c] - start[c]) / steps;
    // Any direction other than 0 lays the bands across the width. For example, a height of 10 with
    // 4 steps gives a band of 2.5 and edges at 0, 2, 5, 8 and 10, so the band heights are 2, 3, 3
    // and 2.
    const double band = double(direction == 0 ? rect.height() : rect.width()) / steps;
    for (int i = 0; i < steps; ++i) {
        const int from = nearest(i * band);
        const int to = nearest((i + 1) * band);
        // Skips empty bands, which occur when there are more steps than pixels.
        if (to <= from)
            continue;
        int channel[3];
        for (int c = 0; c < 3; ++c)
            channel[c] = (start[c] + nearest((i + 1) * delta[c])) & 0xFF;
        const QColor color(channel[0], channel[1], channel[2]);
        if (direction == 0)
            painter.fillRect(QRect(rect.left(), rect.top() + from, rect.width(), to - from), color);
        else
            painter.fillRect(QRect(rect.left() + from, rect.top(), to - from, rect.height()), color);
    }
    return true;
}
