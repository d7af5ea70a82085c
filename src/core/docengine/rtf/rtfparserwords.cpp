// How the parser takes a control word: each group of words that the
// operations' enum names has a function of its own.
#include "core/docengine/rtf/rtfparser.h"

namespace RtfRead {

namespace {

// Cell edges kept per table row.
constexpr int kMaxCellsPerRow = 1000;

} // namespace

// Handles one control word in the innermost group. It consumes the group's Star and Fresh flags,
// moves the header end while still in the header, and lets opensStory claim words that begin other
// stories. It then looks the word up and hands it to the handler for its section of TOp.
void TParser::word(const TRtfToken &token)
{
    TGroup &g = top();
    // Both flags are cleared by any word, so \* and the "first in its group" state apply only to
    // the word that comes right after them.
    const bool star = std::exchange(g.Star, false);
    const bool fresh = std::exchange(g.Fresh, false);
    // While FHeaderOpen holds at the outermost level, HeaderEnd follows the end of every control
    // word, so it ends after the last header word seen.
    if (FStack.size() == 1 && FHeaderOpen)
        FOut.HeaderEnd = token.End;
    // Passing fresh means a story can only start at a word that opens its group; a true result
    // means the word is fully handled.
    if (opensStory(token, g, fresh))
        return;
    const auto found = controlWords().find(std::string_view(token.Data, size_t(token.Size)));
    // An unknown word preceded by \* marks the whole group Skip; an unknown word without \*
    // changes nothing.
    if (found == controlWords().end()) {
        if (star)
            g.Dest = TDest::Skip;
        return;
    }
    const TOp op = found->second.Op;
    // A destination needs a group of its own: in the outermost group it would
    // swallow the document, and edits that add table entries would land
    // after its closing brace.
    if (FStack.size() == 1 && op >= TOp::DestSkip && op <= TOp::FieldResult)
        return;
    // Dispatch relies on the enum's order: None through FieldResult are destinations, up to Bin
    // text, up to BasedOn character, up to CellX paragraph, the rest document words. None reaches
    // destinationWord and falls to its default.
    if (op <= TOp::FieldResult)
        destinationWord(g, op);
    else if (op <= TOp::Bin)
        textWord(token, g, found->second);
    else if (op <= TOp::BasedOn)
        characterWord(token, g, found->second);
    else if (op <= TOp::CellX)
        paragraphWord(token, g, op);
    else
        documentWord(token, g, op);
}

// Sets the destination of the group g. The lambda never lifts a group out of Skip, and it marks
// DestRoot so the group that opened the destination is known; DestSkip itself overrides any
// destination.
void TParser::destinationWord(TGroup &g, TOp op)
{
    auto destination = [&](TDest dest) {
        if (g.Dest != TDest::Skip) {
            g.Dest = dest;
            g.DestRoot = true;
        }
    };
    switch (op) {
    case TOp::DestSkip: g.Dest = TDest::Skip; break;
    case TOp::FontTable:
        destination(TDest::FontTable);
        // Font names are collected into FEntryText, which starts empty for each font table.
        FEntryText.clear();
        break;
    case TOp::ColorTable: destination(TDest::ColorTable); break;
    case TOp::StyleSheet:
        destination(TDest::StyleSheet);
        // Style definitions read under the sheet start from the document's default character
        // properties with no TCharBit recorded, so each records only what it sets.
        g.Char = FDefaultChar;
        g.CharSet = 0;
        break;
    case TOp::DefChp: destination(TDest::DefaultChar); break;
    case TOp::NestTableProps: destination(TDest::NestTableProps); break;
    case TOp::Upr:
        if (g.Dest != TDest::Skip) {
            g.UprParent = g.Dest;
            g.Dest = TDest::Upr;
        }
        break;
    case TOp::Ud:
        if (g.Dest == TDest::Upr)
            g.Dest = g.UprParent;
        break;
    case TOp::ListText:
        // A list label is read only from the main text, into a freshly cleared FListLabel; in any
        // other destination its group is skipped.
        if (g.Dest == TDest::Main) {
            g.Dest = TDest::ListText;
            FListLabel.clear();
        } else {
            g.Dest = TDest::Skip;
        }
        break;
    // Objects outside the main text are skipped whole; in the main text only their \result group
    // turns back to Main.
    case TOp::Object: g.Dest = g.Dest == TDest::Main ? TDest::Object : TDest::Skip; break;
    case TOp::ObjectResult:
        // What readers without the object's program show in its place.
        if (g.Dest == TDest::Object)
            g.Dest = TDest::Main;
        break;
    // \fldrslt leaves the destination as it is, so a field's result in the main text is read as
    // main text, while \fldinst is skipped through DestSkip.
    case TOp::FieldResult: break;
    default: break;
    }
}

void TParser::textWord(const TRtfToken &token, TGroup &g, const TWordInfo &info)
{
    const TOp op = info.Op;
    const int p = token.Param;
    const bool main = g.Dest == TDest::Main;
    switch (op) {
    case TOp::Par:
        if (main)
            endParagraph(token);
        break;
    // A section break ends a paragraph only when characters followed the last paragraph mark, so
    // "\par\sect" gives one paragraph end, not two.
    case TOp::Sect:
        if (main && FParaChars > 0)
            endParagraph(token);
        break;
    case TOp::Line:
        // 0x0B and 0x0C are the same characters RtfEscapeText writes back as \line and \page.
        if (main)
            addChars(TRtfSegment::Single, token.Start, token.End, 0x0B);
        break;
    case TOp::Tab:
        if (main)
            addChars(TRtfSegment::Single, token.Start, token.End, u'\t');
        break;
    case TOp::Page:
        if (main)
            addChars(TRtfSegment::Single, token.Start, token.End, 0x0C);
        break;
    case TOp::Cell:
    case TOp::NestCell:
        if (main) {
            // A cell end is the pair \r and 0x07 in one Cell segment. Its mark takes level 1 for
            // \cell and, for \nestcell, the paragraph's level clamped to 2..kMaxTableLevel. The
            // cell end also ends the paragraph.
            addChars(TRtfSegment::Cell, token.Start, token.End, u'\r', 0x07);
            addMark(TRtfMark::Cell, op == TOp::Cell ? 1 : qBound(2, g.Para.level(), TRtfReader::kMaxTableLevel));
            FParaChars = 0;
        }
        break;
    case TOp::Row:
    case TOp::NestRow:
        // Nested rows end inside \*\nesttableprops, as the writer emits them, so \nestrow counts
        // there too. The row mark takes a copy of the cell edges defined for its level.
        if (main || (op == TOp::NestRow && g.Dest == TDest::NestTableProps)) {
            const int level = op == TOp::Row ? 1 : rowLevel();
            addChars(TRtfSegment::Cell, token.Start, token.End, u'\r', 0x07);
            addMark(TRtfMark::Row, level);
            FOut.Marks.back().CellRight = FRowDefs[size_t(level)];
            FParaChars = 0;
        }
        break;
    case TOp::Char:
        if (main)
            addChars(TRtfSegment::Single, token.Start, token.End, char16_t(info.Value));
        else if (g.Dest == TDest::FontTable || g.Dest == TDest::ListText)
            entryText().append(QChar(char16_t(info.Value)));
        break;
    case TOp::Unicode: {
        const char16_t ch = char16_t(p < 0 ? p + 65536 : p);
        FSkipSegment = -1;
        if (main && ch != 0) {
            addChars(TRtfSegment::Single, token.Start, token.End, ch);
            FSkipSegment = int(FOut.Segments.size()) - 1;
        } else if ((g.Dest == TDest::FontTable || g.Dest == TDest::ListText) && ch != 0) {
            entryText().append(QChar(ch));
        }
        FSkip = g.Uc;
        break;
    }
    case TOp::UnicodeSkip: g.Uc = qMax(0, p); break;
    case TOp::Bin:
        // \binN skips N raw bytes; \bin without a number skips none.
        FLexer.skipBinary(token.HasParam ? p : 0);
        // New tables go after the data, never into it.
        if (FStack.size() == 1 && FHeaderOpen)
            FOut.HeaderEnd = FLexer.position();
        break;
    default: break;
    }
}

void TParser::characterWord(const TRtfToken &token, TGroup &g, const TWordInfo &info)
{
    const int p = token.Param;
    // A flag word is on without a number or with any nonzero one: \b turns bold on, \b0 turns it
    // off.
    const bool on = !token.HasParam || p != 0;
    const bool styleDef = g.Dest == TDest::StyleSheet;
    switch (info.Op) {
    case TOp::Plain:
        // In a style definition \plain also forgets the properties set so far, so the style
        // records only those that follow it.
        g.Char = FDefaultChar;
        if (styleDef)
            g.CharSet = 0;
        break;
    case TOp::Font:
        // In the font table, \fN begins the entry numbered N and resets its charset; elsewhere it
        // selects font N for the text.
        if (g.Dest == TDest::FontTable) {
            g.FontNumber = p;
            g.FontCharset = 0;
        } else {
            g.Char.Font = p;
            setChar(BitFont);
        }
        break;
    case TOp::FontSize:
        // Sizes are half-points: a missing or nonpositive number gives 24, and \fs40000 is cut to
        // 32767.
        g.Char.HalfPoints = token.HasParam && p > 0 ? qMin(p, 32767) : 24;
        setChar(BitSize);
        break;
    case TOp::Bold:
        g.Char.Bold = on;
        setChar(BitBold);
        break;
    case TOp::Italic:
        g.Char.Italic = on;
        setChar(BitItalic);
        break;
    case TOp::Strike:
        g.Char.Strike = on;
        setChar(BitStrike);
        break;
    case TOp::Underline:
        g.Char.Underline = on ? info.Value : 0;
        setChar(BitUnderline);
        break;
    case TOp::UnderlineNone:
        g.Char.Underline = 0;
        setChar(BitUnderline);
        break;
    case TOp::ColorFg:
        // Negative colour numbers count as entry 0.
        g.Char.Color = qMax(0, p);
        setChar(BitColor);
        break;
    case TOp::Highlight:
        g.Char.Highlight = qMax(0, p);
        setChar(BitHighlight);
        break;
    case TOp::Background:
        g.Char.Background = qMax(0, p);
        setChar(BitBackground);
        break;
    case TOp::Style:
        // Inside the stylesheet, \sN and \csN name the definition being read; elsewhere they apply
        // that paragraph or character style, except in skipped groups.
        if (styleDef) {
            g.StyleKind = TStyleKind::Paragraph;
            g.StyleNumber = p;
        } else if (g.Dest != TDest::Skip) {
            applyStyle(FParaStyles, p);
        }
        break;
    case TOp::CharStyle:
        if (styleDef) {
            g.StyleKind = TStyleKind::Character;
            g.StyleNumber = p;
        } else if (g.Dest != TDest::Skip) {
            applyStyle(FCharStyles, p);
        }
        break;
    case TOp::OtherStyle:
        // \ds and \ts only mark the definition as Other; their number is not kept.
        if (styleDef)
            g.StyleKind = TStyleKind::Other;
        break;
    case TOp::BasedOn:
        if (styleDef)
            g.BasedOn = p;
        break;
    default: break;
    }
}

// Sets the paragraph properties of g. Indents and spacing are kept in twips as given, while \itap
// is clamped to 0..kMaxTableLevel. Cell edges are collected per row level, in the main text or
// nested-table properties only.
void TParser::paragraphWord(const TRtfToken &token, TGroup &g, TOp op)
{
    const int p = token.Param;
    const bool on = !token.HasParam || p != 0;
    switch (op) {
    case TOp::Pard: {
        // \pard returns every paragraph property to TRtfParaState's defaults.
        g.Para = TRtfParaState();
        break;
    }
    case TOp::AlignLeft: g.Para.Align = TRtfAlign::Left; break;
    case TOp::AlignCenter: g.Para.Align = TRtfAlign::Center; break;
    case TOp::AlignRight: g.Para.Align = TRtfAlign::Right; break;
    case TOp::AlignJustify: g.Para.Align = TRtfAlign::Justify; break;
    case TOp::LeftIndent: g.Para.LeftTw = p; break;
    case TOp::RightIndent: g.Para.RightTw = p; break;
    case TOp::FirstIndent: g.Para.FirstTw = p; break;
    case TOp::SpaceBefore: g.Para.BeforeTw = p; break;
    case TOp::SpaceAfter: g.Para.AfterTw = p; break;
    case TOp::PageBreakBefore: g.Para.PageBreakBefore = on; break;
    case TOp::InTable: g.Para.InTable = true; break;
    case TOp::Itap: g.Para.Itap = qBound(0, p, TRtfReader::kMaxTableLevel); break;
    case TOp::RowDefaults:
        if (g.Dest == TDest::Main || g.Dest == TDest::NestTableProps)
            FRowDefs[size_t(rowLevel())].clear();
        break;
    case TOp::CellX:
        if (g.Dest == TDest::Main || g.Dest == TDest::NestTableProps) {
            std::vector<int> &row = FRowDefs[size_t(rowLevel())];
            // Beyond kMaxCellsPerRow (1000) edges, further \cellx words in the row are dropped.
            if (int(row.size()) < kMaxCellsPerRow)
                row.push_back(p);
        }
        break;
    default: break;
    }
}

// Handles words of the font and colour tables and of the document itself. Font and colour words
// act only inside their own destination, while \deff and \ansicpg act only in the outermost group.
void TParser::documentWord(const TRtfToken &token, TGroup &g, TOp op)
{
    const int p = token.Param;
    switch (op) {
    case TOp::FontCharset:
        if (g.Dest == TDest::FontTable)
            g.FontCharset = p;
        break;
    case TOp::Red:
    case TOp::Green:
    case TOp::Blue:
        if (g.Dest == TDest::ColorTable)
            FColorParts[int(op) - int(TOp::Red)] = qBound(0, p, 255);
        break;
    case TOp::DefaultFont:
        if (FStack.size() == 1) {
            FOut.DefaultFont = p;
            FDefaultChar.Font = p;
            // The current group takes the default font only when no font was chosen yet.
            if (g.Char.Font < 0)
                g.Char.Font = p;
        }
        break;
    case TOp::AnsiCodePage:
        if (FStack.size() == 1) {
            // The number stored is the one TRtfCodePage::get reports for p. The cached page is
            // dropped, so the next codePage() call looks the page up again.
            FOut.CodePage = TRtfCodePage::get(p).number();
            FCachedPage = nullptr;
        }
        break;
    case TOp::PaperWidth:
        // The paper width is taken only when positive and the margins only when not negative, in
        // any destination that is not skipped.
        if (g.Dest != TDest::Skip && p > 0)
            FOut.PaperWidthTw = p;
        break;
    case TOp::MarginLeft:
        if (g.Dest != TDest::Skip && p >= 0)
            FOut.MarginLeftTw = p;
        break;
    case TOp::MarginRight:
        if (g.Dest != TDest::Skip && p >= 0)
            FOut.MarginRightTw = p;
        break;
    default: break;
    }
}

} // namespace RtfRead
