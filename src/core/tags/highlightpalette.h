#pragma once

#include "core/tags/tfontspec.h"

#include <array>

// The word processor's 17 highlight colours by index (0 is "no highlight").
inline constexpr std::array<TColor, 17> HighlightPalette = {
    0xFFFFFF, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF, 0xFFFFFF,
    0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0,
};

// The colour of a highlight index; white for an index outside 0..16 (the
// word processor reports 9999999 for a mixed highlight).
TColor WordColorIndexToColor(int index);
// The first index whose colour equals the given one; 0 (no highlight) when none does.
int ColorToWordColorIndex(TColor color);
