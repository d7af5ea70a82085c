/*
 * Turns the indexed .docx text into a TFlowDocument. It walks the segments in order, gathers text
 * pieces into runs of equal look, and closes a paragraph at each paragraph or cell mark. Each
 * closed paragraph is placed into the nesting of tables that holds its XML node. The open stack
 * mirrors the chain of tables, rows and cells the last placed paragraph stood in, outermost first.
 * Each entry points at the TFlowTable being filled, so the next paragraph either continues it,
 * starts a new row or cell, or leaves it.
 */
#include "core/docengine/docx/docxflowexport.h"

#include "core/docengine/docx/tdocxtextindex.h"

namespace {

TCharFormat charFormatOf(const TRunProps &props)
{
    // Missing properties fall back to plain defaults: no font name, 20 half-points (10 points),
    // not bold or italic, automatic colour, no highlight.
    TCharFormat format;
    format.Name = props.Font.value_or(QString());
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
    // A missing attribute counts as 0, so an absent indent or spacing stays 0 points. For example,
    // "360" gives 18 points.
    return attribute ? attribute.as_double() / 20.0 : 0.0;
}

void readParagraphProps(const TWNames &w, const pugi::xml_node &para, TFlowParagraph &paragraph)
{
    const pugi::xml_node pPr = w.child(para, "pPr");
    // Any other or missing value leaves Alignment as the default of TFlowParagraph.
    const QByteArray jc(w.val(w.child(pPr, "jc")));
    if (jc == "center")
        paragraph.Alignment = TFlowAlignment::Center;
    else if (jc == "right" || jc == "end")
        paragraph.Alignment = TFlowAlignment::Right;
    else if (jc == "both" || jc == "distribute")
        paragraph.Alignment = TFlowAlignment::Justify;
    const pugi::xml_node ind = w.child(pPr, "ind");
    // The left and right names are tried first, then the start and end names.
    paragraph.LeftIndentPt = twips(w.attr(ind, "left") ? w.attr(ind, "left") : w.attr(ind, "start"));
    paragraph.RightIndentPt = twips(w.attr(ind, "right") ? w.attr(ind, "right") : w.attr(ind, "end"));
    // A hanging indent wins over firstLine and is stored as a negative first-line indent, so
    // hanging="360" gives -18 points.
    paragraph.FirstLineIndentPt =
        w.attr(ind, "hanging") ? -twips(w.attr(ind, "hanging")) : twips(w.attr(ind, "firstLine"));
    const pugi::xml_node spacing = w.child(pPr, "spacing");
    paragraph.SpaceBeforePt = twips(w.attr(spacing, "before"));
    paragraph.SpaceAfterPt = twips(w.attr(spacing, "after"));
    const pugi::xml_node pageBreak = w.child(pPr, "pageBreakBefore");
    // A present element turns the break on for any value other than "0" or "false", including when
    // it has no value.
    paragraph.PageBreakBefore =
        pageBreak && QByteArray(w.val(pageBreak)) != "0" && QByteArray(w.val(pageBreak)) != "false";
}

} // namespace

TFlowDocument DocxExportFlow(const TDocxTextIndex &index, const TWNames &w, int textEnd, bool allStories)
{
    TFlowDocument flow;

    // The tables a paragraph stands in, outermost first, with their row and cell.
    struct TLevel {
        pugi::xml_node Table, Row, Cell;
        TFlowTable *FlowTable = nullptr;
    };
    std::vector<TLevel> open;
    // Walking up from the paragraph, the nearest tc and tr seen before each tbl are that table's
    // cell and row. Inserting at the front makes the result outermost first.
    auto enclosing = [&w, allStories](const pugi::xml_node &para) {
        std::vector<TLevel> levels;
        pugi::xml_node cell, row;
        for (pugi::xml_node n = para.parent(); n; n = n.parent()) {
            // A text box's paragraphs follow the main text, outside its tables.
            if (allStories && w.is(n, "txbxContent"))
                break;
            if (w.is(n, "tc"))
                cell = n;
            else if (w.is(n, "tr"))
                row = n;
            else if (w.is(n, "tbl")) {
                levels.insert(levels.begin(), TLevel{n, row, cell, nullptr});
                cell = row = pugi::xml_node();
            }
        }
        return levels;
    };
    // Paragraphs go into the last cell of the last row of the innermost open table, or into the
    // top-level blocks when no table is open.
    auto container = [&flow, &open]() -> std::vector<TFlowParagraph> & {
        if (open.empty())
            return flow.Blocks;
        TFlowTable *table = open.back().FlowTable;
        return table->Rows.back().Cells.back().Blocks;
    };
    auto place = [&](TFlowParagraph &&paragraph, const pugi::xml_node &para) {
        const std::vector<TLevel> levels = enclosing(para);
        size_t same = 0;
        // same counts the leading levels where table, row and cell all match the open ones.
        while (same < open.size() && same < levels.size() && open[same].Table == levels[same].Table
               && open[same].Row == levels[same].Row && open[same].Cell == levels[same].Cell)
            ++same;
        // Leave the tables, rows and cells this paragraph is not in.
        while (open.size() > same) {
            // An open level whose table still encloses the paragraph at the same depth is kept, so
            // the loop below adds a row or cell to that table instead of starting a new one.
            if (open.size() <= levels.size() && open.back().Table == levels[open.size() - 1].Table)
                break;
            open.pop_back();
        }
        // Example: after a paragraph in cell 1 of row r of table T, one in cell 2 gives
        // open=[T,r,c1], levels=[T,r,c2] and same=0. T is kept, d starts at 0, the row matches, so
        // only a new cell is appended.
        for (size_t d = open.size() > same ? same : open.size(); d < levels.size(); ++d) {
            if (d < open.size()) {
                // The same table: a new row, or a new cell of the same row.
                TFlowTable *table = open[d].FlowTable;
                // Deeper levels belong to the cell being left and are dropped.
                open.resize(d + 1);
                if (open[d].Row != levels[d].Row)
                    table->Rows.emplace_back();
                if (table->Rows.empty())
                    table->Rows.emplace_back();
                // A new cell is added whenever this level differs in row or cell, including after
                // a new row.
                table->Rows.back().Cells.emplace_back();
                open[d].Row = levels[d].Row;
                open[d].Cell = levels[d].Cell;
                continue;
            }
            TFlowParagraph holder;
            // The table hangs off a holder paragraph in the current container. FlowTable keeps a
            // raw pointer to the object the shared_ptr owns, so it stays valid when the holder
            // moves inside its vector.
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
    const QString &text = index.text();
    for (const TDocxSegment &segment : index.segments()) {
        // Segments are in text order, so everything from textEnd on is skipped at once.
        if (segment.Start >= textEnd)
            break;
        // Row ends carry no paragraph; the next cell's paragraph shows the row change through
        // enclosing().
        if (segment.Kind == TDocxSegKind::RowEnd)
            continue;
        if (segment.Kind == TDocxSegKind::ParaMark || segment.Kind == TDocxSegKind::CellEnd) {
            // The properties come from the XML paragraph of the mark, read only when the paragraph
            // is closed.
            readParagraphProps(w, segment.Para, paragraph);
            place(std::move(paragraph), segment.Para);
            paragraph = TFlowParagraph();
            continue;
        }
        QString piece = text.mid(segment.Start, segment.Length);
        // A piece that is only a form feed marks the current paragraph as starting a new page.
        // Form feeds inside longer pieces are dropped.
        if (piece == QStringLiteral("\f")) {
            paragraph.PageBreakBefore = true;
            continue;
        }
        piece.remove(QChar(0x0C));
        if (piece.isEmpty())
            continue;
        const TCharFormat format = charFormatOf(index.props(segment));
        // Adjacent pieces with the same look are merged into one run, so a paragraph holds as few
        // runs as its formatting allows.
        if (paragraph.Runs.empty() || !SameLook(paragraph.Runs.back().Format, format))
            paragraph.Runs.push_back(TFlowRun{QString(), format});
        paragraph.Runs.back().Text += piece;
    }
    // Trailing text without a closing mark is added as a top-level block, outside any open table
    // and without paragraph properties.
    if (!paragraph.Runs.empty())
        flow.Blocks.push_back(std::move(paragraph));
    return flow;
}
