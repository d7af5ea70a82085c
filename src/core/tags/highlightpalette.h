#pragma once

#include "core/tags/tfontspec.h"

// A label keeps its highlight as a colour; these convert between that and the
// word processor's highlight index (core/docengine/highlightcolors.h), where
// the page's white stands for "no highlight".

// The colour of a highlight index; white for an index outside 0..16 (the
// word processor reports 9999999 for a mixed highlight).
TColor WordColorIndexToColor(int index);
// The first index whose colour equals the given one; 0 (no highlight) when none does.
int ColorToWordColorIndex(TColor color);
