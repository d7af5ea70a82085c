#include "core/tags/highlightpalette.h"

TColor WordColorIndexToColor(int index)
{
    if (index < 0 || index >= int(HighlightPalette.size()))
        return 0xFFFFFF;
    return HighlightPalette[size_t(index)];
}

int ColorToWordColorIndex(TColor color)
{
    for (size_t i = 0; i < HighlightPalette.size(); ++i)
        if (HighlightPalette[i] == color)
            return int(i);
    return 0;
}
