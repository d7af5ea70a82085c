/*
 * Paints the tree's pictures in code as 16-pixel transparent pixmaps and keeps them in one list
 * built on the first call. Each picture's position in that list is the index that nodes store in
 * their image roles.
 */
#include "ui/catalog/templtreeimlist.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int ImageSize = 16;

QPixmap blank()
{
    QPixmap pixmap(ImageSize, ImageSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap folder(bool open)
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor edge(0xB0, 0x84, 0x1C);
    p.setPen(QPen(edge, 1));
    // Back with its tab.
    QPainterPath back;
    // Coordinates ending in .5 put the 1-pixel antialiased pen on pixel centres, so the edges stay
    // sharp.
    back.moveTo(1.5, 3.5);
    back.lineTo(6.0, 3.5);
    back.lineTo(7.5, 5.0);
    back.lineTo(14.5, 5.0);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.setBrush(QColor(0xE8, 0xB8, 0x3E));
    p.drawPath(back);
    // Front flap: flat when closed, tilted when open.
    QPainterPath front;
    if (open) {
        front.moveTo(3.5, 7.5);
        front.lineTo(15.5, 7.5);
        front.lineTo(13.0, 13.5);
        front.lineTo(1.0, 13.5);
    } else {
        front.moveTo(1.5, 6.5);
        front.lineTo(14.5, 6.5);
        front.lineTo(14.5, 13.5);
        front.lineTo(1.5, 13.5);
    }
    front.closeSubpath();
    p.setBrush(QColor(0xFC, 0xD9, 0x6E));
    p.drawPath(front);
    return pixmap;
}

QPixmap document(bool selected)
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    const QColor edge = selected ? QColor(0x1C, 0x4E, 0xB0) : QColor(0x70, 0x70, 0x70);
    const QColor paper = selected ? QColor(0xDC, 0xE9, 0xFB) : QColor(Qt::white);
    QPolygon page({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)});
    p.setPen(edge);
    p.setBrush(paper);
    p.drawPolygon(page);
    // Draws the folded corner's crease over the page outline at the cut corner.
    p.drawPolyline(QPolygon({QPoint(10, 1), QPoint(10, 4), QPoint(13, 4)}));
    // Lines of text.
    p.setPen(QColor(0x3A, 0x6E, 0xD0));
    // Text lines at y 6, 8, 10 and 12; the last one ends at x 9 instead of 11.
    for (int y = 6; y <= 12; y += 2)
        p.drawLine(5, y, y == 12 ? 9 : 11, y);
    return pixmap;
}

} // namespace

const QList<QPixmap> &TemplTreeImList()
{
    // The order is closed folder, open folder, two empty pictures, plain page, selected page;
    // changing it changes the picture shown for every stored index.
    static const QList<QPixmap> images{folder(false), folder(true), blank(), blank(), document(false), document(true)};
    return images;
}
