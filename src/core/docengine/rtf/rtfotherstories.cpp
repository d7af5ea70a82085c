// The header, footer, footnote, annotation and text-box destinations of an
// RTF file, found by the reader's own table of them, comments included and
// whichever stories the document was opened with. They are cut out and read
// again as the main text of one synthetic document, so that their text is
// decoded exactly as the main text is (code pages, \u escapes, fonts'
// charsets).
#include "core/docengine/otherstories.h"

#include "core/docengine/editbatch.h"
#include "core/docengine/idocumentbackend.h"
#include "rtfstorydestinations.h"
#include "trtflexer.h"
#include "trtfreader.h"

#include <string_view>

namespace {

std::string_view wordOf(const TRtfToken &token)
{
    return std::string_view(token.Data, size_t(token.Size));
}

struct TCut {
    TStoryKind Kind;
    int Start = 0; // first byte after the destination word
    int End = 0;   // the byte of the group's closing brace
};

struct TGroup {
    int Start = 0;
    bool First = true;    // no token but \* seen yet in this group
    bool Ignored = false; // inside a destination that holds no stories
    int Cut = -1;         // index into cuts when this group is a story
    bool InStory = false;
    bool FontTable = false;
};

struct TScan {
    std::vector<TCut> Cuts;
    QByteArray FontTable; // the whole {\fonttbl ...} group
    int CodePage = 1252;
    int DefaultFont = 0;
    int UnicodeSkip = 1; // \ucN of the document, which its stories inherit
};

TScan scanDestinations(const QByteArray &rtf, const QString &fileName)
{
    TScan scan;
    TRtfLexer lexer(rtf, fileName);
    std::vector<TGroup> groups;
    for (TRtfToken token = lexer.next(); token.Type != TRtfToken::EndOfData; token = lexer.next()) {
        switch (token.Type) {
        case TRtfToken::OpenGroup: {
            // The reader has accepted the document, so this holds; it is
            // kept for bytes that come from elsewhere.
            if (int(groups.size()) >= TRtfReader::kMaxGroupDepth)
                lexer.failAt(token.Start, QStringLiteral("groups nest too deeply"));
            TGroup group;
            group.Start = token.Start;
            if (!groups.empty()) {
                group.Ignored = groups.back().Ignored;
                group.InStory = groups.back().InStory;
            }
            groups.push_back(group);
            break;
        }
        case TRtfToken::CloseGroup:
            if (groups.empty())
                break;
            if (groups.back().Cut >= 0)
                scan.Cuts[size_t(groups.back().Cut)].End = token.Start;
            if (groups.back().FontTable && scan.FontTable.isEmpty())
                scan.FontTable = rtf.mid(groups.back().Start, token.End - groups.back().Start);
            groups.pop_back();
            break;
        case TRtfToken::ControlSymbol:
            if (token.Symbol != '*' && !groups.empty())
                groups.back().First = false;
            break;
        case TRtfToken::ControlWord: {
            if (token.is("bin")) {
                lexer.skipBinary(token.HasParam ? token.Param : 0);
                break;
            }
            if (groups.size() == 1 && token.is("ansicpg") && token.HasParam)
                scan.CodePage = token.Param;
            if (groups.size() == 1 && token.is("deff") && token.HasParam)
                scan.DefaultFont = token.Param;
            if (groups.size() == 1 && token.is("uc") && token.HasParam)
                scan.UnicodeSkip = token.Param;
            if (groups.empty() || !groups.back().First)
                break;
            TGroup &group = groups.back();
            group.First = false;
            if (group.Ignored || group.InStory)
                break;
            if (IsRtfStorylessDestination(wordOf(token))) {
                group.Ignored = true;
                group.FontTable = token.is("fonttbl");
            } else if (const auto kind = RtfStoryKindOf(wordOf(token))) {
                group.InStory = true;
                group.Cut = int(scan.Cuts.size());
                scan.Cuts.push_back({*kind, token.End, -1});
            }
            break;
        }
        default:
            if (!groups.empty())
                groups.back().First = false;
            break;
        }
    }
    // A file that ends inside a story (the reader accepts a missing final
    // brace) ends the story there.
    for (TCut &cut : scan.Cuts)
        if (cut.End < 0)
            cut.End = int(rtf.size());
    return scan;
}

} // namespace

std::vector<TOtherStory> RtfOtherStories(const QByteArray &rtf, const QString &fileName)
{
    const TScan scan = scanDestinations(rtf, fileName);
    if (scan.Cuts.empty())
        return {};
    // Every story becomes a group of its own in one document; the byte
    // range of each tells which part of the text it gave.
    QByteArray synthetic = QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg") + QByteArray::number(scan.CodePage)
        + QByteArrayLiteral("\\deff") + QByteArray::number(scan.DefaultFont) + QByteArrayLiteral("\\uc")
        + QByteArray::number(scan.UnicodeSkip) + ' ' + scan.FontTable;
    std::vector<std::pair<int, int>> ranges;
    for (const TCut &cut : scan.Cuts) {
        synthetic += "{\\pard\\plain ";
        const int start = int(synthetic.size());
        synthetic += rtf.mid(cut.Start, cut.End - cut.Start);
        ranges.emplace_back(start, int(synthetic.size()));
        synthetic += '}';
    }
    synthetic += '}';
    const TRtfContent content = TRtfReader::read(synthetic, fileName);

    std::vector<TOtherStory> stories(scan.Cuts.size());
    for (size_t i = 0; i < scan.Cuts.size(); ++i)
        stories[i].Kind = scan.Cuts[i].Kind;
    size_t story = 0;
    for (const TRtfSegment &segment : content.Segments) {
        if (segment.Type == TRtfSegment::Virtual)
            continue;
        while (story < ranges.size() && segment.ByteStart >= ranges[story].second)
            ++story;
        if (story == ranges.size())
            break;
        if (segment.ByteStart >= ranges[story].first)
            stories[story].Text += QStringView(content.Text).mid(segment.TextStart, segment.TextLength);
    }
    std::erase_if(stories, [](const TOtherStory &s) { return IsBlankStory(s.Text); });
    return stories;
}
