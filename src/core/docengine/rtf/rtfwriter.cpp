#include "core/docengine/rtf/rtfwriter.h"

#include "core/docengine/highlightcolors.h"
#include "core/docengine/tflowdocument.h"

#include <QHash>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Deeper tables are written as the paragraphs of their cells: the writer
// recurses once per level, and hostile documents may nest without end.
constexpr int kMaxWrittenTableLevel = 32;

// A hostile document's measures (a 130-digit \\cellx) add up beyond what
// an int holds, and turning such a double into an int is undefined: they are
// cut to the largest measure there is.
constexpr double kMaxTwips = std::numeric_limits<int>::max() - 1;

// Points to twips is a factor of 20, so 12.5 pt gives "250". NaN gives "0", and other values are
// clamped before rounding so the conversion to int stays defined.
QByteArray twips(double pt)
{
    const double tw = pt * 20;
    if (std::isnan(tw))
        return QByteArrayLiteral("0");
    return QByteArray::number(qRound(qBound(-kMaxTwips, tw, kMaxTwips)));
}

class TWriter {
public:
    explicit TWriter(const TFlowDocument &flow) : FFlow(flow) {}
    QByteArray write();

private:
    void writeBlocks(const std::vector<TFlowParagraph> &blocks, int level, bool closesCell);
    void writeParagraph(const TFlowParagraph &p, int level, bool closesCell);
    void writeTable(const TFlowTable &table, int level);
    void writeRowDefinition(const TFlowRow &row);
    void writeCellEnd(int level);
    void writeRun(const QString &text, const TCharFormat &format);
    int fontIndex(const QString &name);
    int colorIndex(quint32 rgb);

    const TFlowDocument &FFlow;
    QByteArray FBody;
    QStringList FFonts;
    QHash<QString, int> FFontIndex;
    std::vector<quint32> FColors;
    QHash<quint32, int> FColorIndex;
};

int TWriter::fontIndex(const QString &name)
{
    // Runs without a font name use "Times New Roman". Indices follow first use, matching the \fN
    // numbers write() gives the font table's entries.
    const QString key = name.isEmpty() ? QStringLiteral("Times New Roman") : name;
    auto found = FFontIndex.constFind(key);
    if (found != FFontIndex.constEnd())
        return *found;
    FFonts.append(key);
    FFontIndex.insert(key, int(FFonts.size()) - 1);
    return int(FFonts.size()) - 1;
}

int TWriter::colorIndex(quint32 rgb)
{
    // Only the low 24 bits count, so colours that differ above them share one entry; the first
    // colour added gets index 1.
    rgb &= 0xFFFFFF;
    auto found = FColorIndex.constFind(rgb);
    if (found != FColorIndex.constEnd())
        return *found;
    FColors.push_back(rgb);
    // Entry 0 of the table is the automatic colour.
    FColorIndex.insert(rgb, int(FColors.size()));
    return int(FColors.size());
}

QByteArray TWriter::write()
{
    writeBlocks(FFlow.Blocks, 0, false);
    // When no run was written, one default font is still added so that \deff0 names an entry.
    if (FFonts.isEmpty())
        fontIndex(QString());
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < FFonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + RtfFontName(FFonts[i]) + ";}";
    out += "}\n{\\colortbl;";
    for (const quint32 rgb : FColors)
        out += "\\red" + QByteArray::number(rgb & 0xFF) + "\\green" + QByteArray::number((rgb >> 8) & 0xFF) + "\\blue"
            + QByteArray::number((rgb >> 16) & 0xFF) + ';';
    out += "}\n\\paperw" + twips(FFlow.PageWidthPt) + "\\margl" + twips(FFlow.LeftMarginPt) + "\\margr"
        + twips(FFlow.RightMarginPt) + "\n";
    out += FBody;
    out += "}\n";
    return out;
}

void TWriter::writeBlocks(const std::vector<TFlowParagraph> &blocks, int level, bool closesCell)
{
    for (size_t i = 0; i < blocks.size(); ++i) {
        // last holds only for the final block of blocks that close a cell.
        const bool last = closesCell && i + 1 == blocks.size();
        const TFlowParagraph &block = blocks[i];
        if (!block.Table) {
            writeParagraph(block, level, last);
            continue;
        }
        // Beyond the depth limit, a table's cells give their own paragraphs at the current level,
        // and any tables inside them are dropped.
        if (level < kMaxWrittenTableLevel) {
            writeTable(*block.Table, level + 1);
        } else {
            for (const TFlowRow &row : block.Table->Rows)
                for (const TFlowCell &cell : row.Cells)
                    for (const TFlowParagraph &p : cell.Blocks)
                        if (!p.Table)
                            writeParagraph(p, level, false);
        }
        // A cell cannot end with a table: it needs a paragraph of its own.
        if (last)
            writeParagraph(TFlowParagraph(), level, true);
    }
    // An empty cell still gets one paragraph to carry its cell end.
    if (closesCell && blocks.empty())
        writeParagraph(TFlowParagraph(), level, true);
}

void TWriter::writeParagraph(const TFlowParagraph &p, int level, bool closesCell)
{
    // Every paragraph starts from \pard\plain, so no properties carry over from the one before.
    FBody += "\\pard\\plain";
    if (level > 0)
        FBody += "\\intbl\\itap" + QByteArray::number(level);
    switch (p.Alignment) {
    case TFlowAlignment::Left: FBody += "\\ql"; break;
    case TFlowAlignment::Center: FBody += "\\qc"; break;
    case TFlowAlignment::Right: FBody += "\\qr"; break;
    case TFlowAlignment::Justify: FBody += "\\qj"; break;
    }
    FBody += "\\li" + twips(p.LeftIndentPt) + "\\ri" + twips(p.RightIndentPt) + "\\fi" + twips(p.FirstLineIndentPt)
        + "\\sb" + twips(p.SpaceBeforePt) + "\\sa" + twips(p.SpaceAfterPt);
    if (p.PageBreakBefore)
        FBody += "\\pagebb";
    FBody += ' ';
    // The list label is written as a run in the first run's format (or the default one), followed
    // by a tab.
    if (!p.ListLabel.isEmpty()) {
        const TCharFormat format = p.Runs.empty() ? TCharFormat() : p.Runs.front().Format;
        writeRun(p.ListLabel + QLatin1Char('\t'), format);
    }
    for (const TFlowRun &run : p.Runs)
        writeRun(run.Text, run.Format);
    // The paragraph that closes a cell ends with the cell mark in place of \par.
    if (closesCell)
        writeCellEnd(level);
    else
        FBody += "\\par\n";
}

void TWriter::writeCellEnd(int level)
{
    FBody += level > 1 ? "\\nestcell\n" : "\\cell\n";
}

void TWriter::writeRowDefinition(const TFlowRow &row)
{
    // The text width is at least 72 pt. Cells without a width share it evenly, and each \cellx is
    // a cumulative right edge. A 612 pt page with 72 pt margins and three such cells gives
    // \cellx3120\cellx6240\cellx9360.
    const double textWidth = qMax(72.0, FFlow.PageWidthPt - FFlow.LeftMarginPt - FFlow.RightMarginPt);
    FBody += "\\trowd\\trgaph108";
    double right = 0;
    for (const TFlowCell &cell : row.Cells) {
        right += cell.WidthPt > 0 ? cell.WidthPt : textWidth / double(row.Cells.size());
        FBody += "\\cellx" + twips(right);
    }
}

void TWriter::writeTable(const TFlowTable &table, int level)
{
    for (const TFlowRow &row : table.Rows) {
        if (row.Cells.empty())
            continue;
        // A top-level row writes its definition before and after its cells. A nested row writes it
        // only after them, inside \*\nesttableprops, followed by a \nonesttables paragraph; the
        // reader handles both forms.
        if (level == 1)
            writeRowDefinition(row);
        FBody += '\n';
        for (const TFlowCell &cell : row.Cells)
            writeBlocks(cell.Blocks, level, true);
        if (level == 1) {
            writeRowDefinition(row);
            FBody += "\\row\n";
        } else {
            FBody += "{\\*\\nesttableprops";
            writeRowDefinition(row);
            FBody += "\\nestrow}{\\nonesttables\\par}\n";
        }
    }
}

// Each run is written as a group of its own, so its font and flags end with it; empty text writes
// nothing.
void TWriter::writeRun(const QString &text, const TCharFormat &format)
{
    if (text.isEmpty())
        return;
    FBody += "{\\f" + QByteArray::number(fontIndex(format.Name));
    // Sizes are written in half-points, rounded and clamped to 2..3276; a size that is not
    // positive gives 24.
    FBody += "\\fs" + QByteArray::number(format.Size > 0 ? qBound(2, qRound(format.Size * 2), 3276) : 24);
    if (format.Bold != 0)
        FBody += "\\b";
    if (format.Italic != 0)
        FBody += "\\i";
    if (format.StrikeThrough != 0)
        FBody += "\\strike";
    if (format.Underline != 0)
        FBody += "\\ul";
    // Colours from wdColorAutomatic up are written without \cf. Highlights 1..16 are written as
    // the colour-table entry of their highlight colour.
    if (format.Color < WordConst::wdColorAutomatic)
        FBody += "\\cf" + QByteArray::number(colorIndex(format.Color));
    if (format.HighlightColorIndex >= 1 && format.HighlightColorIndex <= 16)
        FBody += "\\highlight" + QByteArray::number(colorIndex(highlightByIndex(format.HighlightColorIndex)->Color));
    FBody += ' ' + RtfEscapeText(text) + '}';
}

} // namespace

QByteArray RtfEscapeText(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\\': out += "\\\\"; continue;
        case u'{': out += "\\{"; continue;
        case u'}': out += "\\}"; continue;
        // Control words are followed by a space so that letters of the next text are not read as
        // part of the word.
        case u'\t': out += "\\tab "; continue;
        case 0x0B: out += "\\line "; continue;
        case 0x0C: out += "\\page "; continue;
        case 0x1E: out += "\\_"; continue;
        case 0x1F: out += "\\-"; continue;
        case 0xA0: out += "\\~"; continue;
        case u'\r':
            // A \r followed by \n gives one paragraph end, not two.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += "\\par ";
            continue;
        case u'\n': out += "\\par "; continue;
        default: break;
        }
        if (c < 0x20)
            continue;
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        // A surrogate without its other half would make a reader swallow
        // the next character as the pair's second half.
        const bool unpaired = QChar::isHighSurrogate(c)
            ? i + 1 >= text.size() || !text[i + 1].isLowSurrogate()
            : QChar::isLowSurrogate(c) && (i == 0 || !text[i - 1].isHighSurrogate());
        const char16_t code = unpaired ? char16_t(QChar::ReplacementCharacter) : c;
        out += "\\u" + QByteArray::number(code > 0x7FFF ? int(code) - 0x10000 : int(code)) + '?';
    }
    return out;
}

// Font names are escaped as text, and every ';' is then replaced by a hex escape.
QByteArray RtfFontName(QStringView name)
{
    // A ';' would end the font table entry early.
    return RtfEscapeText(name).replace(';', "\\'3b");
}

// A new TWriter per call means the font and colour tables start empty for each document.
QByteArray WriteRtf(const TFlowDocument &flow)
{
    return TWriter(flow).write();
}
