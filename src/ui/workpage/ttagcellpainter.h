#pragma once

#include <functional>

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
    // merged and labels are asked at each paint: the page changes both.
    TTagCellPainter(const TStringGrid &grid, std::function<bool()> merged, std::function<const TLabelsList *()> labels)
        : FGrid(grid), FMerged(std::move(merged)), FLabels(std::move(labels))
    {
    }

    void paint(QPainter &painter, int column, int row, const QRect &rect, bool selected) const;

private:
    const TStringGrid &FGrid;
    std::function<bool()> FMerged;
    std::function<const TLabelsList *()> FLabels;
};
