/*
 * Checks that OpenDocumentBackend turns a .docx package's main story into text with Word-style
 * control characters. It also checks that broken or foreign input is refused with an EWordError
 * whose message names the file and the problem and whose code gives the kind of failure. Packages
 * are built in memory: run and para wrap WordprocessingML fragments, and DocxFixture's docx and
 * zip pack them. write stores each package in one temporary directory shared by every test
 * function. Each data function pairs input bytes with either the expected text or the expected
 * message fragment and code.
 */
#include "docengine/idocumentbackend.h"
#include "docxfixture.h"
#include "qftest.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace DocxFixture;

namespace {

// A run gets an rPr only when props is non-empty, so run("A") is "<w:r><w:t
// xml:space=\"preserve\">A</w:t></w:r>"; preserve keeps the lone space in the last text row from
// being dropped as whitespace.
QByteArray run(const QByteArray &text, const QByteArray &props = {})
{
    return "<w:r>" + (props.isEmpty() ? QByteArray() : "<w:rPr>" + props + "</w:rPr>")
        + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// para({}) yields "<w:p></w:p>", an empty paragraph that reads back as a single "\r".
QByteArray para(const QByteArray &runs, const QByteArray &pPr = {})
{
    return "<w:p>" + (pPr.isEmpty() ? QByteArray() : "<w:pPr>" + pPr + "</w:pPr>") + runs + "</w:p>";
}

// A document's main part as text, to check what edits wrote.
QByteArray documentXml(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    for (const auto &[name, data] : unzip(file.readAll()))
        if (name == QStringLiteral("word/document.xml"))
            return data;
    return {};
}

} // namespace

class TDocxBackendTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so files from earlier test functions stay until the whole
    // class finishes.
    QTemporaryDir FDir;
    // Numbers unnamed files t1.docx, t2.docx and so on, so no open() overwrites a document another
    // test still holds.
    int FCount = 0;

    // A given name is reused as is, so every row of rejectsBrokenInput overwrites the same
    // broken.docx.
    QString write(const QByteArray &bytes, const QString &name = {})
    {
        return writeFile(FDir.filePath(name.isEmpty() ? QStringLiteral("t%1.docx").arg(++FCount) : name),
                         bytes);
    }
    std::unique_ptr<IDocumentBackend> open(const QByteArray &bytes)
    {
        return OpenDocumentBackend(write(bytes));
    }

private slots:
    void readsStoryText_data();
    void readsStoryText();
    void leavesHeaderOutOfStory();
    void rejectsBrokenInput_data();
    void rejectsBrokenInput();
    void rejectsOtherKinds_data();
    void rejectsOtherKinds();
};

void TDocxBackendTest::readsStoryText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // Every paragraph ends in "\r", the empty one included, so two text paragraphs and an empty
    // one give "A\rB\r\r".
    QTest::newRow("paragraphs") << para(run("A")) + para(run("B")) + para({})
                                << QStringLiteral("A\rB\r\r");
    // Traced in order: tab becomes \t, a plain br \v, a page br \f, cr \v, a column br \x0e, and
    // the paragraph end \r.
    QTest::newRow("tab, line, page and column breaks")
        << para("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:br w:type=\"page\"/>"
                "<w:cr/><w:br w:type=\"column\"/></w:r>")
        << QStringLiteral("a\tb\vc\f\v\x0e\r");
    // The tag is split over three runs with different revision ids and formatting, and proofing
    // and bookmark marks sit between them; the text must still join into one unbroken
    // "{{Customer}}".
    QTest::newRow("tag split with proofing marks, bookmarks and revision ids")
        << para("<w:r w:rsidR=\"00A1\"><w:t>{{Cus</w:t></w:r><w:proofErr w:type=\"spellStart\"/>"
                "<w:bookmarkStart w:id=\"0\" w:name=\"m\"/><w:r w:rsidR=\"00B2\"><w:t>tom</w:t></w:r>"
                "<w:bookmarkEnd w:id=\"0\"/><w:proofErr w:type=\"spellEnd\"/>"
                + run("er}}", "<w:b/>"))
        << QStringLiteral("{{Customer}}\r");
    // Each cell's paragraphs end in \r and the cell adds \a, and each row end adds "\r\a":
    // "A\r\a", "B\rC\r\a", row end, empty cell "\r\a", row end, then "D\r".
    QTest::newRow("table")
        << "<w:tbl><w:tblPr/><w:tr><w:tc><w:tcPr/>" + para(run("A")) + "</w:tc><w:tc>" + para(run("B"))
               + para(run("C")) + "</w:tc></w:tr><w:tr><w:tc>" + para({}) + "</w:tc></w:tr></w:tbl>"
               + para(run("D"))
        << QStringLiteral("A\r\aB\rC\r\a\r\a\r\a\r\aD\r");
    // The inner table sits inside a cell: "N\r\a" plus the inner row end "\r\a", then "O\r\a" for
    // the outer cell and the outer row end "\r\a", then the trailing empty paragraph.
    QTest::newRow("nested table")
        << "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc>" + para(run("N")) + "</w:tc></w:tr></w:tbl>"
               + para(run("O")) + "</w:tc></w:tr></w:tbl>" + para({})
        << QStringLiteral("N\r\a\r\aO\r\a\r\a\r");
    // Deleted text and the field instruction drop out; inserted text and the field result "7"
    // remain.
    QTest::newRow("revisions and complex field")
        << para("<w:del w:id=\"1\"><w:r><w:delText>gone</w:delText></w:r></w:del>"
                "<w:ins w:id=\"2\"><w:r><w:t>new</w:t></w:r></w:ins>"
                "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run("7")
                + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>")
        << QStringLiteral("new7\r");
    // Each wrapper contributes only the text of its runs.
    QTest::newRow("hyperlink, content control, smart tag, simple field")
        << para("<w:hyperlink r:id=\"rId9\">" + run("h") + "</w:hyperlink><w:sdt><w:sdtPr/><w:sdtContent>"
                + run("s") + "</w:sdtContent></w:sdt><w:smartTag w:element=\"x\">" + run("m")
                + "</w:smartTag><w:fldSimple w:instr=\"DATE\">" + run("f") + "</w:fldSimple>")
        << QStringLiteral("hsmf\r");
    // The text box appears in both the Choice and the Fallback branch, and neither copy reaches
    // the story; the footnote reference adds nothing, so only "a" and "b" remain.
    QTest::newRow("text box and note reference")
        << para(run("a") + "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx>"
                "<w:txbxContent>" + para(run("box")) + "</w:txbxContent></wps:txbx></w:drawing></mc:Choice>"
                "<mc:Fallback><w:pict><w:txbxContent>" + para(run("box")) + "</w:txbxContent></w:pict>"
                "</mc:Fallback></mc:AlternateContent></w:r><w:r><w:footnoteReference w:id=\"1\"/><w:t>b</w:t></w:r>")
        << QStringLiteral("ab\r");
    // Entities come back decoded, and the UTF-8 bytes become ü, € and an emoji that takes two
    // UTF-16 units in the QString.
    QTest::newRow("spaces, escapes and characters outside the BMP")
        << para(run(" ") + run("&lt;&amp;&gt; \xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"))
        << QStringLiteral(" <&> ü€\U0001F600\r");
}

void TDocxBackendTest::readsStoryText()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QCOMPARE(open(docx(body))->Text(), text);
}

void TDocxBackendTest::leavesHeaderOutOfStory()
{
    // The header holds a tag, yet only the body text counts.
    auto doc = open(docx(Parts{para(run("Body {{A}}")), {}, {}, para(run("{{InHeader}}"))}));
    QCOMPARE(doc->Text(), QStringLiteral("Body {{A}}\r"));
}

void TDocxBackendTest::rejectsBrokenInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("code");
    // A valid package, halved below to make the truncated zip.
    const QByteArray simple = docx(para(run("{{A}}")));
    // Binds the w prefix, so the hand-built document.xml rows are well-formed and fail only for
    // the fault each row names.
    const QByteArray ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    // A package holding nothing but word/document.xml.
    const auto withDocument = [](const QByteArray &xml) {
        return zip({{QStringLiteral("word/document.xml"), xml}});
    };
    QTest::newRow("empty file") << QByteArray() << "empty" << WordConst::ErrBadFile;
    QTest::newRow("text named .docx") << QByteArray("Dear customer,\n{{A}}\n")
                                      << "not a .docx package" << WordConst::ErrBadFile;
    QTest::newRow("truncated zip") << simple.left(simple.size() / 2) << "not a valid .docx package"
                                   << WordConst::ErrBadFile;
    QTest::newRow("zip without document.xml")
        << zip({{QStringLiteral("readme.txt"), "hello"}}) << "word/document.xml is missing"
        << WordConst::ErrBadFile;
    QTest::newRow("malformed XML") << docx(para("<w:r><w:t>x</w:r>")) << "not well-formed"
                                   << WordConst::ErrBadFile;
    // The expected message names the DOCTYPE itself, whatever its entities would expand to.
    QTest::newRow("DOCTYPE with entities")
        << withDocument("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                        "\"&a;&a;&a;&a;\">]><w:document " + ns + "><w:body>"
                        + para(run("&b;")) + "</w:body></w:document>")
        << "DOCTYPE" << WordConst::ErrBadFile;
    // 5000 nested smartTag elements make well-formed XML that must still be refused for its depth.
    QTest::newRow("nesting beyond any real document")
        << withDocument("<w:document " + ns + "><w:body><w:p>" + QByteArray("<w:smartTag>").repeated(5000)
                        + QByteArray("</w:smartTag>").repeated(5000) + "</w:p></w:body></w:document>")
        << "nests" << WordConst::ErrBadFile;
    // 8 << 20 gives 8,388,608 spaces in one entry, which must be refused with the zip-bomb
    // message.
    QTest::newRow("zip bomb")
        << withDocument("<w:document " + ns + "><w:body>" + QByteArray(8 << 20, ' ')
                        + "</w:body></w:document>")
        << "zip bomb" << WordConst::ErrBadFile;

    // The same kind of entry, but the archive claims a harmless size: reading
    // must stop at the claim, not trust it.
    QByteArray lying = withDocument("<w:document " + ns + "><w:body>" + QByteArray(4 << 20, ' ')
                                    + "</w:body></w:document>");
    // The real entry holds 4 << 20 = 4,194,304 spaces plus tags, far above the 100,000 declared.
    const quint32 claimed = 100000;
    // Writes the claim little-endian, low byte first, as ZIP stores sizes: 100000 is 0x000186A0,
    // giving A0 86 01 00.
    const auto patch = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            lying[at + i] = char((claimed >> (8 * i)) & 0xFF);
    };
    // In a ZIP local file header the uncompressed size sits at offset 22; this is the first
    // header, because the archive starts with its only entry.
    patch(22); // local header: uncompressed size
    // The central directory record starts with "PK\x01\x02", and its uncompressed size sits 24
    // bytes in.
    patch(lying.indexOf("PK\x01\x02") + 24); // central directory: uncompressed size
    QTest::newRow("entry lying about its size") << lying << "more than its declared size" << WordConst::ErrBadFile;
}

void TDocxBackendTest::rejectsBrokenInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    QFETCH(int, code);
    const QString path = write(bytes, QStringLiteral("broken.docx"));
    try {
        auto doc = OpenDocumentBackend(path);
        // Text() is called inside the try, so a fault found while opening or while reading both
        // count; QFAIL runs only if both succeed.
        doc->Text();
        QFAIL("broken document accepted");
    } catch (const EWordError &e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        QVERIFY2(e.message().contains(problem), qPrintable(e.message()));
        QCOMPARE(e.code(), code);
    }
}

void TDocxBackendTest::rejectsOtherKinds_data()
{
    QTest::addColumn<QString>("name");
    // A null array means no file, while rejectsBrokenInput's empty-file row writes an empty one.
    QTest::addColumn<QByteArray>("bytes"); // null: the file is not created
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("code");
    QTest::newRow("missing file") << "missing.docx" << QByteArray() << "does not exist"
                                  << WordConst::ErrFileNotFound;
    // Contents decide, whatever the name says.
    QTest::newRow("rtf named .docx") << "letter.docx" << QByteArray("{\\rtf1 {{A}}}") << "RTF"
                                     << WordConst::ErrUnsupported;
    // The name ends in .doc, and the bytes, not the name, must lead to the ".doc" message and
    // ErrUnsupported.
    QTest::newRow("Word 97 file") << "old.doc" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest")
                                  << ".doc" << WordConst::ErrUnsupported;
    // Contents of no known kind give ErrBadFile, not ErrUnsupported.
    QTest::newRow("unknown kind") << "picture.png" << QByteArray("\x89PNG\r\n")
                                  << "not a Word document" << WordConst::ErrBadFile;
}

void TDocxBackendTest::rejectsOtherKinds()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    QFETCH(int, code);
    // The path is built even when no file is written, so the missing-file row points at a name
    // that does not exist.
    const QString path = FDir.filePath(name);
    if (!bytes.isNull())
        write(bytes, name);
    try {
        OpenDocumentBackend(path);
        QFAIL("opened");
    } catch (const EWordError &e) {
        // Stricter than rejectsBrokenInput: the message must begin with the path, not merely
        // contain it.
        QVERIFY2(e.message().startsWith(path) && e.message().contains(problem), qPrintable(e.message()));
        QCOMPARE(e.code(), code);
    }
}

QF_TEST(TDocxBackendTest)
#include "tdocxbackendtest.moc"
