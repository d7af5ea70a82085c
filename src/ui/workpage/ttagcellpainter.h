#pragma once

class QPainter;
class QRect;
class TLabelsList;
class TStringGrid;

// Paints the cells of a work page's tag grid: each tag in its value's font,
// colour and highlight, an empty value as a note to fill it, the count of
// occurrences after a merged tag, and the fixed heading row and number
// column.
class TTagCellPainter {
public:
    explicit TTagCellPainter(const TStringGrid &grid) : FGrid(grid) {}

    // merged: whether the grid shows one row per tag; labels: the scan's
    // occurrences, counted after a merged tag (may be null).
    void paint(QPainter &painter, int column, int row, const QRect &rect, bool selected, bool merged,
               const TLabelsList *labels) const;

private:
    const TStringGrid &FGrid;
};
