#include "rtfstorydestinations.h"

#include <algorithm>
#include <iterator>

std::optional<TStoryKind> RtfStoryKindOf(std::string_view word)
{
    static constexpr struct {
        std::string_view Word;
        TStoryKind Kind;
    } kWords[] = {
        {"header", TStoryKind::Header},   {"headerl", TStoryKind::Header},
        {"headerr", TStoryKind::Header},  {"headerf", TStoryKind::Header},
        {"footer", TStoryKind::Footer},   {"footerl", TStoryKind::Footer},
        {"footerr", TStoryKind::Footer},  {"footerf", TStoryKind::Footer},
        {"footnote", TStoryKind::Footnote}, {"annotation", TStoryKind::Comment},
        {"shptxt", TStoryKind::TextBox},  {"dptxbxtext", TStoryKind::TextBox},
    };
    for (const auto &entry : kWords)
        if (entry.Word == word)
            return entry.Kind;
    return std::nullopt;
}

bool IsRtfStorylessDestination(std::string_view word)
{
    static constexpr std::string_view kWords[] = {
        "shprslt", "nonshppict", "pict", "fonttbl", "colortbl", "stylesheet", "info",
        "listtable", "listoverridetable", "object", "objdata",
    };
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}
