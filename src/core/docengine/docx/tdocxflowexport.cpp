/*
 * Turns the indexed segments of a .docx document into a flow document of paragraphs, formatted
 * runs and nested tables. ExportFlow and ExportMainFlow call ensureIndex and then exportFlow with
 * an end offset into FText. exportFlow walks FSegments in order and gathers text into runs,
 * merging neighbours of equal look. On each paragraph mark or cell end it reads the paragraph's
 * properties and calls place. place compares the paragraph's enclosing tables with a stack of open
 * ones, then closes, continues or opens tables so the paragraph lands in its cell.
 */
#include "tdocxbackend.h"

#include "core/docengine/tflowdocument.h"

namespace {

TCharFormat charFormatOf(const TRunProps &props)
{
    TCharFormat format;
    format.Name = props.Font.value_or(QString());
    // Size defaults to 20 half-points, which is 10 pt; for example, 24 half-points gives 12.0.
    format.Size = props.HalfPoints.value_or(20) / 2.0;
    format.Bold = props.Bold.value_or(false) ? 1 : 0;
    format.Italic = props.Italic.value_or(false) ? 1 : 0;
    format.StrikeThrough = props.Strike.value_or(false) ? 1 : 0;
    format.Underline = props.Underline.value_or(0);
    format.Color = props.Color.value_or(WordConst::wdColorAutomatic);
    format.HighlightColorIndex = props.Highlight.value_or(0);
    return format;
}

// Twentieths of a point, as WordprocessingML measures indents and spacing.
double twips(const pugi::xml_attribute &attribute)
{
    // A missing attribute gives 0; for example, 720 twips gives 36 pt.
    return attribute ? attribute.as_double() / 20.0 : 0.0;
}

} // namespace

void TDocxBackend::readParagraphProps(const pugi::xml_node &para, TFlowParagraph &paragraph) const
{
    const pugi::xml_node pPr = FW.child(para, "pPr");
    // Values other than those listed leave Alignment as it was.
    const QByteArray jc(FW.val(FW.child(pPr, "jc")));
    if (jc == "center")
        paragraph.Alignment = TFlowAlignment::Center;
    else if (jc == "right" || jc == "end")
        paragraph.Alignment = TFlowAlignment::Right;
    else if (jc == "both" || jc == "distribute")
        paragraph.Alignment = TFlowAlignment::Justify;
    const pugi::xml_node ind = FW.child(pPr, "ind");
    // left is preferred over start; with neither present, twips gives 0.
    paragraph.LeftIndentPt = twips(FW.attr(ind, "left") ? FW.attr(ind, "left") : FW.attr(ind, "start"));
    paragraph.RightIndentPt = twips(FW.attr(ind, "right") ? FW.attr(ind, "right") : FW.attr(ind, "end"));
    // hanging wins over firstLine and is stored as a negative indent: hanging 360 gives -18 pt.
    paragraph.FirstLineIndentPt =
        FW.attr(ind, "hanging") ? -twips(FW.attr(ind, "hanging")) : twips(FW.attr(ind, "firstLine"));
    const pugi::xml_node spacing = FW.child(pPr, "spacing");
    paragraph.SpaceBeforePt = twips(FW.attr(spacing, "before"));
    paragraph.SpaceAfterPt = twips(FW.attr(spacing, "after"));
    const pugi::xml_node pageBreak = FW.child(pPr, "pageBreakBefore");
    // A present element counts as a break unless its value is "0" or "false".
    paragraph.PageBreakBefore =
        pageBreak && QByteArray(FW.val(pageBreak)) != "0" && QByteArray(FW.val(pageBreak)) != "false";
}

TFlowDocument TDocxBackend::ExportFlow()
{
    ensureIndex();
    return exportFlow(int(FText.size()));
}

TFlowDocument TDocxBackend::ExportMainFlow()
{
    ensureIndex();
    // The main flow ends where the first other story begins; with no other stories it is the whole
    // text.
    return exportFlow(FStoryStarts.empty() ? int(FText.size()) : FStoryStarts.front());
}

// The flow of the segments that start before textEnd.
TFlowDocument TDocxBackend::exportFlow(int textEnd)
{
    TFlowDocument flow;

    // The tables a paragraph stands in, outermost first, with their row and cell.
    struct TLevel {
        pugi::xml_node Table, Row, Cell;
        TFlowTable *FlowTable = nullptr;
    };
    std::vector<TLevel> open;
    auto enclosing = [this](const pugi::xml_node &para) {
        std::vector<TLevel> levels;
        pugi::xml_node cell, row;
        for (pugi::xml_node n = para.parent(); n; n = n.parent()) {
            // A text box's paragraphs follow the main text, outside its tables.
            if (FAllStories && FW.is(n, "txbxContent"))
                break;
            if (FW.is(n, "tc"))
                cell = n;
            else if (FW.is(n, "tr"))
                row = n;
            else if (FW.is(n, "tbl")) {
                // Walking upwards finds the innermost table first, so inserting at the front keeps
                // the outermost first.
                levels.insert(levels.begin(), TLevel{n, row, cell, nullptr});
                // Cleared so that an outer table takes its row and cell from its own ancestors,
                // not from the inner table's.
                cell = row = pugi::xml_node();
            }
        }
        return levels;
    };
    auto container = [&flow, &open]() -> std::vector<TFlowParagraph> & {
        if (open.empty())
            return flow.Blocks;
        TFlowTable *table = open.back().FlowTable;
        // While a table is open, the current cell is the last cell of its last row.
        return table->Rows.back().Cells.back().Blocks;
    };
    auto place = [&](TFlowParagraph &&paragraph, const pugi::xml_node &para) {
        const std::vector<TLevel> levels = enclosing(para);
        size_t same = 0;
        // Counts the leading levels where table, row and cell all match.
        while (same < open.size() && same < levels.size() && open[same].Table == levels[same].Table
               && open[same].Row == levels[same].Row && open[same].Cell == levels[same].Cell)
            ++same;
        // Leave the tables, rows and cells this paragraph is not in.
        while (open.size() > same) {
            // A level whose table still encloses the paragraph at the same depth is kept, so the
            // loop below adds a row or cell to it instead of starting a new table.
            if (open.size() <= levels.size() && open.back().Table == levels[open.size() - 1].Table)
                break;
            open.pop_back();
        }
        for (size_t d = open.size() > same ? same : open.size(); d < levels.size(); ++d) {
            if (d < open.size()) {
                // The same table: a new row, or a new cell of the same row.
                TFlowTable *table = open[d].FlowTable;
                open.resize(d + 1);
                // A different row adds a row; the same row with a new cell only adds a cell below.
                if (open[d].Row != levels[d].Row)
                    table->Rows.emplace_back();
                if (table->Rows.empty())
                    table->Rows.emplace_back();
                table->Rows.back().Cells.emplace_back();
                open[d].Row = levels[d].Row;
                open[d].Cell = levels[d].Cell;
                continue;
            }
            // The holder is appended before its level is pushed, so container() still returns the
            // outer list.
            TFlowParagraph holder;
            holder.Table = std::make_shared<TFlowTable>();
            TFlowTable *table = holder.Table.get();
            table->Rows.emplace_back();
            table->Rows.back().Cells.emplace_back();
            container().push_back(std::move(holder));
            open.push_back(TLevel{levels[d].Table, levels[d].Row, levels[d].Cell, table});
        }
        container().push_back(std::move(paragraph));
    };

    TFlowParagraph paragraph;
    for (const TSegment &segment : FSegments) {
        if (segment.Start >= textEnd)
            break;
        // Row ends produce no paragraph of their own.
        if (segment.Kind == TSegKind::RowEnd)
            continue;
        if (segment.Kind == TSegKind::ParaMark || segment.Kind == TSegKind::CellEnd) {
            readParagraphProps(segment.Para, paragraph);
            place(std::move(paragraph), segment.Para);
            paragraph = TFlowParagraph();
            continue;
        }
        QString text = FText.mid(segment.Start, segment.Length);
        // A segment that is only a form feed marks a page break for the paragraph being built;
        // form feeds inside other text are dropped.
        if (text == QStringLiteral("\f")) {
            paragraph.PageBreakBefore = true;
            continue;
        }
        text.remove(QChar(0x0C));
        if (text.isEmpty())
            continue;
        const TCharFormat format = charFormatOf(segmentProps(segment));
        if (paragraph.Runs.empty() || !SameLook(paragraph.Runs.back().Format, format))
            paragraph.Runs.push_back(TFlowRun{QString(), format});
        paragraph.Runs.back().Text += text;
    }
    // Text with no closing paragraph mark goes to the top level, even if tables are still open.
    if (!paragraph.Runs.empty())
        flow.Blocks.push_back(std::move(paragraph));
    return flow;
}
