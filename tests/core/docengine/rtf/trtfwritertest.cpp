/*
 * Checks that the RTF writer and the RTF reader agree. Fixture documents from several producers
 * are parsed and turned into a flow with ExportFlow. Flows, either read that way or built by hand
 * with paragraph and tableOf, are written with WriteRtf and parsed again. The difference helper
 * walks two flows in step and names the first block, cell or run where they part, so one compare
 * against an empty string checks a whole document. A last case passes writer output to
 * LibreOffice's soffice for conversion to text, and it is skipped when soffice is not on the PATH.
 */
#include "qftest.h"
#include "rtftestutil.h"

#include "core/docengine/tflowdocument.h"
#include "core/docengine/rtf/rtfwriter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace RtfTest;

namespace {

// Builds a paragraph of one run. A format left with an empty name gets Arial, and one with size 0
// gets 11, so every hand-built run carries a font name and size to compare.
TFlowParagraph paragraph(const QString &text, TCharFormat format = TCharFormat())
{
    TFlowParagraph p;
    if (format.Name.isEmpty())
        format.Name = QStringLiteral("Arial");
    if (format.Size == 0)
        format.Size = 11;
    p.Runs.push_back(TFlowRun{text, format});
    return p;
}

// Wraps a table in a holder paragraph, which is how a flow carries a table among its blocks. Each
// innermost vector is one cell's blocks, and every cell gets the same width in points, 0 unless a
// width is given. The rows argument is taken by value and its vectors are moved into the cells.
TFlowParagraph tableOf(std::vector<std::vector<std::vector<TFlowParagraph>>> rows, double width = 0)
{
    TFlowParagraph holder;
    holder.Table = std::make_shared<TFlowTable>();
    for (auto &cells : rows) {
        TFlowRow row;
        for (auto &blocks : cells)
            row.Cells.push_back(TFlowCell{std::move(blocks), width});
        holder.Table->Rows.push_back(std::move(row));
    }
    return holder;
}

// Compares two flows; returns where they first differ, or an empty text.
QString difference(const std::vector<TFlowParagraph> &a, const std::vector<TFlowParagraph> &b,
                   const QString &where = QStringLiteral("body"))
{
    // Block counts are checked first, so indexing b with the same i below stays in range.
    if (a.size() != b.size())
        return QStringLiteral("%1: %2 blocks against %3").arg(where).arg(a.size()).arg(b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const TFlowParagraph &p = a[i], &q = b[i];
        const QString at = QStringLiteral("%1/%2").arg(where).arg(i);
        // A table block never matches a text block. Tables are compared row by row and cell by
        // cell. The recursion extends the path, for example body/3/cell1.0/0, so a failure inside
        // a nested table names where it sits.
        if (bool(p.Table) != bool(q.Table))
            return at + QStringLiteral(": table against paragraph");
        if (p.Table) {
            if (p.Table->Rows.size() != q.Table->Rows.size())
                return at + QStringLiteral(": row count");
            for (size_t r = 0; r < p.Table->Rows.size(); ++r) {
                const auto &cellsA = p.Table->Rows[r].Cells, &cellsB = q.Table->Rows[r].Cells;
                if (cellsA.size() != cellsB.size())
                    return at + QStringLiteral(": cell count in row %1").arg(r);
                for (size_t c = 0; c < cellsA.size(); ++c) {
                    // Cell widths may differ by up to 0.05 pt rather than having to match exactly.
                    if (qAbs(cellsA[c].WidthPt - cellsB[c].WidthPt) > 0.05)
                        return at + QStringLiteral(": width of cell %1/%2").arg(r).arg(c);
                    const QString inner = difference(cellsA[c].Blocks, cellsB[c].Blocks,
                                                     at + QStringLiteral("/cell%1.%2").arg(r).arg(c));
                    if (!inner.isEmpty())
                        return inner;
                }
            }
            // Table holders have no runs or paragraph properties of their own to compare.
            continue;
        }
        // Paragraph properties are compared exactly. ListLabel is not among them, so a flow whose
        // labels became text can still match.
        if (p.Alignment != q.Alignment || p.LeftIndentPt != q.LeftIndentPt
            || p.RightIndentPt != q.RightIndentPt || p.FirstLineIndentPt != q.FirstLineIndentPt
            || p.SpaceBeforePt != q.SpaceBeforePt || p.SpaceAfterPt != q.SpaceAfterPt
            || p.PageBreakBefore != q.PageBreakBefore)
            return at + QStringLiteral(": paragraph properties");
        if (p.Runs.size() != q.Runs.size())
            return at + QStringLiteral(": %1 runs against %2").arg(p.Runs.size()).arg(q.Runs.size());
        // Runs must pair up one for one, with equal text and equal values in every listed format
        // field.
        for (size_t r = 0; r < p.Runs.size(); ++r) {
            const TFlowRun &x = p.Runs[r], &y = q.Runs[r];
            const TCharFormat &f = x.Format, &g = y.Format;
            if (x.Text != y.Text || f.Name != g.Name || f.Size != g.Size || f.Bold != g.Bold
                || f.Italic != g.Italic || f.StrikeThrough != g.StrikeThrough
                || f.Underline != g.Underline || f.Color != g.Color
                || f.HighlightColorIndex != g.HighlightColorIndex)
                return at + QStringLiteral(": run %1 (%2 against %3)").arg(r).arg(x.Text, y.Text);
        }
    }
    return QString();
}

} // namespace

// Each private slot is one QtTest case, and roundTrip takes its rows from roundTrip_data.
class TRtfWriterTest : public QObject {
    Q_OBJECT
private slots:
    void exportFlowOfProducers();
    void writesWhatItIsGiven();
    void roundTrip_data();
    void roundTrip();
    void libreOfficeReadsWriterOutput();
};

// Checks the flow read from two fixtures: block counts, alignment, run splits, tables nested in
// cells and page geometry.
void TRtfWriterTest::exportFlowOfProducers()
{
    // The expected widths and margins are written in twentieths of a point, the unit RTF stores
    // them in. For example, (9638 - 4819) / 20.0 is 240.95 pt, the distance between the two cell
    // right edges.
    auto lo = parse(fixture(QStringLiteral("rtf-libreoffice.rtf")));
    const TFlowDocument a = lo->ExportFlow();
    QCOMPARE(a.Blocks.size(), size_t(5));
    QCOMPARE(a.Blocks[1].Alignment, TFlowAlignment::Center);
    QCOMPARE(a.Blocks[1].Runs.size(), size_t(7));
    QCOMPARE(a.Blocks[1].Runs[1].Text, QStringLiteral("{{Name}}"));
    QCOMPARE(a.Blocks[1].Runs[1].Format.Bold, 1);
    // Inside run text, a tab stays a tab and a line break reads back as character 0x0B.
    QCOMPARE(a.Blocks[2].Runs.back().Text, QStringLiteral("\ttab\x0Bline"));
    QVERIFY(a.Blocks[3].Table);
    const TFlowTable &table = *a.Blocks[3].Table;
    QCOMPARE(table.Rows.size(), size_t(2));
    QCOMPARE(table.Rows[1].Cells.size(), size_t(2));
    QCOMPARE(table.Rows[1].Cells[1].Blocks[0].Runs[0].Text, QStringLiteral("{{B2}}"));
    QCOMPARE(table.Rows[1].Cells[1].WidthPt, (9638 - 4819) / 20.0);
    QCOMPARE(a.PageWidthPt, 11906 / 20.0);
    QCOMPARE(a.LeftMarginPt, 1134 / 20.0);

    auto word = parse(fixture(QStringLiteral("rtf-wordlike.rtf")));
    const TFlowDocument b = word->ExportFlow();
    QCOMPARE(b.Blocks.size(), size_t(5));
    QCOMPARE(b.Blocks[1].Alignment, TFlowAlignment::Justify);
    QCOMPARE(b.Blocks[1].LeftIndentPt, 36.0);
    QCOMPARE(b.Blocks[1].FirstLineIndentPt, -18.0);
    QVERIFY(b.Blocks[4].PageBreakBefore);
    const TFlowTable &outer = *b.Blocks[3].Table;
    QCOMPARE(outer.Rows.size(), size_t(1));
    QCOMPARE(outer.Rows[0].Cells.size(), size_t(2));
    QCOMPARE(outer.Rows[0].Cells[0].WidthPt, 200.0);
    const std::vector<TFlowParagraph> &cell = outer.Rows[0].Cells[1].Blocks;
    QCOMPARE(cell.size(), size_t(2));
    QVERIFY(cell[0].Table);
    QCOMPARE(cell[0].Table->Rows[0].Cells.size(), size_t(2));
    QCOMPARE(cell[0].Table->Rows[0].Cells[1].Blocks[0].Runs[0].Text, QStringLiteral("{{Inner2}}"));
    QCOMPARE(cell[0].Table->Rows[0].Cells[1].WidthPt, 100.0);
    QCOMPARE(cell[1].Runs[0].Text, QStringLiteral("after nested"));

    // List labels are no text, but the flow shows them.
    auto list = parse("{\\rtf1{\\listtext 1.\\tab}one\\par{\\pntext\\'95\\tab}two\\par three\\par}");
    // Text() leaves out both the listtext and the pntext label groups, while ExportFlow keeps each
    // label in ListLabel, the escaped byte coming back as the bullet the test expects.
    QCOMPARE(list->Text(), QStringLiteral("one\rtwo\rthree\r"));
    const TFlowDocument c = list->ExportFlow();
    QCOMPARE(c.Blocks.size(), size_t(3));
    QCOMPARE(c.Blocks[0].ListLabel, QStringLiteral("1."));
    QCOMPARE(c.Blocks[1].ListLabel, QString::fromUtf8("•"));
    // A paragraph with no label group gets an empty label.
    QCOMPARE(c.Blocks[2].ListLabel, QString());
}

// Every feature the writer knows, read back by the reader.
void TRtfWriterTest::writesWhatItIsGiven()
{
    TFlowDocument flow;
    flow.PageWidthPt = 612;
    flow.LeftMarginPt = 50;
    flow.RightMarginPt = 40;
    TCharFormat fancy;
    // The font name holds a non-ASCII letter and braces, and the size is fractional, so both the
    // name escaping and sizes below whole points are exercised.
    fancy.Name = QString::fromUtf8("Šrift {1}");
    fancy.Size = 10.5;
    fancy.Bold = fancy.Italic = fancy.StrikeThrough = fancy.Underline = 1;
    fancy.Color = 0x3366FF;
    fancy.HighlightColorIndex = 7;
    // The first run mixes backslash and braces that RTF must escape, a tab, a non-ASCII currency
    // sign, a character outside the BMP that needs a surrogate pair, and a vertical tab that
    // stands for a line break.
    TFlowParagraph first = paragraph(QString::fromUtf8("Plain \\{x}\t€ \U0001F600\x0Bnext"));
    first.Runs.push_back(TFlowRun{QStringLiteral("fancy"), fancy});
    first.Alignment = TFlowAlignment::Right;
    first.LeftIndentPt = 10;
    first.RightIndentPt = 5.5;
    first.FirstLineIndentPt = -7;
    first.SpaceBeforePt = 3;
    first.SpaceAfterPt = 6;
    TFlowParagraph listed = paragraph(QStringLiteral("item"));
    listed.ListLabel = QStringLiteral("1.");
    listed.PageBreakBefore = true;
    // The inner one-row table has two 60 pt cells. It sits in the second cell of an outer 150 pt
    // table, whose second row has a cell of two paragraphs and an empty cell.
    TFlowParagraph nested = tableOf({{{paragraph(QStringLiteral("n1"))}, {paragraph(QStringLiteral("n2"))}}}, 60);
    TFlowParagraph table = tableOf({{{paragraph(QStringLiteral("a"))}, {nested}},
                                    {{paragraph(QStringLiteral("c")), paragraph(QStringLiteral("c2"))}, {}}},
                                   150);
    flow.Blocks = {first, listed, table, paragraph(QStringLiteral("end"))};

    const QByteArray rtf = WriteRtf(flow);
    auto doc = parse(rtf);
    // The reader's text shows the list label as leading text, 1. followed by a tab. The nested
    // table's cell marks come before the mark that ends the outer cell holding it.
    QCOMPARE(visible(doc->Text()),
             QString::fromUtf8("Plain \\{x}<tab>€ \U0001F600<br>nextfancy<p>1.<tab>item<p>a<cell>n1<cell>n2<cell>"
                               "<cell><cell><cell>c<p>c2<cell><cell><cell>end<p>"));
    const TCharFormat f = formatOf(*doc, QStringLiteral("fancy"));
    QCOMPARE(f.Name, fancy.Name);
    QCOMPARE(f.Size, 10.5);
    // The four flags are summed so that one compare checks them together.
    QCOMPARE(f.Bold + f.Italic + f.StrikeThrough + f.Underline, 4);
    QCOMPARE(f.Color, quint32(0x3366FF));
    QCOMPARE(f.HighlightColorIndex, 7);
    // The first run, built with a default format, reads back as automatic colour.
    QCOMPARE(formatOf(*doc, QStringLiteral("Plain")).Color, WordConst::wdColorAutomatic);

    // Apart from list labels, which become text, the flow comes back whole.
    TFlowDocument expected = flow;
    // The label moves in front of the item text. A run "1.\t" with the item's format is inserted,
    // the item's text is appended to it, and the old run is dropped, which leaves one run
    // "1.\titem".
    expected.Blocks[1].ListLabel.clear();
    expected.Blocks[1].Runs.insert(expected.Blocks[1].Runs.begin(),
                                   TFlowRun{QStringLiteral("1.\t"), expected.Blocks[1].Runs[0].Format});
    expected.Blocks[1].Runs[0].Text += expected.Blocks[1].Runs[1].Text;
    expected.Blocks[1].Runs.pop_back();
    // A cell that ends with a table gets the paragraph RTF requires after it,
    // and an empty cell one paragraph.
    auto &cells = expected.Blocks[2].Table->Rows;
    // These appended blocks are default paragraphs with no runs. One goes after the nested table,
    // and one fills the empty second-row cell.
    cells[0].Cells[1].Blocks.push_back(TFlowParagraph());
    cells[1].Cells[1].Blocks.push_back(TFlowParagraph());
    const TFlowDocument back = doc->ExportFlow();
    QCOMPARE(difference(back.Blocks, expected.Blocks), QString());
    // Page width and both margins survive the write in points.
    QCOMPARE(back.PageWidthPt, 612.0);
    QCOMPARE(back.LeftMarginPt, 50.0);
    QCOMPARE(back.RightMarginPt, 40.0);
}

void TRtfWriterTest::roundTrip_data()
{
    // One row per producer's fixture; the row name only labels the output when a row fails.
    QTest::addColumn<QString>("file");
    QTest::newRow("LibreOffice") << "rtf-libreoffice.rtf";
    QTest::newRow("pandoc") << "rtf-pandoc.rtf";
    QTest::newRow("word-like") << "rtf-wordlike.rtf";
}

// ExportFlow then WriteRtf keeps the text, the tags' formatting, the
// paragraphs and the tables of documents from other producers.
void TRtfWriterTest::roundTrip()
{
    QFETCH(QString, file);
    auto doc = parse(fixture(file));
    const TFlowDocument flow = doc->ExportFlow();
    // The copy is compared two ways. Its plain text is checked against the original document, and
    // its re-exported flow against the first export, so a dropped or altered block shows as the
    // path of the first difference.
    auto copy = parse(WriteRtf(flow));
    QCOMPARE(visible(copy->Text()), visible(doc->Text()));
    QCOMPARE(difference(copy->ExportFlow().Blocks, flow.Blocks), QString());
}

void TRtfWriterTest::libreOfficeReadsWriterOutput()
{
    // findExecutable searches the PATH. Without soffice the case is skipped rather than failed.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("soffice is not installed");
    // Both the RTF file and the converted text live in this directory, which is removed when the
    // test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flow.rtf"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(WriteRtf(parse(fixture(QStringLiteral("rtf-wordlike.rtf")))->ExportFlow()));
    out.close();
    QProcess office;
    // The UserInstallation option gives soffice its own profile inside the temporary directory.
    // The text filter asks for UTF-8, and the output is written as flow.txt in the same directory
    // as the input.
    office.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                           QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), dir.path(), path});
    // Waits at most 180000 ms, three minutes, for the conversion to end.
    QVERIFY(office.waitForFinished(180000));
    QFile txt(dir.filePath(QStringLiteral("flow.txt")));
    QVERIFY(txt.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(txt.readAll());
    // Each of these texts from the word-like fixture must appear in the converted output,
    // including those from the nested cell, the text after it and the last paragraph. The whole
    // output is printed when one is missing.
    for (const char *expected : {"Привет {{Heading}}", "Šá € x{{Hi}}", "{{Inner2}}", "after nested", "Last {{Tail}}"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
}

QF_TEST(TRtfWriterTest)
#include "trtfwritertest.moc"
