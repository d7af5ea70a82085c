#pragma once

#include "core/docengine/otherstories.h"

#include <optional>
#include <string_view>

// The story a destination word opens besides the main text: the headers and
// footers, \footnote, \annotation (a comment) and the text boxes' \shptxt
// and \dptxbxtext.
std::optional<TStoryKind> RtfStoryKindOf(std::string_view word);

// Destinations inside which no story starts: shape results repeat a text
// box for older readers, and tables and pictures hold none.
bool IsRtfStorylessDestination(std::string_view word);
