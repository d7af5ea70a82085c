/*
 * Checks what CheckTemplate reports about a template: bracket errors, empty names, case clashes,
 * tags with mixed formatting and tags outside the main text. Each test writes or loads a document,
 * opens it in a TWordReport and runs the check. Most tests then compare the findings' kinds,
 * positions and message pieces in order. Inputs are built as .docx or RTF bytes by the helpers
 * below, or read from LibreOffice-saved fixtures, and .doc rows are skipped when no soffice is
 * found. The last tests tie the check to where FindLabels' scan stops, and to a build that fills
 * tags in every story.
 */
#include "qftest.h"

#include "docxfixture.h"

#include "core/docengine/tlibreofficeconverter.h"
#include "core/tags/documentbuild.h"
#include "core/tags/templatecheck.h"
#include "core/tags/tlabelslist.h"
#include "core/tags/twordlabel.h"
#include "core/tags/twordreport.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Escapes XML's special characters through HTML escaping, so tag text holding & or < stays
// well-formed inside w:t.
QByteArray xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// One paragraph of plain text, as .docx.
QByteArray docxOf(const QString &text)
{
    // xml:space="preserve" keeps leading and trailing spaces, so rows such as "{{ }}" reach the
    // checker unchanged.
    return DocxFixture::docx("<w:p><w:r><w:t xml:space=\"preserve\">" + xmlEscaped(text)
                             + "</w:t></w:r></w:p>");
}

// The same as RTF; brackets and backslashes escaped as RTF wants.
QByteArray rtfOf(const QString &text)
{
    QByteArray body;
    for (const QChar c : text) {
        // Braces and backslashes are RTF control characters; a preceding backslash makes each one
        // literal, so "{{A}}" is written as \{\{A\}\}.
        if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('\\'))
            body += '\\';
        // Each character becomes one Latin-1 byte, so text passed here must stay within Latin-1,
        // as the "Größe" row does.
        body += c.toLatin1();
    }
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + body + "\\par}";
}

// A package with further parts related to the main part: each a
// relationship type's last segment, a part name and its XML.
struct TPart {
    QByteArray Type;
    QString Name;
    QByteArray Xml;
};

// The extra parts' relationships are appended to the main part's relationship file, with ids
// counting up from rId10 in the order given. Each part is then added under word/ with its Xml as
// is, which lets a row add a part that is not well-formed.
QByteArray docxWithParts(const QByteArray &body, const QList<TPart> &parts)
{
    DocxFixture::Entries entries = DocxFixture::unzip(DocxFixture::docx(body));
    for (auto &[name, data] : entries) {
        if (name != QLatin1String("word/_rels/document.xml.rels"))
            continue;
        QByteArray added;
        int id = 10;
        for (const TPart &part : parts)
            added += "<Relationship Id=\"rId" + QByteArray::number(id++)
                + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                + part.Type + "\" Target=\"" + part.Name.toUtf8() + "\"/>";
        data.replace("</Relationships>", added + "</Relationships>");
    }
    for (const TPart &part : parts)
        entries.emplace_back(QStringLiteral("word/") + part.Name, part.Xml);
    return DocxFixture::zip(entries);
}

// Namespace declarations for the root element of each added part, so that parts built with para()
// and text-box markup resolve their prefixes.
const QByteArray kNs = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                       R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
                       R"(xmlns:v="urn:schemas-microsoft-com:vml" )"
                       R"(xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape")";

// Unlike docxOf, the text goes in unescaped, so callers must pass XML-safe bytes.
QByteArray para(const QByteArray &text)
{
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// Finding kinds by name, in order, for comparing with a data row's list.
QStringList kinds(const std::vector<TTemplateFinding> &findings)
{
    QStringList names;
    for (const TTemplateFinding &f : findings)
        names << FindingKindName(f.Kind);
    return names;
}

// One line per finding, as kind@position: message, used as the failure text of QVERIFY2.
QString describe(const std::vector<TTemplateFinding> &findings)
{
    QStringList lines;
    for (const TTemplateFinding &f : findings)
        lines << QStringLiteral("%1@%2: %3").arg(FindingKindName(f.Kind)).arg(f.Position).arg(f.Message);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Each data row runs once through its test slot. FDir holds the files the rows write, and
// QTemporaryDir removes it along with the test object.
class TemplateCheckTest : public QObject {
    Q_OBJECT
private slots:
    void mainTextFindings_data();
    void mainTextFindings();
    void stopsWhereTheScanStops_data();
    void stopsWhereTheScanStops();
    void mixedFormat_data();
    void mixedFormat();
    void outsideMainText_data();
    void outsideMainText();
    void everyPlaceFromLibreOffice_data();
    void everyPlaceFromLibreOffice();
    void allStoriesFromLibreOffice_data();
    void allStoriesFromLibreOffice();

private:
    // Writes bytes to FDir under name, opens that file and checks it with the brackets lb and rb,
    // which default to {{ and }}.
    std::vector<TTemplateFinding> check(const QString &name, const QByteArray &bytes,
                                        const QString &lb = QStringLiteral("{{"),
                                        const QString &rb = QStringLiteral("}}"));
    QTemporaryDir FDir;
};

std::vector<TTemplateFinding> TemplateCheckTest::check(const QString &name, const QByteArray &bytes,
                                                       const QString &lb, const QString &rb)
{
    TWordReport report;
    report.OpenDocument(DocxFixture::writeFile(FDir.filePath(name), bytes), false);
    return CheckTemplate(report, {lb, rb});
}

void TemplateCheckTest::mainTextFindings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QStringList>("quoted"); // a piece each message must hold

    // Positions are offsets of a finding's first character in the text. In "{{A}} and {{Customer"
    // the unclosed {{ starts after the 10 characters of "{{A}} and ", and in
    // "{{if({{Company_Name}}" the inner {{ follows the 5 characters of "{{if(".
    const QString lb = QStringLiteral("{{"), rb = QStringLiteral("}}");
    QTest::newRow("clean") << "Dear {{Name}}, on {{Date}}." << lb << rb << QStringList() << QList<int>()
                           << QStringList();
    QTest::newRow("overlapping brackets make two overlapping tags")
        << "{{{A}}}" << lb << rb << QStringList{"nested"} << QList<int>{1} << QStringList{"{{A}}}"};
    QTest::newRow("tag inside a tag")
        << "{{if({{Company_Name}},==,X)}} {{B}}" << lb << rb << QStringList{"nested"} << QList<int>{5}
        << QStringList{"“{{if({{Company_Name}}” and “{{Company_Name}},==,X)}}”"};
    QTest::newRow("single braces around a tag")
        << "{{ Tag1 }}" << "{" << "}" << QStringList{"nested"} << QList<int>{1}
        << QStringList{"{ Tag1 }}"};
    QTest::newRow("unclosed at the end")
        << "{{A}} and {{Customer" << lb << rb << QStringList{"unclosed"} << QList<int>{10}
        << QStringList{"{{Customer"};
    QTest::newRow("unclosed inside a tag: the first bracket is blamed")
        << "{{A {{B}} end" << lb << rb << QStringList{"unclosed"} << QList<int>{0}
        << QStringList{"of “{{A” is not closed"};
    // One brace short: "{{Name}" never closes, so its {{ at 6 is unclosed. The finding at 20,
    // after the 20 characters of "Hello {{Name}, from ", names an overlap.
    QTest::newRow("a tag closed with one brace")
        << "Hello {{Name}, from {{Sender}}. Split: {{City}}" << lb << rb << QStringList{"unclosed", "nested"}
        << QList<int>{6, 20} << QStringList{"after “{{Name}”", "overlap"};
    QTest::newRow("stray close before every tag")
        << "}} {{A}}" << lb << rb << QStringList{"stray-close"} << QList<int>{0} << QStringList{"{{A}}"};
    QTest::newRow("stray close between tags")
        << "{{A}} }} {{B}}" << lb << rb << QStringList{"stray-close"} << QList<int>{6}
        << QStringList{"{{B}}"};
    // A stray close is placed at its own }}. "{{A}} Total" is 11 characters long, so the }} after
    // Total is at 11; in the text-order row below, "x}}" puts it at 18.
    QTest::newRow("stray close after the last tag")
        << "{{A}} Total}}" << lb << rb << QStringList{"stray-close"} << QList<int>{11}
        << QStringList{"Total}}"};
    QTest::newRow("same brackets") << "##A## ##B##" << "##"
                                   << "##" << QStringList{"stray-close"} << QList<int>{0}
                                   << QStringList{"##"};
    QTest::newRow("one-character brackets")
        << "[A]. [B" << "[" << "]" << QStringList{"unclosed"} << QList<int>{5} << QStringList{"[B"};
    QTest::newRow("empty and blank names")
        << "{{}} and {{ }} and {{A}}" << lb << rb << QStringList{"empty-name", "empty-name"}
        << QList<int>{0, 9} << QStringList{"{{}}", "{{ }}"};
    // One clash per name, placed at {{NAME}}, the first spelling that differs from {{Name}}:
    // offset 9, after "{{Name}} ". The message names each distinct spelling once, even though
    // {{Name}} appears twice.
    QTest::newRow("case clash")
        << "{{Name}} {{NAME}} {{Other}} {{name}} {{Name}}" << lb << rb << QStringList{"case-clash"}
        << QList<int>{9} << QStringList{"{{Name}}”, “{{NAME}}” and “{{name}}"};
    // Spaces inside the brackets make a second spelling of the same name, so {{ name }} and
    // {{name}} clash, at 11.
    QTest::newRow("spaces around the name")
        << "{{ name }} {{name}}" << lb << rb << QStringList{"case-clash"} << QList<int>{11}
        << QStringList{"{{ name }}” and “{{name}}"};
    // Only ASCII letters fold, so ß against SS and ä against Ä are no clash.
    QTest::newRow("non-ASCII case is no clash")
        << QString::fromUtf8("{{Größe}} {{GRÖSSE}} {{ä}} {{Ä}}") << lb << rb << QStringList()
        << QList<int>() << QStringList();
    // Findings come sorted by position whatever their kind: 6 for {{}}, 11 for the second spelling
    // {{B}}, and 18 for the }} after x.
    QTest::newRow("findings in text order")
        << "{{b}} {{}} {{B}} x}}" << lb << rb << QStringList{"empty-name", "case-clash", "stray-close"}
        << QList<int>{6, 11, 18} << QStringList{"{{}}", "{{b}}” and “{{B}}", "x}}"};
}

void TemplateCheckTest::mainTextFindings()
{
    QFETCH(QString, text);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(QStringList, kinds);
    QFETCH(QList<int>, positions);
    QFETCH(QStringList, quoted);
    // The same text from both back ends gives the same findings.
    for (const auto &[name, bytes] : {std::pair{QStringLiteral("t.docx"), docxOf(text)},
                                      std::pair{QStringLiteral("t.rtf"), rtfOf(text)}}) {
        const std::vector<TTemplateFinding> findings = check(name, bytes, left, right);
        // The kinds must match in number and order first, so the loop below never indexes past the
        // findings.
        QVERIFY2(::kinds(findings) == kinds, qPrintable(name + QLatin1Char('\n') + describe(findings)));
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            QCOMPARE(findings[size_t(i)].Position, positions[i]);
            QVERIFY2(findings[size_t(i)].Message.contains(quoted[i]), qPrintable(findings[size_t(i)].Message));
        }
    }
}

// The text after a stop holds tags the scan never lists: the check says
// where it stops, and that place is exactly where FindLabels stopped.
void TemplateCheckTest::stopsWhereTheScanStops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("stop");
    // Stop at 6, the }} after "{{A}} ": {{A}} at 0 is listed, and {{B}} and {{C}} are not.
    QTest::newRow("stray close hides later tags") << "{{A}} }} {{B}} {{C}}" << QStringList{"{{A}}"} << 6;
    // Here the scan misreads from the bracket left open on: the finding
    // blames that bracket, before the tags misread.
    QTest::newRow("nested opening pairs past its tag")
        << "{{A {{B}} {{C}}" << QStringList{"{{A {{B}}", "{{B}} {{C}}"} << 0;
    // "x }}" puts the stray }} at 2, and the scan lists nothing, not even the {{A}} after it.
    QTest::newRow("close before open") << "x }}{{A}}" << QStringList() << 2;
}

void TemplateCheckTest::stopsWhereTheScanStops()
{
    QFETCH(QString, text);
    QFETCH(QStringList, listed);
    QFETCH(int, stop);
    TWordReport report;
    report.OpenDocument(DocxFixture::writeFile(FDir.filePath(QStringLiteral("s.docx")), docxOf(text)), false);
    TLabelsList labels;
    report.FindLabels(labels);
    QStringList found;
    for (const TWordLabel *label : labels)
        found << label->TagText;
    QCOMPARE(found, listed);
    const std::vector<TTemplateFinding> findings =
        CheckTemplate(report);
    // Only the first Unclosed or StrayClose finding is the stop; findings of other kinds may come
    // before it.
    const auto stopped = std::find_if(findings.cbegin(), findings.cend(), [](const TTemplateFinding &f) {
        return f.Kind == TFindingKind::Unclosed || f.Kind == TFindingKind::StrayClose;
    });
    QVERIFY2(stopped != findings.cend(), qPrintable(describe(findings)));
    // The loop below checks listed tags against the stop by kind. For an unclosed bracket, the
    // listed tags are the misread ones at or after it: in "{{A {{B}} {{C}}" they start at 0 and 4,
    // against stop 0. For a stray close, every listed tag starts before it.
    QCOMPARE(stopped->Position, stop);
    // Every tag the scan lists starts before the stop; the tags after it
    // in the text are the ones it missed.
    for (const QString &tag : found)
        QVERIFY(stopped->Kind == TFindingKind::Unclosed ? text.indexOf(tag) >= stop : text.indexOf(tag) < stop);
}

void TemplateCheckTest::mixedFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("quoted"); // one message piece per mixed-format finding

    // Builds one w:r run with the given run properties around the text, so that a tag can be split
    // across runs of different format.
    const auto run = [](const QByteArray &props, const QByteArray &text) {
        return "<w:r><w:rPr>" + props + "</w:rPr><w:t>" + text + "</w:t></w:r>";
    };
    const QByteArray arial = R"(<w:rFonts w:ascii="Arial" w:hAnsi="Arial"/>)";
    const QByteArray courier = R"(<w:rFonts w:ascii="Courier New" w:hAnsi="Courier New"/>)";
    // Only {{Name}} is split across Arial and Courier New; {{Plain}} is in one font, so the row
    // expects exactly one finding.
    QTest::newRow("docx font") << "f.docx"
                               << DocxFixture::docx("<w:p>" + run(arial, "{{Na") + run(courier, "me}}")
                                                    + run(arial, " {{Plain}}") + "</w:p>")
                               << QStringList{"font of the tag “{{Name}}”", "(Arial)"};
    // w:sz is in half-points, so 24 is 12 pt and 21 is 10.5 pt. The message gives the size of the
    // tag's first part.
    QTest::newRow("docx size") << "s.docx"
                               << DocxFixture::docx("<w:p>" + run(R"(<w:sz w:val="24"/>)", "{{Si")
                                                    + run(R"(<w:sz w:val="21"/>)", "ze}}") + "</w:p>")
                               << QStringList{"size of the tag", "(12 pt)"};
    // Bold changing inside a tag is not reported; in these rows only font and size differences
    // are.
    QTest::newRow("docx bold inside is no finding")
        << "b.docx" << DocxFixture::docx("<w:p>" + run("", "{{Cli") + run("<w:b/>", "ent}}") + "</w:p>")
        << QStringList();
    // \fs counts half-points too. {{A is in f0 at \fs24 (Arial, 12 pt) and B}} is in f1 at \fs28,
    // so the tag read is {{AB}}, with both its font and its size mixed.
    QTest::newRow("rtf font and size")
        << "fs.rtf"
        << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
                      "\\f0\\fs24 \\{\\{A\\f1\\fs28 B\\}\\} \\f0\\fs24 \\{\\{C\\}\\}\\par}")
        << QStringList{"font and size of the tag “{{AB}}”", "(Arial, 12 pt)"};
    // LibreOffice wrote {{Cus<Mono>tom</Mono>er}}.
    QFile libreOffice(QfTest::fixturePath(QStringLiteral("docx-libreoffice.docx")));
    QVERIFY(libreOffice.open(QIODevice::ReadOnly));
    QTest::newRow("docx from LibreOffice") << "lo.docx" << libreOffice.readAll()
                                           << QStringList{"{{Customer}}", "Liberation Serif"};
}

void TemplateCheckTest::mixedFormat()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, quoted);
    std::vector<TTemplateFinding> findings = check(file, bytes);
    std::erase_if(findings, [](const TTemplateFinding &f) { return f.Kind != TFindingKind::MixedFormat; });
    // A row with no pieces expects no mixed-format finding at all; a row with pieces expects
    // exactly one, checked below.
    QVERIFY2(quoted.isEmpty() == findings.empty(), qPrintable(describe(findings)));
    if (findings.empty())
        return;
    QCOMPARE(findings.size(), size_t(1));
    for (const QString &piece : quoted)
        QVERIFY2(findings.front().Message.contains(piece), qPrintable(findings.front().Message));
    QVERIFY(findings.front().InMainText());
}

void TemplateCheckTest::outsideMainText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("quoted"); // per outside finding: the tag and where it is

    // The text box is written twice, as a drawing in mc:Choice and as a VML shape in mc:Fallback.
    // The row expects a single text-box finding for {{Boxed}}, so the two copies count once.
    const QByteArray textBox =
        "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:wsp><wps:txbx>"
        "<w:txbxContent>" + para("Box {{Boxed}}") + "</w:txbxContent></wps:txbx></wps:wsp></w:drawing>"
        "</mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" + para("Box {{Boxed}}")
        + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>";
    // The quoted pieces are in the order the findings must come: header, footer, footnote,
    // endnote, comment, text box. The separator footnote with id -1 holds {{NotANote}}, which no
    // piece expects, and {{Main}} in the main text gives no outside finding.
    QTest::newRow("docx every part")
        << "all.docx"
        << docxWithParts(para("Main {{Main}}") + textBox,
                         {{"header", "header2.xml", "<w:hdr " + kNs + ">" + para("{{Head}}") + "</w:hdr>"},
                          {"footer", "footer1.xml", "<w:ftr " + kNs + ">" + para("Page {{Foot}}") + "</w:ftr>"},
                          {"footnotes", "footnotes.xml",
                           "<w:footnotes " + kNs + "><w:footnote w:type=\"separator\" w:id=\"-1\">"
                               + para("{{NotANote}}") + "</w:footnote><w:footnote w:id=\"1\">"
                               + para("See {{Note}}") + "</w:footnote></w:footnotes>"},
                          {"endnotes", "endnotes.xml",
                           "<w:endnotes " + kNs + "><w:endnote w:id=\"1\">" + para("End {{Ended}}")
                               + "</w:endnote></w:endnotes>"},
                          {"comments", "comments.xml",
                           "<w:comments " + kNs + "><w:comment w:id=\"0\">" + para("Ask {{Asked}}")
                               + "</w:comment></w:comments>"}})
        << QStringList{"{{Head}}” is in a header", "{{Foot}}” is in a footer",
                       "{{Note}}” is in a footnote", "{{Ended}}” is in an endnote",
                       "{{Asked}}” is in a comment", "{{Boxed}}” is in a text box"};
    QTest::newRow("docx header from our fixture")
        << "h.docx" << DocxFixture::docx(DocxFixture::Parts{para("{{Main}}"), {}, {}, para("Header {{Date}}")})
        << QStringList{"{{Date}}” is in a header"};
    // The same places as RTF destinations: \header, \footerr, \footnote, \*\annotation, and a
    // shape whose \shptxt text comes again in a \shprslt fallback, again expected once. No endnote
    // is written, so no endnote piece is expected.
    QTest::newRow("rtf every destination")
        << "all.rtf"
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}"
                      "{\\header \\pard\\plain \\{\\{Head\\}\\}\\par}{\\footerr \\pard F\\{\\{Foot\\}\\}\\par}"
                      "\\pard Main \\{\\{Main\\}\\}{\\super\\chftn}{\\footnote \\pard\\plain \\{\\{Note\\}\\}}"
                      " and {\\*\\annotation \\pard \\{\\{Asked\\}\\}}"
                      "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard \\{\\{Boxed\\}\\}\\par}}"
                      "{\\shprslt{\\*\\do\\dptxbx{\\dptxbxtext \\pard \\{\\{Boxed\\}\\}\\par}}}}"
                      " \\u8364?\\par}")
        << QStringList{"{{Head}}” is in a header", "{{Foot}}” is in a footer",
                       "{{Note}}” is in a footnote", "{{Asked}}” is in a comment",
                       "{{Boxed}}” is in a text box"};
    // \'df is a byte in the \ansicpg1252 code page, and the row expects it read as ß in the header
    // tag.
    QTest::newRow("rtf header with a non-ASCII tag")
        << "u.rtf"
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}"
                      "{\\header \\pard \\{\\{Stra\\'dfe\\}\\}\\par}\\pard \\{\\{Main\\}\\}\\par}")
        << QStringList{"{{Straße}}” is in a header"};
    QTest::newRow("rtf header after \\uc0")
        << "uc.rtf"
        << QByteArray("{\\rtf1\\ansi\\uc0{\\fonttbl{\\f0 Arial;}}{\\header \\pard \\{\\{Euro\\u8364\\}\\}\\par}"
                      "\\pard \\{\\{Main\\}\\}\\par}")
        << QStringList{"{{Euro€}}” is in a header"};
    // header2.xml is cut off and not well-formed. The check still runs and reports the footer's
    // tag, leaving that header out.
    QTest::newRow("docx header that is not XML is left out")
        << "bad.docx"
        << docxWithParts(para("{{Main}}"), {{"header", "header2.xml", "<w:hdr " + kNs + "><w:p>{{Lost}}"},
                                            {"footer", "footer1.xml", "<w:ftr " + kNs + ">" + para("{{Foot}}") + "</w:ftr>"}})
        << QStringList{"{{Foot}}” is in a footer"};
    // The open result is not checked; a fixture that cannot be read yields empty bytes for its
    // row.
    const auto fixture = [](const char *name) {
        QFile file(QfTest::fixturePath(QString::fromLatin1(name)));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    QTest::newRow("docx header from LibreOffice")
        << "lo.docx" << fixture("docx-libreoffice.docx") << QStringList{"{{HeaderTag}}” is in a header"};
    QTest::newRow("docx header from python-docx")
        << "py.docx" << fixture("docx-python-docx.docx") << QStringList{"{{HeaderTag}}” is in a header"};
    QTest::newRow("rtf header and footer, Word-like")
        << "wl.rtf" << fixture("rtf-wordlike.rtf")
        << QStringList{"{{HeaderTag}}” is in a header", "{{FooterTag}}” is in a footer",
                       "{{Foot}}” is in a footnote"};
}

void TemplateCheckTest::outsideMainText()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, quoted);
    std::vector<TTemplateFinding> findings = check(file, bytes);
    std::erase_if(findings, [](const TTemplateFinding &f) { return f.Kind != TFindingKind::OutsideMainText; });
    // Counts are compared first, so the index loop stays within the findings. Each piece must then
    // match the finding at the same index, so order matters.
    QVERIFY2(findings.size() == size_t(quoted.size()), qPrintable(describe(findings)));
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        QVERIFY2(findings[size_t(i)].Message.contains(quoted[i]), qPrintable(describe(findings)));
        QVERIFY(!findings[size_t(i)].InMainText());
    }
}

// One document with a tag in every place the scan skips, as LibreOffice
// saves it in each format (text boxes come with a fallback copy in .docx).
void TemplateCheckTest::everyPlaceFromLibreOffice_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("docx") << "check-libreoffice.docx";
    QTest::newRow("rtf") << "check-libreoffice.rtf";
    QTest::newRow("doc") << "check-libreoffice.doc";
}

void TemplateCheckTest::everyPlaceFromLibreOffice()
{
    QFETCH(QString, fixture);
    // A .doc row needs soffice, looked up through TLibreOfficeConverter; without it the row is
    // skipped rather than failed.
    if (fixture.endsWith(QStringLiteral(".doc")) && TLibreOfficeConverter::FindSoffice().isEmpty())
        QSKIP("LibreOffice is not installed");
    TWordReport report;
    report.OpenDocument(QfTest::fixturePath(fixture), false);
    const std::vector<TTemplateFinding> findings =
        CheckTemplate(report);
    // Exactly these six findings, in this order: the main-text clash comes before every outside
    // finding.
    const QList<QPair<QString, QString>> expected{
        {"case-clash", "{{Name}}” and “{{name}}"},
        {"outside-main-text", "{{HeadTag}}” is in a header"},
        {"outside-main-text", "{{FootTag}}” is in a footer"},
        {"outside-main-text", "{{NoteTag}}” is in a footnote"},
        {"outside-main-text", "{{CommentTag}}” is in a comment"},
        {"outside-main-text", "{{BoxTag}}” is in a text box"}};
    QVERIFY2(findings.size() == size_t(expected.size()), qPrintable(describe(findings)));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(FindingKindName(findings[size_t(i)].Kind), expected[i].first);
        QVERIFY2(findings[size_t(i)].Message.contains(expected[i].second), qPrintable(describe(findings)));
    }
    // The clash is placed at {{name}}, the later spelling, and its position is an offset into the
    // text of the document's main range.
    QCOMPARE(findings.front().Position, int(report.WordDoc()->Range().Text().indexOf(QStringLiteral("{{name}}"))));
}

void TemplateCheckTest::allStoriesFromLibreOffice_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("output");
    QTest::newRow("docx") << "check-libreoffice.docx" << "built.docx";
    QTest::newRow("rtf") << "check-libreoffice.rtf" << "built.rtf";
    QTest::newRow("doc") << "check-libreoffice.doc" << "built.docx";
}

// With all stories the header, footer, footnote and text box are scanned
// after the main text and filled by the build; only the comment stays
// outside. Without, nothing changes.
void TemplateCheckTest::allStoriesFromLibreOffice()
{
    QFETCH(QString, fixture);
    QFETCH(QString, output);
    if (fixture.endsWith(QStringLiteral(".doc")) && TLibreOfficeConverter::FindSoffice().isEmpty())
        QSKIP("LibreOffice is not installed");
    const QString path = QfTest::fixturePath(fixture);
    // Tag names in first-seen order, each kept once. The comparison is case-sensitive, so Name and
    // name both stay.
    const auto distinctNames = [](const TLabelsList &labels) {
        QStringList names;
        for (const TWordLabel *label : labels)
            if (!names.contains(label->TagName))
                names << label->TagName;
        return names;
    };

    TWordReport mainOnly;
    mainOnly.OpenDocument(path, false);
    TLabelsList mainLabels;
    mainOnly.FindLabels(mainLabels);
    QCOMPARE(distinctNames(mainLabels), (QStringList{"Name", "After", "name"}));
    // Kept to show below that the all-stories text begins with exactly this main text.
    const QString mainText = mainOnly.WordDoc()->Range().Text();

    TWordReport report;
    // All stories is switched on before the document is opened, here and for the built file below.
    report.SetAllStories(true);
    report.OpenDocument(path, false);
    TLabelsList labels;
    report.FindLabels(labels);
    // The other stories' tags come after the main ones, in header, footer, footnote and text-box
    // order.
    QCOMPARE(distinctNames(labels),
             (QStringList{"Name", "After", "name", "HeadTag", "FootTag", "NoteTag", "BoxTag"}));
    QVERIFY(report.WordDoc()->Range().Text().startsWith(mainText));
    const QString headTag = QStringLiteral("{{HeadTag}}");
    const TWordLabel *head = *std::find_if(labels.begin(), labels.end(),
                                           [&](const TWordLabel *l) { return l->TagText == headTag; });
    // Tags outside the main text still carry a font name and a positive size, so their format was
    // read as well.
    QVERIFY(!head->Font.Name.isEmpty() && head->Font.Size > 0);

    std::vector<TTemplateFinding> findings = CheckTemplate(report);
    // Of the two findings, the second must be the comment's; the header, footer, footnote and box
    // tags no longer count as outside.
    QVERIFY2(findings.size() == 2, qPrintable(describe(findings)));
    QCOMPARE(findings[1].Kind, TFindingKind::OutsideMainText);
    QVERIFY2(findings[1].Message.contains(QStringLiteral("{{CommentTag}}” is in a comment")),
             qPrintable(describe(findings)));
    // The report is closed before BuildDocument opens the same template file itself.
    report.CloseDocument();

    TBuildOptions options;
    options.TemplateFileName = path;
    options.MergeTags = true;
    options.AllStories = true;
    options.OutputPath = FDir.filePath(output);
    options.WantText = true;
    // Each tag's value is its name followed by " value", so {{HeadTag}} must become "HeadTag
    // value" in the built file.
    const TBuildResult result = BuildDocument(options, RowsForLabels(labels, true, [](const TWordLabel &l) {
                                                  return l.TagName + QStringLiteral(" value");
                                              }));
    // The clipboard's copy is the main text alone.
    QVERIFY2(result.PlainText.contains(QStringLiteral("After value"))
                 && !result.PlainText.contains(QStringLiteral("HeadTag value")),
             qPrintable(result.PlainText));
    TWordReport built;
    built.SetAllStories(true);
    built.OpenDocument(options.OutputPath, false);
    TLabelsList left;
    // No tag may be left anywhere in the built file when it is read with all stories.
    QVERIFY(!built.FindLabels(left));
    const QString text = built.WordDoc()->Range().Text();
    for (const char *value : {"HeadTag value", "FootTag value", "NoteTag value", "BoxTag value", "After value"})
        QVERIFY2(text.contains(QLatin1String(value)), qPrintable(text));
    // The main text, read alone, holds no other story's values.
    TWordReport builtMain;
    // Opened again without all stories, so only the main text is read.
    builtMain.OpenDocument(options.OutputPath, false);
    QVERIFY(!builtMain.WordDoc()->Range().Text().contains(QStringLiteral("HeadTag value")));
}

QF_TEST(TemplateCheckTest)

#include "templatechecktest.moc"
