/*
 * Walks the reader's marks in text order. Each span ending at a paragraph or cell mark becomes
 * flow paragraphs, and nested tables open or close to match each mark's level. A table enters the
 * flow as a holder paragraph whose Table pointer is shared with its open-table entry, so rows
 * added later appear in the holder already placed. Runs come from the segments through the cursor
 * FSegment, which carries over between paragraphs because they arrive in text order. build moves
 * FFlow out, so it works once per builder.
 */
#include "core/docengine/rtf/trtfflowbuilder.h"

namespace {

double points(int twips)
{
    return twips / 20.0;
}

TFlowAlignment alignmentOf(TRtfAlign align)
{
    switch (align) {
    case TRtfAlign::Center: return TFlowAlignment::Center;
    case TRtfAlign::Right: return TFlowAlignment::Right;
    case TRtfAlign::Justify: return TFlowAlignment::Justify;
    case TRtfAlign::Left: break;
    }
    return TFlowAlignment::Left;
}

} // namespace

TFlowDocument TRtfFlowBuilder::build()
{
    FFlow.PageWidthPt = points(FContent.PaperWidthTw);
    FFlow.LeftMarginPt = points(FContent.MarginLeftTw);
    FFlow.RightMarginPt = points(FContent.MarginRightTw);
    int paraStart = 0;
    for (const TRtfMark &mark : FContent.Marks) {
        switch (mark.Type) {
        case TRtfMark::Paragraph:
            addParagraphs(paraStart, mark);
            // A paragraph mark takes one text position. Cell and row marks skip two.
            paraStart = mark.TextPos + 1;
            break;
        case TRtfMark::Cell: {
            addParagraphs(paraStart, mark);
            // addParagraphs has just set the depth to mark.Level, so this entry is the innermost
            // open table; the level must be at least 1.
            TOpenTable &open = FTables[size_t(mark.Level - 1)];
            open.Row.Cells.push_back(std::move(open.Cell));
            open.Cell = TFlowCell();
            paraStart = mark.TextPos + 2;
            break;
        }
        case TRtfMark::Row: {
            // A row closes any deeper tables first. A cell with content that no cell mark closed
            // still joins the row.
            setDepth(mark.Level);
            TOpenTable &open = FTables[size_t(mark.Level - 1)];
            if (!open.Cell.Blocks.empty()) {
                open.Row.Cells.push_back(std::move(open.Cell));
                open.Cell = TFlowCell();
            }
            int left = 0;
            // Cell edges are cumulative right positions in twips. For example, edges 2880 and 5760
            // give two cells of 144 pt each. An edge that does not move right gives width 0, and
            // cells beyond the listed edges keep their default width.
            for (size_t i = 0; i < open.Row.Cells.size() && i < mark.CellRight.size(); ++i) {
                const int right = mark.CellRight[i];
                // In 64 bits: hostile edges far apart differ by more than an int holds.
                open.Row.Cells[i].WidthPt = right > left ? (qint64(right) - left) / 20.0 : 0;
                left = right;
            }
            open.Table->Rows.push_back(std::move(open.Row));
            open.Row = TFlowRow();
            paraStart = mark.TextPos + 2;
            break;
        }
        }
    }
    // Closes every table still open at the end of the text.
    setDepth(0);
    return std::move(FFlow);
}

std::vector<TFlowParagraph> &TRtfFlowBuilder::container()
{
    return FTables.empty() ? FFlow.Blocks : FTables.back().Cell.Blocks;
}

void TRtfFlowBuilder::setDepth(int level)
{
    // Closing goes innermost first. Each missing level then gets a new holder in the current
    // container, the body or the innermost open cell, so a jump of two levels opens two nested
    // tables.
    while (int(FTables.size()) > level)
        closeTable();
    while (int(FTables.size()) < level) {
        TFlowParagraph holder;
        holder.Table = std::make_shared<TFlowTable>();
        TOpenTable open;
        open.Table = holder.Table;
        container().push_back(std::move(holder));
        FTables.push_back(std::move(open));
    }
}

void TRtfFlowBuilder::closeTable()
{
    TOpenTable &open = FTables.back();
    // A cell or row is kept only if something was put in it.
    if (!open.Cell.Blocks.empty())
        open.Row.Cells.push_back(std::move(open.Cell));
    if (!open.Row.Cells.empty())
        open.Table->Rows.push_back(std::move(open.Row));
    FTables.pop_back();
}

TFlowParagraph TRtfFlowBuilder::makeParagraph(const TRtfParaState &para) const
{
    TFlowParagraph paragraph;
    paragraph.Alignment = alignmentOf(para.Align);
    paragraph.LeftIndentPt = points(para.LeftTw);
    paragraph.RightIndentPt = points(para.RightTw);
    paragraph.FirstLineIndentPt = points(para.FirstTw);
    paragraph.SpaceBeforePt = points(para.BeforeTw);
    paragraph.SpaceAfterPt = points(para.AfterTw);
    paragraph.PageBreakBefore = para.PageBreakBefore;
    return paragraph;
}

// A page break inside a paragraph's text splits it: the flow knows page
// breaks only before paragraphs.
void TRtfFlowBuilder::addParagraphs(int from, const TRtfMark &mark)
{
    setDepth(mark.Level);
    const QString &text = FContent.Text;
    const int to = mark.TextPos;
    QString label = mark.ListLabel;
    int start = from;
    // Runs one past the last character so the final piece, even an empty one, always becomes a
    // paragraph. Pieces between two form feeds in a row are skipped. For example, "ab\fcd" gives
    // "ab" and then "cd" with a page break before it.
    for (int i = from; i <= to; ++i) {
        if (i < to && text[i] != QChar(0x0C))
            continue;
        if (i == to || i > start) {
            TFlowParagraph paragraph = makeParagraph(mark.Para);
            // Only the first piece carries the list label.
            paragraph.ListLabel = std::exchange(label, QString());
            paragraph.PageBreakBefore = paragraph.PageBreakBefore || std::exchange(FPageBreak, false);
            addRuns(paragraph, start, i);
            container().push_back(std::move(paragraph));
        }
        // FPageBreak carries over calls, so a form feed at the very end of a paragraph marks the
        // next paragraph.
        if (i < to)
            FPageBreak = true;
        start = i + 1;
    }
}

const TCharFormat &TRtfFlowBuilder::formatOf(int state)
{
    auto found = FFormats.find(state);
    // Formats are computed once per state. References into the map stay valid as it grows.
    if (found == FFormats.end())
        found = FFormats.emplace(state, FContent.format(state)).first;
    return found->second;
}

void TRtfFlowBuilder::addRuns(TFlowParagraph &paragraph, int from, int to)
{
    const auto &segments = FContent.Segments;
    // Moves the cursor back or forward to the last segment starting at or before from.
    while (FSegment > 0 && segments[FSegment].TextStart > from)
        --FSegment;
    while (FSegment + 1 < segments.size() && segments[FSegment + 1].TextStart <= from)
        ++FSegment;
    int lastState = -1;
    for (size_t i = FSegment; i < segments.size() && segments[i].TextStart < to; ++i) {
        const TRtfSegment &s = segments[i];
        const int begin = qMax(from, s.TextStart);
        const int end = qMin(to, s.TextStart + s.TextLength);
        for (int p = begin; p < end; ++p) {
            QChar c = FContent.Text[p];
            // 0x1E becomes U+2011, the non-breaking hyphen. Other control characters except tab
            // and vertical tab are dropped.
            if (c == QChar(0x1E))
                c = QChar(0x2011);
            else if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QChar(0x0B))
                continue;
            if (s.CharState != lastState) {
                const TCharFormat &format = formatOf(s.CharState);
                // A new run starts only when the state's contents differ, so different state
                // numbers with equal contents share one run. lastState starts at -1 for each
                // paragraph, so every paragraph opens its own first run.
                if (paragraph.Runs.empty() || lastState < 0
                    || FContent.CharStates[size_t(lastState)] != FContent.CharStates[size_t(s.CharState)])
                    paragraph.Runs.push_back(TFlowRun{QString(), format});
                lastState = s.CharState;
            }
            paragraph.Runs.back().Text.append(c);
        }
        FSegment = i;
    }
}
