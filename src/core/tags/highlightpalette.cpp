#include "core/tags/highlightpalette.h"

#include "core/docengine/highlightcolors.h"

TColor WordColorIndexToColor(int index)
{
    const THighlightColor *highlight = highlightByIndex(index);
    return highlight ? highlight->Color : clWhite;
}

int ColorToWordColorIndex(TColor color)
{
    // From index 0, so that white reads as no highlight.
    for (const THighlightColor &highlight : HighlightColors)
        if (highlight.Color == color)
            return highlight.Index;
    return 0;
}
