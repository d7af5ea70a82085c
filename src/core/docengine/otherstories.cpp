#include "core/docengine/otherstories.h"

#include <iterator>

// Gives the word a message uses for a story kind, read from a table by the kind's position.
QString StoryKindName(TStoryKind kind)
{
    // In the order the kinds are declared.
    static const char *const kNames[] = {"header", "footer", "footnote", "endnote", "comment", "text box"};
    static_assert(std::size(kNames) == size_t(TStoryKind::TextBox) + 1);
    const auto index = size_t(kind);
    // A value outside the kinds gives an empty string.
    return index < std::size(kNames) ? QString::fromLatin1(kNames[index]) : QString();
}
