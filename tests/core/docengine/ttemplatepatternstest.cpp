/*
 * Builds small DOCX and RTF templates by hand, each one reproducing a way that an editor splits a
 * tag's text into runs or wraps it. Each template is scanned with TWordReport, filled through
 * BuildDocument, and the output is read back with OpenDocumentBackend. Every filled tag becomes
 * "[name]", so an expected text shows which tags were found and under what name. checkBuilds
 * repeats each build merged and per occurrence, with and without values. Further tests read the
 * character formats that table styles give to cells, check that filled content controls drop their
 * data binding, and check that font name lists keep their first name.
 */
#include "core/docengine/idocumentbackend.h"
#include "docxfixture.h"
#include "qftest.h"
#include "core/tags/documentbuild.h"
#include "core/tags/tlabelslist.h"
#include "core/tags/twordlabel.h"
#include "core/tags/twordreport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace DocxFixture;

// The ways Word, LibreOffice and WPS cut a tag's text into runs and wrap it
// (bookmarks, proofing marks, hyperlinks, content controls, tables, RTF
// groups and objects), each rebuilt in a small template, scanned and built
// as a user would.
class TTemplatePatternsTest : public QObject {
    Q_OBJECT

private slots:
    // FDir must exist, because every template and every output is written into it.
    void initTestCase() { QVERIFY(FDir.isValid()); }
    void fillsAdjacentTags_data();
    void fillsAdjacentTags();
    void fillsAdjacentTagsInRtf_data();
    void fillsAdjacentTagsInRtf();
    void leavesAnOverlappingTag();
    void filledContentControlsLoseTheirBinding();
    void tableStyleFormatsTags_data();
    void tableStyleFormatsTags();
    void nestedTablesOfManyStyles();
    void mergedBuildGivesTheFirstOccurrencesFormat();
    void readsFirstOfAlternateFontNames();

private:
    QTemporaryDir FDir;
    // The counter is shared by write and by the output names, so no two files in FDir get the same
    // name.
    int FCount = 0;

    // Writes the bytes to a fresh t<n>.<extension> in FDir and gives the path that writeFile
    // returns.
    QString write(const QByteArray &bytes, const char *extension = "docx")
    {
        return writeFile(FDir.filePath(QStringLiteral("t%1.%2").arg(++FCount).arg(QLatin1String(extension))), bytes);
    }
    // Builds the template merged and per occurrence, with values and without,
    // and compares the built text with filled, and with filled less its values.
    void checkBuilds(const QString &path, bool allStories, const QString &filled);
};

namespace {

// Wraps runs in a bookmark start/end pair named _GoBack, which puts elements other than runs
// between a tag's runs.
QByteArray bookmarked(const QByteArray &inside)
{
    return "<w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/>" + inside + "<w:bookmarkEnd w:id=\"0\"/>";
}

// Wraps runs in a spell-check proofing range, another element between runs that is not a run.
QByteArray proofed(const QByteArray &inside)
{
    return "<w:proofErr w:type=\"spellStart\"/>" + inside + "<w:proofErr w:type=\"spellEnd\"/>";
}

// Puts the same paragraphs in a text box twice, once in the DrawingML choice and once in the VML
// fallback; the expected text of the text-box row holds them only once, so only one copy may be
// read.
QByteArray textBox(const QByteArray &paragraphs)
{
    return "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:wsp><wps:txbx><w:txbxContent>"
        + paragraphs + "</w:txbxContent></wps:txbx></wps:wsp></w:drawing></mc:Choice>"
        "<mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" + paragraphs
        + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
}

// Scans the template and builds it with each tag's value "[name]" (or
// nothing), the way the program does; gives the built document's text.
QString buildFilled(const QString &path, const QString &out, bool merged, bool withValues, bool allStories)
{
    // The template is scanned and closed before BuildDocument opens it again by the file name in
    // options.
    TLabelsList labels;
    TWordReport scan;
    scan.SetAllStories(allStories);
    scan.OpenDocument(path, false);
    scan.FindLabels(labels);
    scan.CloseDocument();
    TBuildOptions options;
    options.TemplateFileName = path;
    options.MergeTags = merged;
    options.AllStories = allStories;
    options.OutputPath = out;
    // RowsForLabels turns the found labels into rows; when withValues is false, every tag is
    // filled with an empty string.
    BuildDocument(options, RowsForLabels(labels, merged, [withValues](const TWordLabel &label) {
                      return withValues ? QLatin1Char('[') + label.TagName + QLatin1Char(']') : QString();
                  }));
    // The output is read with the same story choice, so text-box content counts only when
    // allStories is set.
    return OpenDocumentBackend(out, allStories ? TStories::All : TStories::Main)->Text();
}

} // namespace

void TTemplatePatternsTest::fillsAdjacentTags_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("allStories");
    QTest::addColumn<QString>("filled");

    const QByteArray a = run("{{A}}"), b = run("{{B}}"), c = run("{{C}}");
    const QByteArray splitB = run("{{B") + run("}}");
    // In the expected text each paragraph ends in \r, and [A] shows both that the tag was found
    // and the name it got.
    QTest::newRow("tag then tag") << para(a + b) << false << "[A][B]\r";
    QTest::newRow("tag then split tag") << para(a + splitB) << false << "[A][B]\r";
    QTest::newRow("tag then the same tag split by a bookmark")
        << para(a + run("{{A") + bookmarked(run("}}"))) << false << "[A][A]\r";
    QTest::newRow("tag then bookmark then tag") << para(a + bookmarked(b)) << false << "[A][B]\r";
    QTest::newRow("tag then proofErr then tag") << para(a + proofed(b)) << false << "[A][B]\r";
    QTest::newRow("three tags") << para(a + b + c) << false << "[A][B][C]\r";
    QTest::newRow("three tags, the middle one split")
        << para(run("{{A}}{{") + run("B}}") + c) << false << "[A][B][C]\r";
    // Each brace is a run of its own and the name is bold, as when a tag is typed or formatted
    // piece by piece.
    QTest::newRow("tag cut into characters, then tag")
        << para(run("{") + run("{") + run("A", "<w:b/>") + run("}") + run("}") + b) << false << "[A][B]\r";
    // The run's tab reads as \t, and the text between the tags stays unchanged.
    QTest::newRow("tags around text and a tab")
        << para(a + "<w:r><w:t>x</w:t><w:tab/></w:r>" + b) << false << "[A]x\t[B]\r";
    // Here \r\a closes each cell and then the row, and the empty paragraph after the table ends in
    // \r.
    QTest::newRow("in a table cell")
        << "<w:tbl><w:tr><w:tc>" + para(a + splitB) + "</w:tc><w:tc>" + para(c) + "</w:tc></w:tr></w:tbl>"
               + para({})
        << false << "[A][B]\r\a[C]\r\a\r\a\r";
    QTest::newRow("in a hyperlink")
        << para("<w:hyperlink w:anchor=\"x\">" + a + b + "</w:hyperlink>" + c) << false << "[A][B][C]\r";
    QTest::newRow("across paragraphs") << para(a) + para(b + c) << false << "[A]\r[B][C]\r";
    // The deleted text "old" must neither break the tag nor appear in the output, while the
    // inserted run counts as text.
    QTest::newRow("tracked insertion and deletion inside a tag")
        << para(a + "<w:ins w:id=\"1\" w:author=\"x\">" + run("{{") + "</w:ins>" + run("B")
                + "<w:del w:id=\"2\" w:author=\"x\"><w:r><w:delText>old</w:delText></w:r></w:del>" + run("}}") + c)
        << false << "[A][B][C]\r";
    QTest::newRow("smart tag, custom XML and a simple field")
        << para("<w:smartTag w:uri=\"u\" w:element=\"e\">" + a + "</w:smartTag><w:customXml w:element=\"c\">" + b
                + "</w:customXml><w:fldSimple w:instr=\"MERGEFIELD C\">" + c + "</w:fldSimple>")
        << false << "[A][B][C]\r";
    QTest::newRow("rendered page break and no-proof runs")
        << para("<w:r><w:lastRenderedPageBreak/><w:t>{{A}}</w:t></w:r>" + run("{{B}}", "<w:noProof/>")
                + "<w:r><w:t>{{C</w:t><w:lastRenderedPageBreak/><w:t>}}</w:t></w:r>")
        << false << "[A][B][C]\r";
    QTest::newRow("tags in an inline content control")
        << para("<w:sdt><w:sdtPr/><w:sdtContent>" + a + b + "</w:sdtContent></w:sdt>" + c) << false
        << "[A][B][C]\r";
    // With allStories the text box's story follows the main one: first x[C], then [A][B]. from
    // inside the box.
    QTest::newRow("in a text box")
        << para(run("x") + textBox(para(a + run("{{B") + bookmarked(run("}}")) + run("."))) + c) << true
        << "x[C]\r[A][B].\r";
}

void TTemplatePatternsTest::fillsAdjacentTags()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, allStories);
    QFETCH(QString, filled);
    // docx() wraps the row's body into a whole document, and checkBuilds checks it in all four
    // ways.
    checkBuilds(write(docx(body)), allStories, filled);
}

void TTemplatePatternsTest::checkBuilds(const QString &path, bool allStories, const QString &filled)
{
    // Matches only a filled value of one capital letter, such as [A], which is all the data rows
    // use.
    static const QRegularExpression value(QStringLiteral("\\[[A-Z]\\]"));
    // For "[A]x\t[B]\r" this leaves "x\t\r", the text expected when every tag is filled with
    // nothing.
    const QString emptied = QString(filled).remove(value);
    const QString extension = QFileInfo(path).suffix();
    for (const bool merged : {true, false}) {
        const QString how = merged ? QStringLiteral("merged") : QStringLiteral("per occurrence");
        // Each pass gets one output path, written twice: first with values, then without.
        const QString out = FDir.filePath(QStringLiteral("out%1.%2").arg(++FCount).arg(extension));
        const QString withValues = buildFilled(path, out, merged, true, allStories);
        QVERIFY2(withValues == filled, qPrintable(how + QStringLiteral(": ") + withValues));
        const QString without = buildFilled(path, out, merged, false, allStories);
        QVERIFY2(without == emptied, qPrintable(how + QStringLiteral(" without values: ") + without));
    }
}

void TTemplatePatternsTest::fillsAdjacentTagsInRtf_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("filled");

    // In RTF \{ and \} are literal braces while bare braces open and close groups; the rows spread
    // tags across such groups.
    QTest::newRow("tag then tag, each in a group")
        << QByteArray("{\\b \\{\\{A\\}\\}}{\\i \\{\\{B\\}\\}}\\par") << "[A][B]\r";
    // The group closes right after B, so the tag's closing braces lie outside the bold group.
    QTest::newRow("tag then a tag split across groups")
        << QByteArray("\\{\\{A\\}\\}{\\b \\{\\{B}\\}\\}\\par") << "[A][B]\r";
    QTest::newRow("tag then bookmark then tag")
        << QByteArray("\\{\\{A\\}\\}{\\*\\bkmkstart x}\\{\\{B\\}\\}{\\*\\bkmkend x}\\par") << "[A][B]\r";
    // Only the field's result holds text; the instruction X must not reach the output.
    QTest::newRow("three tags, the middle one a field's result")
        << QByteArray("\\{\\{A\\}\\}{\\field{\\*\\fldinst X}{\\fldrslt \\{\\{B\\}\\}}}\\{\\{C\\}\\}\\par")
        << "[A][B][C]\r";
    QTest::newRow("in a table cell")
        << QByteArray("\\trowd\\cellx1000\\cellx2000\\intbl \\{\\{A\\}\\}{\\b \\{\\{B\\}\\}}\\cell "
                      "\\{\\{C\\}\\}\\cell\\row \\pard x\\par")
        << "[A][B]\r\a[C]\r\a\r\ax\r";
    // The object's embedded data is skipped, and its result group is read as ordinary text.
    QTest::newRow("in an object's result")
        << QByteArray("a{\\object\\objemb{\\*\\objdata 0105}{\\result \\{\\{A\\}\\}{\\b \\{\\{B\\}\\}}}}b\\par")
        << "a[A][B]b\r";
}

void TTemplatePatternsTest::fillsAdjacentTagsInRtf()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, filled);
    // Gives each body a minimal RTF header with one font, and scans the main story only.
    checkBuilds(write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + body + "}", "rtf"), false, filled);
}

void TTemplatePatternsTest::leavesAnOverlappingTag()
{
    // Brackets inside a tag pair up with those around it: the second tag
    // shares text with the first, which alone is filled.
    const QByteArray text = "{{if({{Company_Name}},==,X)}} and {{B}}";
    // The first {{ pairs with the first }}, so the tag's name is "if({{Company_Name" and its value
    // is [if({{Company_Name]; the rest, ",==,X)}}", stays as text, and {{B}} is filled normally.
    const QString filled = QStringLiteral("[if({{Company_Name],==,X)}} and [B]\r");
    QByteArray rtf = text;
    // Braces must be escaped so that RTF keeps them as text rather than groups.
    rtf.replace("{", "\\{").replace("}", "\\}");
    for (const QString &path : {write(docx(para(run(text)))), write("{\\rtf1 " + rtf + "\\par}", "rtf")}) {
        for (const bool merged : {true, false}) {
            const QString out = FDir.filePath(QStringLiteral("out%1.%2").arg(++FCount).arg(QFileInfo(path).suffix()));
            QCOMPARE(buildFilled(path, out, merged, true, false), filled);
        }
    }
}

void TTemplatePatternsTest::filledContentControlsLoseTheirBinding()
{
    const auto control = [](const QByteArray &props, const QByteArray &content) {
        return "<w:sdt><w:sdtPr>" + props + "</w:sdtPr><w:sdtContent>" + content + "</w:sdtContent></w:sdt>";
    };
    // Binds a control to a document core property, with the xpath and store item ID taken as
    // written.
    const QByteArray core = "<w:dataBinding w:prefixMappings=\"xmlns:dc='http://purl.org/dc/elements/1.1/'\" "
                            "w:xpath=\"/ns1:coreProperties[1]/dc:title[1]\" w:storeItemID=\"{6C3C8BC8-F283-45AE-878A-BAB7291924A1}\"/>";
    // Binds a control to a custom XML part through the w15 namespace.
    const QByteArray custom = "<w15:dataBinding w:xpath=\"/root[1]/name[1]\" w:storeItemID=\"{11111111-2222-3333-4444-555555555555}\"/>";
    // First an inline control with an alias, a binding, the placeholder flag and a tag, then a
    // block control around a paragraph with a tag, and last an inline bound control without any
    // tag.
    const QByteArray body =
        para(control("<w:alias w:val=\"Title\"/>" + core + "<w:showingPlcHdr/><w:text/>", run("{{ test }}")))
        + control(custom, para(run("Dear ") + run("{{Name}}")))
        + para(control(core, run("Not a tag")));
    const QString path = write(docx(body));
    const QString out = FDir.filePath(QStringLiteral("bound.docx"));
    // The spaces inside {{ test }} stay in the tag's name, so its value reads [ test ].
    QCOMPARE(buildFilled(path, out, true, true, false), QStringLiteral("[ test ]\rDear [Name]\rNot a tag\r"));
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray xml;
    for (const auto &[name, data] : unzip(file.readAll()))
        if (name == QLatin1String("word/document.xml"))
            xml = data;
    // The filled controls show their value; the untouched one keeps its binding.
    QCOMPARE(xml.count("dataBinding"), 1);
    QVERIFY(xml.contains("Not a tag</w:t></w:r></w:sdtContent>"));
    // No placeholder flag is left on the filled control.
    QVERIFY(!xml.contains("showingPlcHdr"));
    QVERIFY(xml.contains("<w:alias w:val=\"Title\"/>"));
}

namespace {

// A table style with a look of its own for the whole table and for parts of it.
const QByteArray kTableStyles =
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"/>"
    "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"/>"
    "<w:style w:type=\"table\" w:styleId=\"Base\"><w:rPr><w:color w:val=\"0000FF\"/></w:rPr>"
    "<w:tblStylePr w:type=\"lastRow\"><w:rPr><w:i/></w:rPr></w:tblStylePr></w:style>"
    "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:basedOn w:val=\"Base\"/>"
    "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"firstCol\"><w:rPr><w:strike/></w:rPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"band1Horz\"><w:rPr><w:highlight w:val=\"yellow\"/></w:rPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"nwCell\"><w:rPr><w:u w:val=\"single\"/></w:rPr></w:tblStylePr></w:style>";

// A 3 x 2 table of the style, each cell holding its tag {{RxCy}}.
QByteArray styledTable(const QByteArray &tblPr)
{
    QByteArray rows;
    for (int r = 1; r <= 3; ++r) {
        rows += "<w:tr>";
        for (int c = 1; c <= 2; ++c)
            rows += "<w:tc>" + para(run(QByteArray("{{R") + QByteArray::number(r) + "C" + QByteArray::number(c) + "}}"))
                + "</w:tc>";
        rows += "</w:tr>";
    }
    // The {{Body}} paragraph after the table checks that the style's formats stop at the table's
    // end.
    return "<w:tbl><w:tblPr>" + tblPr + "</w:tblPr>" + rows + "</w:tbl>" + para(run("{{Body}}"));
}

} // namespace

void TTemplatePatternsTest::tableStyleFormatsTags_data()
{
    QTest::addColumn<QByteArray>("tblPr");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QList<int>>("flags"); // bold, italic, strike, underline, highlight
    QTest::addColumn<bool>("blue");

    // Grid is based on Base, so cells get Base's blue colour and its last-row italic along with
    // Grid's own parts.
    const QByteArray grid = "<w:tblStyle w:val=\"Grid\"/>";
    // The heading row, last row and first column are on, the last column is off, horizontal bands
    // are on and vertical bands are off.
    const QByteArray look = grid
        + "<w:tblLook w:firstRow=\"1\" w:lastRow=\"1\" w:firstColumn=\"1\" w:lastColumn=\"0\" "
          "w:noHBand=\"0\" w:noVBand=\"1\"/>";
    // The corner cell is bold from the heading row, struck from the first column and underlined
    // from nwCell; the heading row takes no band, so it has no highlight.
    QTest::newRow("heading row, first column, corner") << look << "{{R1C1}}" << QList<int>{1, 0, 1, 1, 0} << true;
    QTest::newRow("heading row") << look << "{{R1C2}}" << QList<int>{1, 0, 0, 0, 0} << true;
    // The first row after the heading is the first band, and 7 is Word's colour index for yellow
    // highlighting.
    QTest::newRow("first column, first band") << look << "{{R2C1}}" << QList<int>{0, 0, 1, 0, 7} << true;
    QTest::newRow("first band") << look << "{{R2C2}}" << QList<int>{0, 0, 0, 0, 7} << true;
    // The last row is italic from Base, and as the second band it has no highlight.
    QTest::newRow("last row from the base style, second band")
        << look << "{{R3C2}}" << QList<int>{0, 1, 0, 0, 0} << true;
    QTest::newRow("outside the table") << look << "{{Body}}" << QList<int>{0, 0, 0, 0, 0} << false;
    // Only the heading row's bold is expected here, and the heading row takes no band highlight.
    QTest::newRow("Word 2007's mask: heading row only, bands")
        << grid + "<w:tblLook w:val=\"0020\"/>" << "{{R1C1}}" << QList<int>{1, 0, 0, 0, 0} << true;
    // Without tblLook only banding applies, and it counts from the first row, so R1C1 is
    // highlighted.
    QTest::newRow("no look: bands from the first row")
        << grid << "{{R1C1}}" << QList<int>{0, 0, 0, 0, 7} << true;
    // Without a table style the tag has no flags and automatic colour.
    QTest::newRow("no style") << QByteArray() << "{{R1C1}}" << QList<int>{0, 0, 0, 0, 0} << false;
}

void TTemplatePatternsTest::tableStyleFormatsTags()
{
    QFETCH(QByteArray, tblPr);
    QFETCH(QString, tag);
    QFETCH(QList<int>, flags);
    QFETCH(bool, blue);
    const QString path = write(docx(Parts{styledTable(tblPr), kTableStyles, {}, {}}));
    // Both story choices must give the same format.
    for (const TStories stories : {TStories::Main, TStories::All}) {
        const auto document = OpenDocumentBackend(path, stories);
        const int at = int(document->Text().indexOf(tag));
        QVERIFY(at >= 0);
        const TCharFormat f = document->Format(at, at + int(tag.size()));
        QCOMPARE((QList<int>{f.Bold, f.Italic, f.StrikeThrough, f.Underline, f.HighlightColorIndex}), flags);
        // Word colour values are stored as BGR, so the style's 0000FF blue reads as 0xFF0000.
        QCOMPARE(f.Color, blue ? quint32(0xFF0000) : WordConst::wdColorAutomatic);
    }
}

// Tables nested in a cell, each of a style not seen before, while the outer
// table is still being walked: the outer table's cells keep its style.
void TTemplatePatternsTest::nestedTablesOfManyStyles()
{
    // 200 one-cell tables are nested into R1C1, each naming a style that kTableStyles does not
    // define.
    QByteArray nested;
    for (int i = 0; i < 200; ++i)
        nested += "<w:tbl><w:tblPr><w:tblStyle w:val=\"Style" + QByteArray::number(i)
            + "\"/></w:tblPr><w:tr><w:tc>" + para(run("x")) + "</w:tc></w:tr></w:tbl>";
    QByteArray body = styledTable("<w:tblStyle w:val=\"Grid\"/><w:tblLook w:firstRow=\"1\" w:lastRow=\"1\" "
                                  "w:noHBand=\"1\" w:noVBand=\"1\"/>");
    // A cell's content must end with a paragraph, so para({}) follows the nested tables.
    body.replace(para(run("{{R1C1}}")), para(run("{{R1C1}}")) + nested + para({}));
    const auto document = OpenDocumentBackend(write(docx(Parts{body, kTableStyles, {}, {}})));
    const QString text = document->Text();
    const int heading = int(text.indexOf(QLatin1String("{{R1C2}}"))), last = int(text.indexOf(QLatin1String("{{R3C2}}")));
    QVERIFY(heading > 0 && last > heading);
    // 8 is the length of {{R1C2}}; after the nested tables, the heading row must still be bold and
    // the last row italic from the outer table's style.
    QCOMPARE(document->Format(heading, heading + 8).Bold, 1);
    QCOMPARE(document->Format(last, last + 8).Italic, 1);
}

void TTemplatePatternsTest::mergedBuildGivesTheFirstOccurrencesFormat()
{
    // {{T}} first in the heading row (bold by the table style), then in the body.
    QByteArray body = styledTable("<w:tblStyle w:val=\"Grid\"/><w:tblLook w:firstRow=\"1\" w:noHBand=\"1\" w:noVBand=\"1\"/>");
    // {{T}} replaces R1C1 in the heading row and replaces {{Body}} below the table.
    body.replace("{{R1C1}}", "{{T}}").replace("{{Body}}", "{{T}}");
    const QString path = write(docx(Parts{body, kTableStyles, {}, {}}));
    TLabelsList labels;
    TWordReport scan;
    scan.OpenDocument(path, false);
    scan.FindLabels(labels);
    // Five {{RxCy}} tags and two {{T}} are found in document order, so the heading-row {{T}} comes
    // first and the one below the table comes last.
    QCOMPARE(labels.Count(), 7);
    QVERIFY(labels[0]->Font.Style.testFlag(TFontStyle::Bold));
    QVERIFY(!labels[6]->Font.Style.testFlag(TFontStyle::Bold));
    TBuildOptions options;
    options.TemplateFileName = path;
    options.MergeTags = true;
    options.OutputPath = FDir.filePath(QStringLiteral("merged.docx"));
    // Only T gets a value; every other tag is emptied.
    BuildDocument(options, RowsForLabels(labels, true, [](const TWordLabel &label) {
                      return label.TagName == QLatin1String("T") ? QStringLiteral("Value") : QString();
                  }));
    const auto built = OpenDocumentBackend(options.OutputPath);
    const QString text = built->Text();
    const int first = int(text.indexOf(QLatin1String("Value"))), second = int(text.lastIndexOf(QLatin1String("Value")));
    QVERIFY(first >= 0 && second > first);
    // In a merged build the second T, plain in the template, also comes out bold like the first
    // occurrence.
    QCOMPARE(built->Format(first, first + 5).Bold, 1);
    QCOMPARE(built->Format(second, second + 5).Bold, 1);
}

void TTemplatePatternsTest::readsFirstOfAlternateFontNames()
{
    // How LibreOffice writes a converted .doc's fonts.
    const QString path = write(docx(para(
        run("{{Name}}", "<w:rFonts w:ascii=\"Liberation Serif;Times New Roman\" w:hAnsi=\"Liberation Serif;Times New Roman\"/>"))));
    TLabelsList labels;
    TWordReport scan;
    scan.OpenDocument(path, false);
    scan.FindLabels(labels);
    QCOMPARE(labels.Count(), 1);
    // Of the semicolon-separated list, only the first name becomes the label's font name.
    QCOMPARE(labels[0]->Font.Name, QStringLiteral("Liberation Serif"));
}

QF_TEST(TTemplatePatternsTest)
#include "ttemplatepatternstest.moc"
