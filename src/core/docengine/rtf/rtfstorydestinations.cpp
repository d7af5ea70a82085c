/*
 * Classifies RTF destination words for finding the stories besides the main text. One function
 * tells which words open a header, footer, footnote, comment or text box; the other names
 * destinations inside which no story starts. Both compare the letters exactly and
 * case-sensitively.
 */
#include "core/docengine/rtf/rtfstorydestinations.h"

#include <algorithm>
#include <iterator>

std::optional<TStoryKind> RtfStoryKindOf(std::string_view word)
{
    // Headers and footers come for all pages, or for left, right and first
    // pages alone (\headerl, \footerf...).
    const auto pageStory = [word](std::string_view stem) {
        // The stem alone or the stem plus one of 'l', 'r', 'f' matches, so "headerf" does and
        // "headers" does not.
        return word.substr(0, stem.size()) == stem
            && (word.size() == stem.size()
                || (word.size() == stem.size() + 1
                    && std::string_view("lrf").find(word.back()) != std::string_view::npos));
    };
    if (pageStory("header"))
        return TStoryKind::Header;
    if (pageStory("footer"))
        return TStoryKind::Footer;
    if (word == "footnote")
        return TStoryKind::Footnote;
    if (word == "annotation")
        return TStoryKind::Comment;
    if (word == "shptxt" || word == "dptxbxtext")
        return TStoryKind::TextBox;
    return std::nullopt;
}

bool IsRtfStorylessDestination(std::string_view word)
{
    static constexpr std::string_view kWords[] = {
        "shprslt",   "nonshppict",        "pict",   "fonttbl", "colortbl", "stylesheet", "info",
        "listtable", "listoverridetable", "object", "objdata",
    };
    // A linear search over the eleven words.
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}
