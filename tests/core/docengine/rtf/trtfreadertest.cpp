/*
 * Tests how the RTF reader turns bytes into text and character formats and how it refuses damaged
 * input. Rows feed raw RTF or producer fixtures to parse() and compare the text through visible(),
 * where \par, \cell, \line, \tab and \page show as <p>, <cell>, <br>, <tab> and <page>. The format
 * cases resolve font, size, styles, colours and highlights through tables, style chains and group
 * scope, and Format over wider spans reports mixed values. Damaged input must throw EWordError
 * with ErrBadFile, the file name and the exact byte offset, while input just inside the limits
 * must still read.
 */
#include "qftest.h"
#include "rtftestutil.h"

#include "core/docengine/idocumentbackend.h"

#include <QTest>

using namespace RtfTest;

class TRtfReaderTest : public QObject {
    Q_OBJECT
private slots:
    void mainText_data();
    void mainText();
    void producersText_data();
    void producersText();
    void effectiveFormat_data();
    void effectiveFormat();
    void mixedFormat();
    void rejectsHostile_data();
    void rejectsHostile();
    void reportsTheDamagedByte_data();
    void reportsTheDamagedByte();
    void deepButLegalNesting();
};

void TRtfReaderTest::mainText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // The last paragraph has no \par, yet the text still ends with a paragraph mark.
    QTest::newRow("paragraphs, implicit last mark")
        << QByteArray("{\\rtf1 one\\par two}") << "one<p>two<p>";
    QTest::newRow("line, tab, page") << QByteArray("{\\rtf1 a\\line b\\tab c\\page d\\par}")
                                     << "a<br>b<tab>c<page>d<p>";
    // Raw CR and LF bytes are skipped. A backslash followed by a newline acts as \par, so "ef"
    // ends a paragraph.
    QTest::newRow("CR and LF in the file are not text")
        << QByteArray("{\\rtf1 ab\r\ncd\\par\nef\\\nx}") << "abcd<p>ef<p>x<p>";
    // \row adds its own end mark, shown as a third <cell> after the two cells.
    QTest::newRow("cells and rows")
        << QByteArray("{\\rtf1\\trowd\\cellx100\\cellx200\\intbl a\\cell b\\cell\\row after\\par}")
        << "a<cell>b<cell><cell>after<p>";
    // Header, footer, footnote, info, annotation and the starred \atnid are all skipped together
    // with their text, which leaves only x and y.
    QTest::newRow("header, footer, footnote, info, annotation are not main text")
        << QByteArray("{\\rtf1{\\info{\\title T}}{\\header H\\par}{\\footerr F}x{\\footnote N}"
                      "{\\*\\atnid me}{\\annotation A}y\\par}")
        << "xy<p>";
    // The instruction, with its escaped backslash, is skipped; only the field result 7 is read as
    // text.
    QTest::newRow("field result is text, instruction is not")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst PAGE \\\\* x}{\\fldrslt 7}} p.\\par}") << "7 p.<p>";
    // Inside \object, \objclass and \objdata are skipped while the \result group is read, and the
    // tag in it counts as main text.
    QTest::newRow("an object's result is text, its data and class are not")
        << QByteArray("{\\rtf1 a{\\object\\objemb{\\*\\objclass Word.Document.8}{\\*\\objdata 0105}"
                      "\\objw100{\\result{\\pard Dear \\{\\{Name\\}\\}\\par}}}b\\par}")
        << "aDear {{Name}}<p>b<p>";
    // \result yields text only within an \object; here it sits inside an unknown starred
    // destination and is skipped with it.
    QTest::newRow("a result outside an object is not text")
        << QByteArray("{\\rtf1 a{\\*\\foo{\\result hidden}}b\\par}") << "ab<p>";
    // A \* destination is skipped with all its nested groups. An unknown word without \* is
    // dropped, but the text after it is kept.
    QTest::newRow("unknown starred destination skipped, plain unknown word ignored")
        << QByteArray("{\\rtf1{\\*\\foo hidden{\\b deeper}}\\bar1 shown\\par}") << "shown<p>";
    QTest::newRow("unicode with default fallback of one")
        << QByteArray("{\\rtf1 \\u269?\\u-10179?\\u-8704?x\\par}")
        << QString::fromUtf8("č\xF0\x9F\x98\x80x<p>");
    QTest::newRow("unicode with \\uc2 and \\uc0")
        << QByteArray("{\\rtf1{\\uc2\\u8364\\'80\\'81y}{\\uc0\\u269 z}\\par}") << QString::fromUtf8("€yčz<p>");
    QTest::newRow("fallback ends at a brace")
        << QByteArray("{\\rtf1\\uc3\\u8364{x}\\par}") << QString::fromUtf8("€x<p>");
    QTest::newRow("hex in the document code page 1252")
        << QByteArray("{\\rtf1\\ansi \\'e9\\'80\\'93\\par}") << QString::fromUtf8("é€“<p>");
    QTest::newRow("hex in code page 1251")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\par}") << QString::fromUtf8("При<p>");
    QTest::newRow("hex in code page 1250")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1250 \\'8a\\'9d\\par}") << QString::fromUtf8("Šť<p>");
    // Font 1's \fcharset204 replaces the document code page for bytes under \f1, so the same \'e0
    // reads as a different letter under \f0.
    QTest::newRow("hex in the font's charset")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 A;}{\\f1\\fcharset204 B;}}\\f1 \\'e0\\f0 \\'e0\\par}")
        << QString::fromUtf8("аà<p>");
    // The control symbols \~, \-, \_ and the named punctuation words map to single characters, and
    // \\, \{ and \} become literal characters.
    QTest::newRow("special characters")
        << QByteArray("{\\rtf1 a\\~b\\-c\\_d\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet"
                      "\\\\\\{\\}\\par}")
        << QString::fromUtf8("a\u00A0b\x1F" "c\x1E" "d—–‘’“”•\\{}<p>");
    // \bin4 takes the four bytes }{a} after its delimiting space as data, so those braces and that
    // letter neither change the nesting nor add text.
    QTest::newRow("binary data skipped whole")
        << QByteArray("{\\rtf1{\\*\\blipuid x}{\\pict\\bin4 }{a}}x\\par}") << "x<p>";
    QTest::newRow("list labels are not text")
        << QByteArray("{\\rtf1{\\listtext 1.\\tab}{\\pntext 2.}item\\par}") << "item<p>";
    // \nestcell and \nestrow mark the inner table's cell and row ends. \nonesttables holds content
    // meant for readers without nested tables and is skipped.
    QTest::newRow("nested table with its row end")
        << QByteArray("{\\rtf1\\trowd\\cellx500\\intbl\\itap2 in\\nestcell{\\*\\nesttableprops\\trowd"
                      "\\cellx300\\nestrow}{\\nonesttables\\par}\\pard\\intbl out\\cell\\row}")
        << "in<cell><cell>out<cell><cell><p>";
    // Appearing directly in the document group, \fonttbl and \pict are ignored, and the text
    // around them is kept.
    QTest::newRow("destination words in the outermost group are ignored")
        << QByteArray("{\\rtf1 a\\fonttbl b\\pict c\\par}") << "abc<p>";
    // Even an empty document has one paragraph mark.
    QTest::newRow("empty document") << QByteArray("{\\rtf1}") << "<p>";
    // The length of 15 keeps the two NUL bytes, where construction from a plain char* would stop
    // at the first one.
    QTest::newRow("trailing blanks and NULs after the end")
        << QByteArray("{\\rtf1 x}\r\n  \0\0", 15) << "x<p>";
}

void TRtfReaderTest::mainText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    try {
        QCOMPARE(visible(parse(rtf)->Text()), text);
    } catch (const EWordError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TRtfReaderTest::producersText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");

    QTest::newRow("LibreOffice") << "rtf-libreoffice.rtf"
        << QString::fromUtf8(
               "Offer for {{Customer}}<p>Dear {{Name}}, {{City}} and {{Marked}}.<p>"
               "Split {{Customer}} and {{Small}}<tab>tab<br>line<p>"
               "{{A1}}<cell>B1<cell><cell>A2<cell>{{B2}}<cell><cell>"
               "Unicode: Žluťoučký кириллица {{Město}} €<p>");
    // pandoc writes a paragraph mark inside each cell, so a <p> comes before every cell end.
    QTest::newRow("pandoc") << "rtf-pandoc.rtf"
        << QString::fromUtf8(
               "Offer for {{Customer}}<p>Dear {{Name}}, {{City}} and {{Both}}.<p>"
               "Item<p><cell>Value<p><cell><cell>{{A1}}<p><cell>B1<p><cell><cell>"
               "A2<p><cell>{{B2}}<p><cell><cell><p>"
               "Unicode: Žluťoučký кириллица {{Město}} € — end<br>after break<p>quoted {{Quote}}<p>");
    // The cells of nested tables appear in the text in line with the outer table's cells and row
    // ends.
    QTest::newRow("word-like") << "rtf-wordlike.rtf"
        << QString::fromUtf8(
               "Привет {{Heading}}<p>Styled {{Link}} and {{Result}} field.<p>Šá € x{{Hi}}<p>"
               "{{Outer}}<cell>{{Inner1}}<cell>{{Inner2}}<cell><cell>after nested<cell><cell>"
               "Last {{Tail}}<p>");
}

// Text written by other producers, where headers, footers, footnotes, list
// labels and field instructions hold tags that are not main text.
void TRtfReaderTest::producersText()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QCOMPARE(visible(parse(fixture(file))->Text()), text);
}

void TRtfReaderTest::effectiveFormat_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("bold");
    QTest::addColumn<int>("italic");
    QTest::addColumn<int>("strike");
    QTest::addColumn<int>("underline");
    QTest::addColumn<quint32>("color");
    QTest::addColumn<int>("highlight");

    // \deff1 makes Times New Roman the default font. Colour entry 0 is empty, meaning automatic.
    // Style 2 is based on style 1, and style 3 is based on itself.
    const QByteArray head = "{\\rtf1\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                            "{\\colortbl;\\red255\\green0\\blue0;\\red255\\green255\\blue0;"
                            "\\red0\\green128\\blue128;\\red250\\green250\\blue10;}"
                            "{\\stylesheet{\\s1\\f0\\fs28\\b Base;}{\\s2\\sbasedon1\\i\\cf1 Child;}"
                            "{\\*\\cs5\\ul\\strike Emph;}{\\s3\\sbasedon3\\b Loop;}}";
    const quint32 automatic = WordConst::wdColorAutomatic;
    // With no \fs the size is 12 pt, the RTF default of 24 half-points.
    QTest::newRow("defaults") << head + "X}" << "X" << "Times New Roman" << 12.0 << 0 << 0 << 0 << 0
                              << automatic << 0;
    // \fs counts half-points, so \fs21 reads as 10.5 and the half is kept. \cf1 is red 255,0,0,
    // which reads as 0x0000FF because red sits in the low byte of this colour value.
    QTest::newRow("direct, halves kept")
        << head + "\\f0\\fs21\\b\\i\\strike\\ul\\cf1 X}" << "X" << "Arial" << 10.5 << 1 << 1 << 1 << 1
        << quint32(0x0000FF) << 0;
    // \s2 inherits Arial, \fs28 (14 pt) and bold from Base through \sbasedon1, and adds its own
    // italic and red.
    QTest::newRow("style with basedon chain")
        << head + "\\pard\\s2 X}" << "X" << "Arial" << 14.0 << 1 << 1 << 0 << 0 << quint32(0x0000FF) << 0;
    // \b0 and \cf0 after \s2 override the bold and red from the style; italic and the inherited
    // font and size remain.
    QTest::newRow("direct overrides style") << head + "\\pard\\s2\\b0\\cf0 X}" << "X" << "Arial" << 14.0
                                            << 0 << 1 << 0 << 0 << automatic << 0;
    // The \* character style cs5 applies its underline and strike to the text in its group.
    QTest::newRow("character style") << head + "{\\cs5 X}}" << "X" << "Times New Roman" << 12.0 << 0 << 0
                                     << 1 << 1 << automatic << 0;
    // Style 3 is based on itself; the chain still ends and the style's own bold applies.
    QTest::newRow("circular basedon") << head + "\\s3 X}" << "X" << "Times New Roman" << 12.0 << 1 << 0
                                      << 0 << 0 << automatic << 0;
    // \plain drops the earlier \b and \i and returns to the document defaults.
    QTest::newRow("plain resets") << head + "\\b\\i\\plain X}" << "X" << "Times New Roman" << 12.0 << 0
                                  << 0 << 0 << 0 << automatic << 0;
    QTest::newRow("group ends properties") << head + "{\\b\\ul Y}X}" << "X" << "Times New Roman" << 12.0
                                           << 0 << 0 << 0 << 0 << automatic << 0;
    QTest::newRow("ul0 and ulnone") << head + "\\ul\\ul0 X}" << "X" << "Times New Roman" << 12.0 << 0
                                    << 0 << 0 << 0 << automatic << 0;
    QTest::newRow("double underline kind") << head + "\\uldb X}" << "X" << "Times New Roman" << 12.0 << 0
                                           << 0 << 0 << 3 << automatic << 0;
    // Highlight entries map to indices: entry 2, yellow, gives 7, and entry 3, teal 0,128,128,
    // gives 10. Entry 4, 250,250,10, is not exact but gives the nearest index, 7.
    QTest::newRow("highlight yellow") << head + "\\highlight2 X}" << "X" << "Times New Roman" << 12.0 << 0
                                      << 0 << 0 << 0 << automatic << 7;
    QTest::newRow("highlight teal") << head + "\\highlight3 X}" << "X" << "Times New Roman" << 12.0 << 0
                                    << 0 << 0 << 0 << automatic << 10;
    QTest::newRow("highlight near yellow") << head + "\\highlight4 X}" << "X" << "Times New Roman" << 12.0
                                           << 0 << 0 << 0 << 0 << automatic << 7;
    // \chcbpat shading counts as a highlight only when its colour exactly matches a highlight
    // colour. Entry 2 gives 7, but near-yellow entry 4 gives 0 here, where \highlight4 gave 7.
    QTest::newRow("shading in a highlight colour") << head + "\\chcbpat2 X}" << "X" << "Times New Roman"
                                                   << 12.0 << 0 << 0 << 0 << 0 << automatic << 7;
    QTest::newRow("shading in another colour") << head + "\\chcbpat4 X}" << "X" << "Times New Roman"
                                               << 12.0 << 0 << 0 << 0 << 0 << automatic << 0;
    // Indices past the colour table read as automatic colour and no highlight rather than failing.
    QTest::newRow("colour index out of range") << head + "\\cf77\\highlight77 X}" << "X"
                                               << "Times New Roman" << 12.0 << 0 << 0 << 0 << 0
                                               << automatic << 0;
    // \*\defchp sets the document defaults, so X reads as Calibri, and \fs22 reads as 11 pt.
    QTest::newRow("document default from defchp")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f3 Calibri;}}{\\*\\defchp\\f3\\fs22}X{\\plain Y}}")
        << "X" << "Calibri" << 11.0 << 0 << 0 << 0 << 0 << automatic << 0;

    // What a scan reads from files of other producers.
    const QString lo = QStringLiteral("rtf-libreoffice.rtf");
    QTest::newRow("LO heading") << fixture(lo) << "{{Customer}}" << "Liberation Sans" << 16.0 << 1 << 0
                                << 0 << 0 << automatic << 0;
    QTest::newRow("LO bold") << fixture(lo) << "{{Name}}" << "Liberation Serif" << 12.0 << 1 << 0 << 0 << 0
                             << automatic << 0;
    QTest::newRow("LO italic red") << fixture(lo) << "{{City}}" << "Liberation Serif" << 12.0 << 0 << 1 << 0
                                   << 0 << quint32(0x0000FF) << 0;
    QTest::newRow("LO underlined, yellow background") << fixture(lo) << "{{Marked}}" << "Liberation Serif"
                                                      << 12.0 << 0 << 0 << 0 << 1 << automatic << 7;
    QTest::newRow("LO 10.5 pt struck") << fixture(lo) << "{{Small}}" << "Liberation Sans" << 10.5 << 0 << 0
                                       << 1 << 0 << automatic << 0;
    QTest::newRow("LO in a table") << fixture(lo) << "{{B2}}" << "Liberation Serif" << 12.0 << 0 << 0 << 0
                                   << 0 << automatic << 0;
    const QString pandoc = QStringLiteral("rtf-pandoc.rtf");
    QTest::newRow("pandoc heading") << fixture(pandoc) << "{{Customer}}" << "Helvetica" << 18.0 << 1 << 0
                                    << 0 << 0 << automatic << 0;
    QTest::newRow("pandoc nested groups") << fixture(pandoc) << "{{Both}}" << "Helvetica" << 12.0 << 1 << 1
                                          << 0 << 0 << automatic << 0;
    const QString word = QStringLiteral("rtf-wordlike.rtf");
    // Since red reads as 0x0000FF, 0xFF0000 has blue in the high byte.
    QTest::newRow("word-like style chain") << fixture(word) << "{{Heading}}" << "Calibri" << 13.0 << 1 << 1 << 0 << 0
                                 << quint32(0xFF0000) << 0;
    QTest::newRow("word-like character style") << fixture(word) << "{{Link}}" << "Calibri" << 11.0 << 0 << 0 << 0 << 1
                                     << quint32(0x008000) << 0;
    QTest::newRow("word-like field result") << fixture(word) << "{{Result}}" << "Calibri" << 11.0 << 0 << 0 << 0 << 0
                                  << automatic << 0;
    QTest::newRow("word-like highlight") << fixture(word) << "{{Hi}}" << "Calibri" << 11.0 << 0 << 0 << 0 << 0
                               << automatic << 7;
}

void TRtfReaderTest::effectiveFormat()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, tag);
    QFETCH(QString, name);
    QFETCH(double, size);
    QFETCH(int, bold);
    QFETCH(int, italic);
    QFETCH(int, strike);
    QFETCH(int, underline);
    QFETCH(quint32, color);
    QFETCH(int, highlight);
    auto doc = parse(rtf);
    const TCharFormat f = formatOf(*doc, tag);
    QCOMPARE(f.Name, name);
    QCOMPARE(f.Size, size);
    QCOMPARE(f.Bold, bold);
    QCOMPARE(f.Italic, italic);
    QCOMPARE(f.StrikeThrough, strike);
    QCOMPARE(f.Underline, underline);
    QCOMPARE(f.Color, color);
    QCOMPARE(f.HighlightColorIndex, highlight);
    // A span covering one tag has a single font and size, so neither Mixed flag may be set.
    QVERIFY(!f.NameMixed && !f.SizeMixed);
}

void TRtfReaderTest::mixedFormat()
{
    auto doc = parse("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}{\\colortbl;\\red255\\green0\\blue0;}"
                     "\\f0\\fs24 a{\\b\\f1\\fs20\\cf1\\highlight1 b}c\\par}");
    // The span covers a, b and c, and b differs in font, size, bold, colour and highlight.
    const TCharFormat f = doc->Format(0, 3);
    // Name and Size report the first character's values with their Mixed flags set, bold and
    // highlight disagree and read wdUndefined, and italic agrees at 0.
    QCOMPARE(f.Name, QStringLiteral("Arial"));
    QVERIFY(f.NameMixed);
    QCOMPARE(f.Size, 12.0);
    QVERIFY(f.SizeMixed);
    QCOMPARE(f.Bold, WordConst::wdUndefined);
    QCOMPARE(f.Italic, 0);
    QCOMPARE(f.HighlightColorIndex, WordConst::wdUndefined);
    QCOMPARE(f.Color, WordConst::wdColorAutomatic); // the first character's

    // The LibreOffice tag split over runs: bold in the middle only.
    auto lo = parse(fixture(QStringLiteral("rtf-libreoffice.rtf")));
    const qsizetype at = lo->Text().indexOf(QStringLiteral("{{Customer}} and"));
    // The 12 characters of {{Customer}} are bold only in their middle run, so bold reads as
    // undefined.
    QCOMPARE(lo->Format(int(at), int(at) + 12).Bold, WordConst::wdUndefined);

    // An empty span reads the character at its start; the paragraph mark only
    // counts when the span holds nothing else.
    QCOMPARE(doc->Format(1, 1).Bold, 1);
    // The text is "abc" plus the paragraph mark at offset 3; Format(2, 4) covers c and the mark,
    // and c alone decides the bold.
    QCOMPARE(doc->Format(2, 4).Bold, 0);
    QCOMPARE(doc->Format(4, 4).Name, QStringLiteral("Arial"));
    // An end far past the text's length of 4 throws rather than being clipped.
    QVERIFY_THROWS_EXCEPTION(EWordError, doc->Format(2, 99));
}

void TRtfReaderTest::rejectsHostile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");

    QTest::newRow("empty file") << QByteArray() << "empty";
    QTest::newRow("not RTF") << QByteArray("PK\x03\x04 this is a zip") << "not an RTF file";
    // "{rtf1" lacks the backslash, so it is not taken for RTF.
    QTest::newRow("plain text") << QByteArray("{rtf1 hello}") << "not an RTF file";
    QTest::newRow("truncated") << QByteArray("{\\rtf1{\\b hello") << "truncated";
    QTest::newRow("truncated control word") << QByteArray("{\\rtf1 a\\") << "control word";
    QTest::newRow("never closed") << QByteArray("{\\rtf1 hello\\par") << "not closed";
    QTest::newRow("more closing braces") << QByteArray("{\\rtf1 a}}") << "unbalanced";
    QTest::newRow("text after the end") << QByteArray("{\\rtf1 a} b") << "unbalanced";
    QTest::newRow("second document") << QByteArray("{\\rtf1 a}{\\rtf1 b}") << "unbalanced";
    // 100,000 open braces go far past the depth limit, and the error names that bound.
    QTest::newRow("100,000 groups deep") << QByteArray("{\\rtf1") + QByteArray(100000, '{')
                                                + QByteArray(100000, '}') + '}'
                                         << "nested more than 1000";
    // \bin lengths that are too large, negative or beyond int are all refused with a message
    // naming \bin, without any attempt to read that much data.
    QTest::newRow("huge \\bin") << QByteArray("{\\rtf1{\\pict\\bin2147483647 ab}}") << "\\bin";
    QTest::newRow("negative \\bin") << QByteArray("{\\rtf1{\\pict\\bin-5 ab}}") << "\\bin";
    QTest::newRow("bin overflowing int")
        << QByteArray("{\\rtf1{\\pict\\bin99999999999999999999 ab}}") << "\\bin";
    QTest::newRow("invalid hex") << QByteArray("{\\rtf1 \\'zz}") << "hex";
    QTest::newRow("hex cut by the end") << QByteArray("{\\rtf1 \\'4") << "\\'";
    QTest::newRow("no rtf word") << QByteArray("{\\rtfx}") << "not an RTF file";
}

void TRtfReaderTest::rejectsHostile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    try {
        TRtfBackend::fromBytes(bytes, QStringLiteral("hostile.rtf"));
        QFAIL("hostile input accepted");
    } catch (const EWordError &e) {
        // Every message starts with the name given to fromBytes and a colon, and every case
        // carries ErrBadFile.
        QVERIFY2(e.message().startsWith(QStringLiteral("hostile.rtf: ")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(problem), qPrintable(e.message()));
        QCOMPARE(e.code(), WordConst::ErrBadFile);
    }
}

// The offset counts the file's bytes as they are: line ends, which are no
// text, and \bin data, which is skipped, included.
void TRtfReaderTest::reportsTheDamagedByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    // Offsets start at 0: in "{\rtf1 a\" the final backslash is byte 8.
    QTest::newRow("control word cut by the end") << QByteArray("{\\rtf1 a\\")
        << "hostile.rtf: damaged RTF at byte 8: the file ends in the middle of a control word";
    // The offset points at the backslash that starts the escape, byte 7, not at the cut digit.
    QTest::newRow("hex escape cut by the end") << QByteArray("{\\rtf1 \\'4")
        << "hostile.rtf: damaged RTF at byte 7: the file ends inside a \\' escape";
    QTest::newRow("hex escape without hex digits") << QByteArray("{\\rtf1 \\'zz}")
        << "hostile.rtf: damaged RTF at byte 7: invalid hex escape (\\' needs two hex digits)";
    // With the CR, the LF and the two \bin bytes {} all counted, the backslash of \'g0 lands at
    // byte 23.
    QTest::newRow("after line ends and binary data") << QByteArray("{\\rtf1\r\n{\\pict\\bin2 {}}\\'g0}")
        << "hostile.rtf: damaged RTF at byte 23: invalid hex escape (\\' needs two hex digits)";
    // Byte 18 is the first data byte after "\bin5 ", and only four bytes remain after it.
    QTest::newRow("\\bin past the end") << QByteArray("{\\rtf1{\\pict\\bin5 ab}}")
        << "hostile.rtf: damaged RTF at byte 18: \\bin data of 5 bytes runs past the end of the file";
    // The 15-byte file is counted in full, so the offset is 15, one past its last byte.
    QTest::newRow("groups left open") << QByteArray("{\\rtf1{\\b hello")
        << "hostile.rtf: damaged RTF at byte 15: the file is truncated: 2 group(s) are not closed";
    QTest::newRow("text after the last brace") << QByteArray("{\\rtf1 a} b")
        << "hostile.rtf: damaged RTF at byte 9: unbalanced braces: there is content after the '}' that "
           "closes the document";
    // The blanks and the line end after the closing brace are passed over, and the offset lands on
    // the x at byte 13.
    QTest::newRow("text after padding") << QByteArray("{\\rtf1 a}  \r\nx")
        << "hostile.rtf: damaged RTF at byte 13: unbalanced braces: there is content after the '}' that "
           "closes the document";
    // The brace that opens group 1001 counting the document's own.
    QTest::newRow("one group too deep") << QByteArray("{\\rtf1") + QByteArray(1000, '{') + QByteArray(1000, '}') + '}'
        << "hostile.rtf: damaged RTF at byte 1005: groups are nested more than 1000 deep";
    // The file fails at its first byte because it does not begin with "{\rtf".
    QTest::newRow("\\rtf spelled wrong") << QByteArray("{\\rtfx}")
        << "hostile.rtf: damaged RTF at byte 0: not an RTF file (it does not start with {\\rtf)";
}

void TRtfReaderTest::reportsTheDamagedByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        TRtfBackend::fromBytes(bytes, QStringLiteral("hostile.rtf"));
        QFAIL("damaged input accepted");
    } catch (const EWordError &e) {
        // The whole message is compared: file name, offset and wording.
        QCOMPARE(e.message(), message);
    }
}

// Right under the bound, a document is read; huge pictures and parameters
// cost no memory beyond the file.
void TRtfReaderTest::deepButLegalNesting()
{
    // depth counts the document's own group, so depth - 1 extra braces around x give depth groups
    // in all, one under kMaxGroupDepth.
    const int depth = TRtfReader::kMaxGroupDepth - 1;
    const QByteArray deep = QByteArray("{\\rtf1") + QByteArray(depth - 1, '{') + "x"
        + QByteArray(depth - 1, '}') + '}';
    // The output is x plus the implicit final paragraph mark.
    QCOMPARE(parse(deep)->Text(), QStringLiteral("x\r"));
    const QByteArray picture = "{\\rtf1{\\pict\\picw999999999\\pich999999999 " + QByteArray(200000, 'f')
        + "}\\fs99999999999 y\\u99999999999 \\uc99999999 z}";
    QCOMPARE(parse(picture)->Text().left(1), QStringLiteral("y"));
}

QF_TEST(TRtfReaderTest)
#include "trtfreadertest.moc"
