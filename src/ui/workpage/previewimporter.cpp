#include "ui/workpage/previewimporter.h"

#include "core/docengine/tflowdocument.h"
#include "core/tags/highlightpalette.h"
#include "ui/support/bgrcolor.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <deque>
#include <optional>
#include <tuple>
#include <utility>

namespace {

// Tables inside tables beyond this depth are shown flattened; real documents
// nest two or three levels.
constexpr int MaxTableDepth = 16;

QTextCharFormat charFormat(const TCharFormat &f)
{
    QTextCharFormat format;
    if (!f.Name.isEmpty())
        format.setFontFamilies({f.Name});
    if (f.Size > 0)
        format.setFontPointSize(f.Size);
    format.setFontWeight(f.Bold != 0 ? QFont::Bold : QFont::Normal);
    format.setFontItalic(f.Italic != 0);
    format.setFontStrikeOut(f.StrikeThrough != 0);
    format.setFontUnderline(f.Underline != 0);
    format.setForeground(f.Color >= WordConst::wdColorAutomatic ? QColor(Qt::black) : BgrToQColor(f.Color));
    if (f.HighlightColorIndex > 0 && f.HighlightColorIndex <= 16)
        format.setBackground(BgrToQColor(WordColorIndexToColor(f.HighlightColorIndex)));
    return format;
}

QTextBlockFormat blockFormat(const TFlowParagraph &p)
{
    QTextBlockFormat format;
    switch (p.Alignment) {
    case TFlowAlignment::Left: format.setAlignment(Qt::AlignLeft); break;
    case TFlowAlignment::Center: format.setAlignment(Qt::AlignHCenter); break;
    case TFlowAlignment::Right: format.setAlignment(Qt::AlignRight); break;
    case TFlowAlignment::Justify: format.setAlignment(Qt::AlignJustify); break;
    }
    // Points to pixels at the preview's 96 dpi.
    constexpr double px = 96.0 / 72.0;
    format.setLeftMargin(p.LeftIndentPt * px);
    format.setRightMargin(p.RightIndentPt * px);
    format.setTextIndent(p.FirstLineIndentPt * px);
    format.setTopMargin(p.SpaceBeforePt * px);
    format.setBottomMargin(p.SpaceAfterPt * px);
    if (p.PageBreakBefore)
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return format;
}

class TImporter {
public:
    explicit TImporter(QTextDocument &document) : FCursor(&document) {}

    // Writes blocks at the cursor; the first block reuses the block the
    // cursor stands in (a fresh document or table cell has one already).
    void blocks(const std::vector<TFlowParagraph> &blocks, int depth)
    {
        bool first = true;
        for (const TFlowParagraph &p : blocks) {
            if (p.Table) {
                table(*p.Table, depth, first);
                first = false;
                continue;
            }
            if (first)
                FCursor.setBlockFormat(blockFormatOf(p));
            else
                FCursor.insertBlock(blockFormatOf(p));
            first = false;
            paragraph(p);
        }
    }

private:
    void paragraph(const TFlowParagraph &p)
    {
        if (!p.ListLabel.isEmpty() && !p.Runs.empty())
            FCursor.insertText(p.ListLabel + QLatin1Char('\t'), formatOf(p.Runs.front().Format));
        // Runs that look the same go in as one insertion: each insertion
        // costs the document its bookkeeping, whatever its length.
        for (size_t i = 0; i < p.Runs.size();) {
            const TCharFormat &look = p.Runs[i].Format;
            QString text = p.Runs[i].Text;
            for (++i; i < p.Runs.size() && SameLook(p.Runs[i].Format, look); ++i)
                text += p.Runs[i].Text;
            text.replace(QChar(0x0B), QChar::LineSeparator);
            FCursor.insertText(text, formatOf(look));
        }
    }

    // Paragraphs mostly share the layout of the one before.
    const QTextBlockFormat &blockFormatOf(const TFlowParagraph &p)
    {
        const TLayout layout = std::make_tuple(p.Alignment, p.LeftIndentPt, p.RightIndentPt, p.FirstLineIndentPt,
                                               p.SpaceBeforePt, p.SpaceAfterPt, p.PageBreakBefore);
        if (layout != FLastLayout) {
            FLastLayout = layout;
            FBlockFormat = blockFormat(p);
        }
        return FBlockFormat;
    }

    // Formats made once per look: a document has a handful of looks, and
    // making a format costs more than finding it among a few.
    const QTextCharFormat &formatOf(const TCharFormat &look)
    {
        for (const auto &[known, format] : FFormats)
            if (SameLook(known, look))
                return format;
        if (FFormats.size() >= MaxKeptFormats)
            FFormats.pop_front();
        FFormats.emplace_back(look, charFormat(look));
        return FFormats.back().second;
    }

    void table(const TFlowTable &t, int depth, bool first)
    {
        int columns = 0;
        for (const TFlowRow &row : t.Rows)
            columns = qMax(columns, int(row.Cells.size()));
        if (t.Rows.empty() || columns == 0)
            return;
        if (depth >= MaxTableDepth) {
            for (const TFlowRow &row : t.Rows)
                for (const TFlowCell &cell : row.Cells)
                    blocks(cell.Blocks, depth);
            return;
        }
        if (!first)
            FCursor.insertBlock();
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setCellPadding(3);
        format.setCellSpacing(0);
        QTextTable *table = FCursor.insertTable(int(t.Rows.size()), columns, format);
        for (int r = 0; r < int(t.Rows.size()); ++r) {
            const TFlowRow &row = t.Rows[size_t(r)];
            for (int c = 0; c < int(row.Cells.size()); ++c) {
                FCursor = table->cellAt(r, c).firstCursorPosition();
                blocks(row.Cells[size_t(c)].Blocks, depth + 1);
            }
        }
        FCursor = table->lastCursorPosition();
        FCursor.movePosition(QTextCursor::NextBlock);
    }

    static constexpr size_t MaxKeptFormats = 32;
    QTextCursor FCursor;
    std::deque<std::pair<TCharFormat, QTextCharFormat>> FFormats;
    using TLayout = std::optional<std::tuple<TFlowAlignment, double, double, double, double, double, bool>>;
    TLayout FLastLayout;
    QTextBlockFormat FBlockFormat;
};

} // namespace

void ImportFlowDocument(const TFlowDocument &flow, QTextDocument &document)
{
    document.clear();
    // The preview is read-only, so it keeps no undo history; and one edit
    // block lets the document finish its bookkeeping once instead of after
    // every table, which grows with the document.
    document.setUndoRedoEnabled(false);
    QTextCursor edit(&document);
    edit.beginEditBlock();
    TImporter(document).blocks(flow.Blocks, 0);
    edit.endEditBlock();
}
