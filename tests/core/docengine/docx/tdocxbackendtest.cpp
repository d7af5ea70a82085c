/*
 * Tests the .docx document backend opened through OpenDocumentBackend or NewDocumentBackend. It
 * covers the story text the backend reads, with Word's control characters for paragraphs, cells,
 * rows and breaks, and the effective character format it reports for a span. It also covers how
 * Apply edits the text and what SaveAs writes back. Packages are built in memory with the
 * DocxFixture helpers and written to one temporary directory that lasts for the whole test object.
 * Broken, hostile and foreign files must fail with an EWordError that names the path and the
 * problem.
 */
#include "core/docengine/idocumentbackend.h"
#include "core/docengine/savedocument.h"
#include "docxfixture.h"
#include "qftest.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace DocxFixture;

namespace {

// A document's main part as text, to check what edits wrote.
QByteArray documentXml(const QString &path)
{
    return entryOf(path, QStringLiteral("word/document.xml"));
}

// What opening and reading path throws; nothing when it is accepted.
std::optional<EWordError> openingFault(const QString &path)
{
    try {
        // Text is read after opening, so a fault raised either while opening or while reading
        // counts. The exception is returned by value for the caller to inspect.
        OpenDocumentBackend(path)->Text();
    } catch (const EWordError &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

class TDocxBackendTest : public QObject {
    Q_OBJECT

private:
    // One directory serves every test function here. The QF_KEEP_TEST_FILES variable keeps it
    // after the run.
    QTemporaryDir FDir;
    int FCount = 0;

    QString write(const QByteArray &bytes, const QString &name = {})
    {
        // Without a name, each call writes a new file t1.docx, t2.docx and so on, counted by
        // FCount.
        return writeFile(FDir.filePath(name.isEmpty() ? QStringLiteral("t%1.docx").arg(++FCount) : name),
                         bytes);
    }
    std::unique_ptr<IDocumentBackend> open(const QByteArray &bytes)
    {
        return OpenDocumentBackend(write(bytes));
    }

private slots:
    void initTestCase()
    {
        // For looking at what the edits wrote.
        if (qEnvironmentVariableIsSet("QF_KEEP_TEST_FILES"))
            FDir.setAutoRemove(false);
    }
    void readsStoryText_data();
    void readsStoryText();
    void leavesHeaderOutOfStory();
    void handlesAnyNamespacePrefix();
    void rejectsBrokenInput_data();
    void rejectsBrokenInput();
    void reportsWhereXmlBreaks_data();
    void reportsWhereXmlBreaks();
    void rejectsOtherKinds_data();
    void rejectsOtherKinds();
    void readsEffectiveFormat_data();
    void readsEffectiveFormat();
    void editWritesPropertiesAndKeepsOthers();
    void editText_data();
    void editText();
    void savesCompletePackage();
    void newDocumentCanBeFilled();
    void brokenHeaderMattersOnlyWhenFilled();
    void fillsOtherStoriesInTheirParts();
};

void TDocxBackendTest::readsStoryText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // Each paragraph ends in \r, an empty one included.
    QTest::newRow("paragraphs") << para(run("A")) + para(run("B")) + para({})
                                << QStringLiteral("A\rB\r\r");
    // Tab reads as \t, a line break and w:cr as \v, a page break as \f, and a column break as
    // \x0e.
    QTest::newRow("tab, line, page and column breaks")
        << para("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:br w:type=\"page\"/>"
                "<w:cr/><w:br w:type=\"column\"/></w:r>")
        << QStringLiteral("a\tb\vc\f\v\x0e\r");
    // Proofing marks, bookmarks and revision ids add no text, so a tag split over three runs reads
    // whole.
    QTest::newRow("tag split with proofing marks, bookmarks and revision ids")
        << para("<w:r w:rsidR=\"00A1\"><w:t>{{Cus</w:t></w:r><w:proofErr w:type=\"spellStart\"/>"
                "<w:bookmarkStart w:id=\"0\" w:name=\"m\"/><w:r w:rsidR=\"00B2\"><w:t>tom</w:t></w:r>"
                "<w:bookmarkEnd w:id=\"0\"/><w:proofErr w:type=\"spellEnd\"/>"
                + run("er}}", "<w:b/>"))
        << QStringLiteral("{{Customer}}\r");
    // The last paragraph of a cell is followed by \a, and each row adds its own \r\a. That gives
    // A\r\a, then B\rC\r\a, a row end \r\a, then a cell of one empty paragraph \r\a and its row
    // end \r\a.
    QTest::newRow("table")
        << "<w:tbl><w:tblPr/><w:tr><w:tc><w:tcPr/>" + para(run("A")) + "</w:tc><w:tc>" + para(run("B"))
               + para(run("C")) + "</w:tc></w:tr><w:tr><w:tc>" + para({}) + "</w:tc></w:tr></w:tbl>"
               + para(run("D"))
        << QStringLiteral("A\r\aB\rC\r\a\r\a\r\a\r\aD\r");
    // The inner table gives N\r\a and its row end \r\a inside the outer cell. The outer cell and
    // row then add O\r\a and \r\a.
    QTest::newRow("nested table")
        << "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc>" + para(run("N")) + "</w:tc></w:tr></w:tbl>"
               + para(run("O")) + "</w:tc></w:tr></w:tbl>" + para({})
        << QStringLiteral("N\r\a\r\aO\r\a\r\a\r");
    // A content control wrapping a cell's paragraphs does not change the cell marks.
    QTest::newRow("content control around a cell's paragraph")
        << "<w:tbl><w:tr><w:tc><w:sdt><w:sdtPr/><w:sdtContent>" + para(run("F")) + para(run("G"))
               + "</w:sdtContent></w:sdt></w:tc></w:tr></w:tbl>" + para({})
        << QStringLiteral("F\rG\r\a\r\a\r");
    // Deleted text and field instructions are left out. Inserted text and the field's shown result
    // stay.
    QTest::newRow("revisions and complex field")
        << para("<w:del w:id=\"1\"><w:r><w:delText>gone</w:delText></w:r></w:del>"
                "<w:ins w:id=\"2\"><w:r><w:t>new</w:t></w:r></w:ins>"
                "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run("7")
                + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>")
        << QStringLiteral("new7\r");
    // Hyperlinks, content controls, smart tags and simple fields are transparent: their runs read
    // as plain text.
    QTest::newRow("hyperlink, content control, smart tag, simple field")
        << para("<w:hyperlink r:id=\"rId9\">" + run("h") + "</w:hyperlink><w:sdt><w:sdtPr/><w:sdtContent>"
                + run("s") + "</w:sdtContent></w:sdt><w:smartTag w:element=\"x\">" + run("m")
                + "</w:smartTag><w:fldSimple w:instr=\"DATE\">" + run("f") + "</w:fldSimple>")
        << QStringLiteral("hsmf\r");
    // A text box, in either its drawing or its fallback copy, and a note reference add nothing to
    // the main story.
    QTest::newRow("text box and note reference")
        << para(run("a") + "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx>"
                "<w:txbxContent>" + para(run("box")) + "</w:txbxContent></wps:txbx></w:drawing></mc:Choice>"
                "<mc:Fallback><w:pict><w:txbxContent>" + para(run("box")) + "</w:txbxContent></w:pict>"
                "</mc:Fallback></mc:AlternateContent></w:r><w:r><w:footnoteReference w:id=\"1\"/><w:t>b</w:t></w:r>")
        << QStringLiteral("ab\r");
    // Entities decode, a lone space run is kept, and the emoji outside the BMP reads as one UTF-16
    // surrogate pair.
    QTest::newRow("spaces, escapes and characters outside the BMP")
        << para(run(" ") + run("&lt;&amp;&gt; \xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"))
        << QStringLiteral(" <&> ü€\U0001F600\r");
    // Look like thousands of open elements to a careless depth check.
    QTest::newRow("markup look-alikes in comments, CDATA and attributes")
        << "<!--" + QByteArray("<w:p>").repeated(3000) + "-->"
               + para("<w:r><w:t><![CDATA[" + QByteArray("<w:p>").repeated(1500) + "]]></w:t></w:r>"
                      "<w:smartTag w:element=\"a>b\">" + run("x") + "</w:smartTag>")
        << QString(QStringLiteral("<w:p>").repeated(1500) + QStringLiteral("x\r"));
}

void TDocxBackendTest::readsStoryText()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QCOMPARE(open(docx(body))->Text(), text);
}

void TDocxBackendTest::leavesHeaderOutOfStory()
{
    // Opened without TStories::All, only the main story is read, so the header's tag is absent
    // from Text.
    auto doc = open(docx(Parts{para(run("Body {{A}}")), {}, {}, para(run("{{InHeader}}"))}));
    QCOMPARE(doc->Text(), QStringLiteral("Body {{A}}\r"));
}

void TDocxBackendTest::handlesAnyNamespacePrefix()
{
    // Some XML libraries write their own prefix for the main namespace.
    const QByteArray xml =
        "<?xml version=\"1.0\"?><ns0:document xmlns:ns0=\"http://schemas.openxmlformats.org/"
        "wordprocessingml/2006/main\"><ns0:body><ns0:p><ns0:r><ns0:rPr><ns0:b/></ns0:rPr>"
        "<ns0:t>Hi {{A}}!</ns0:t></ns0:r></ns0:p></ns0:body></ns0:document>";
    // A package holding only document.xml, with the main namespace bound to the prefix ns0.
    auto doc = open(zip({{QStringLiteral("word/document.xml"), xml}}));
    QCOMPARE(doc->Text(), QStringLiteral("Hi {{A}}!\r"));
    // Format takes start and end offsets into Text. 3 to 8 covers {{A}}, which is bold from its
    // run.
    QCOMPARE(doc->Format(3, 8).Bold, 1);
    // Replaces the five characters of {{A}} with a value holding a tab, and asks for italic.
    TEdit edit{3, 8, {}, QStringLiteral("x\ty")};
    edit.Format.Italic = true;
    doc->Apply({edit});
    const QString out = FDir.filePath(QStringLiteral("prefix.docx"));
    doc->SaveAs(out, TSaveFormat::Docx);
    const QByteArray written = documentXml(out);
    // The saved XML keeps the document's own prefix: no element with the w: prefix is added.
    QVERIFY2(!written.contains("<w:"), written.constData());
    auto reopened = OpenDocumentBackend(out);
    // The tab comes back as \t. The new text x\ty, offsets 3 to 6, is italic and keeps the run's
    // bold.
    QCOMPARE(reopened->Text(), QStringLiteral("Hi x\ty!\r"));
    QCOMPARE(reopened->Format(3, 6).Italic, 1);
    QCOMPARE(reopened->Format(3, 6).Bold, 1);
}

void TDocxBackendTest::rejectsBrokenInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("code");
    const QByteArray simple = docx(para(run("{{A}}")));
    const QByteArray ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const auto withDocument = [](const QByteArray &xml) {
        return zip({{QStringLiteral("word/document.xml"), xml}});
    };
    // Every row here must give ErrBadFile and a message holding the given fragment.
    QTest::newRow("empty file") << QByteArray() << "empty" << WordConst::ErrBadFile;
    QTest::newRow("text named .docx") << QByteArray("Dear customer,\n{{A}}\n")
                                      << "not a .docx package" << WordConst::ErrBadFile;
    // The first half of a valid package, cut off before its central directory.
    QTest::newRow("truncated zip") << simple.left(simple.size() / 2) << "not a valid .docx package"
                                   << WordConst::ErrBadFile;
    QTest::newRow("zip without document.xml")
        << zip({{QStringLiteral("readme.txt"), "hello"}}) << "word/document.xml is missing"
        << WordConst::ErrBadFile;
    QByteArray corrupt = simple;
    // The main part is the last entry: its deflated data ends where the
    // central directory starts.
    const qsizetype centralDirectory = corrupt.indexOf("PK\x01\x02");
    // XOR with 0x5A garbles 30 bytes just before the central directory, inside the main part's
    // compressed data, so that entry fails to unpack.
    for (qsizetype i = centralDirectory - 40; i < centralDirectory - 10; ++i)
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    QTest::newRow("corrupt entry data") << corrupt << "word/document.xml" << WordConst::ErrBadFile;
    QTest::newRow("malformed XML") << docx(para("<w:r><w:t>x</w:r>")) << "not well-formed"
                                   << WordConst::ErrBadFile;
    // A DOCTYPE is refused outright, so entities such as &b; are never expanded.
    QTest::newRow("DOCTYPE with entities")
        << withDocument("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                        "\"&a;&a;&a;&a;\">]><w:document " + ns + "><w:body>"
                        + para(run("&b;")) + "</w:body></w:document>")
        << "DOCTYPE" << WordConst::ErrBadFile;
    // 5000 nested smart tags must be refused with a message about nesting.
    QTest::newRow("nesting beyond any real document")
        << withDocument("<w:document " + ns + "><w:body><w:p>" + QByteArray("<w:smartTag>").repeated(5000)
                        + QByteArray("</w:smartTag>").repeated(5000) + "</w:p></w:body></w:document>")
        << "nests" << WordConst::ErrBadFile;
    // Attribute values may hold "/>" and ">": they end no element.
    QTest::newRow("nesting behind \"/>\" in attribute values")
        << withDocument("<w:document " + ns + "><w:body><w:p>"
                        + QByteArray("<w:smartTag w:element=\"/>\" w:uri='a>b/'>").repeated(5000)
                        + QByteArray("</w:smartTag>").repeated(5000) + "</w:p></w:body></w:document>")
        << "nests" << WordConst::ErrBadFile;
    // The same 5000-deep nesting, written as UTF-16 after a byte-order mark, must be caught as
    // well.
    const QString deepUtf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><w:document ")
        + QString::fromLatin1(ns) + QStringLiteral("><w:body><w:p>")
        + QStringLiteral("<w:smartTag>").repeated(5000) + QStringLiteral("</w:smartTag>").repeated(5000)
        + QStringLiteral("</w:p></w:body></w:document>");
    QTest::newRow("nesting in a UTF-16 part")
        << withDocument(QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(deepUtf16.utf16()),
                                                            deepUtf16.size() * 2))
        << "nests" << WordConst::ErrBadFile;
    // Deep nesting packs as tightly as a bomb: it is named for what it is.
    QTest::newRow("nesting packed a thousand to one")
        << withDocument("<w:document " + ns + "><w:body><w:p>" + QByteArray("<w:smartTag>").repeated(100000)
                        + QByteArray("</w:smartTag>").repeated(100000) + "</w:p></w:body></w:document>")
        << "nests" << WordConst::ErrBadFile;

    // Only the first entry in the archive is the main part: its sizes sit at
    // fixed places in the local header and the central directory.
    const auto claiming = [&](QByteArray bytes, quint32 claimed) {
        // Writes claimed as four little-endian bytes at the given offset.
        const auto patch = [&](qsizetype at) {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = char((claimed >> (8 * i)) & 0xFF);
        };
        // Offset 22 is the uncompressed-size field of the first local header. 24 bytes past the
        // central directory signature is the same field for the first entry there.
        patch(22); // local header: uncompressed size
        patch(bytes.indexOf("PK\x01\x02") + 24); // central directory: uncompressed size
        return bytes;
    };
    // 4 MiB of spaces compress to very little, so only the claimed size looks out of place.
    const QByteArray spaces = withDocument("<w:document " + ns + "><w:body>" + QByteArray(4 << 20, ' ')
                                           + "</w:body></w:document>");
    // 1u << 30 claims 1 GiB, past the 96 MiB limit named in the message, so the entry is refused
    // on the claim alone.
    QTest::newRow("zip bomb") << claiming(spaces, 1u << 30) << "past 96 MiB unpacked"
                              << WordConst::ErrBadFile;
    // The archive claims a harmless size: reading must stop at the claim,
    // not trust it.
    QTest::newRow("entry lying about its size") << claiming(spaces, 100000) << "more than its declared size"
                                                << WordConst::ErrBadFile;
}

void TDocxBackendTest::rejectsBrokenInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    QFETCH(int, code);
    const QString path = write(bytes, QStringLiteral("broken.docx"));
    const std::optional<EWordError> e = openingFault(path);
    QVERIFY2(e, "broken document accepted");
    // The message must name the file, and the fragment and the error code must match too.
    QVERIFY2(e->message().contains(path), qPrintable(e->message()));
    QVERIFY2(e->message().contains(problem), qPrintable(e->message()));
    QCOMPARE(e->code(), code);
}

// pugixml's offset counts the bytes of the part, not its characters. A wrong
// end tag is reported at its name, a part that ends inside an element at its
// last byte.
void TDocxBackendTest::reportsWhereXmlBreaks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    const QByteArray ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const QByteArray document = "<w:document " + ns + "><w:body><w:p/></w:body></w:document>";
    const QString rels = QStringLiteral("word/_rels/document.xml.rels");
    const QByteArray stylesRel = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/></Relationships>";
    const auto withDocument = [](const QByteArray &xml) {
        return zip({{QStringLiteral("word/document.xml"), xml}});
    };
    // Offsets count from 0. Byte 9 is the a of </a>, the name of the wrong end tag.
    QTest::newRow("end tag of another element") << withDocument("<a><b>x</a>")
        << "word/document.xml is not well-formed XML (Start-end tags mismatch at byte 9)";
    // The part ends inside <a>, so the offset is its last byte, 10.
    QTest::newRow("element never closed") << withDocument("<a><b>x</b>")
        << "word/document.xml is not well-formed XML (Start-end tags mismatch at byte 10)";
    // Byte 5 is the unquoted 1.
    QTest::newRow("attribute value without quotes") << withDocument("<a b=1/>")
        << "word/document.xml is not well-formed XML (Error parsing element attribute at byte 5)";
    // Each two-byte character counts twice. Byte 15 is the b of </b>.
    QTest::newRow("after two-byte characters") << withDocument("<a>Stra\xc3\x9f" "e \xc3\xb1</b>")
        << "word/document.xml is not well-formed XML (Start-end tags mismatch at byte 15)";
    // Errors in other parts name that part. The part is 29 bytes long and ends unclosed, so the
    // offset is 28.
    QTest::newRow("in the main part's relationships")
        << zip({{QStringLiteral("word/document.xml"), document}, {rels, "<Relationships><Relationship>"}})
        << rels + " is not well-formed XML (Start-end tags mismatch at byte 28)";
    // styles.xml is parsed only because the relationships point to it, and its error is reported
    // under its own name.
    QTest::newRow("in the styles")
        << zip({{QStringLiteral("word/document.xml"), document}, {rels, stylesRel},
                {QStringLiteral("word/styles.xml"), "<w:styles " + ns + "><w:style w:styleId=\"A\"></w:styles>"}})
        << "word/styles.xml is not well-formed XML (Start-end tags mismatch at byte 106)";
}

void TDocxBackendTest::reportsWhereXmlBreaks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    const QString path = write(bytes, QStringLiteral("broken.docx"));
    const std::optional<EWordError> e = openingFault(path);
    QVERIFY2(e, "broken document accepted");
    // The whole message is the path, a colon and a space, the part name, and the parser's
    // description with its byte offset.
    QCOMPARE(e->message(), path + QStringLiteral(": ") + problem);
    QCOMPARE(e->code(), WordConst::ErrBadFile);
}

void TDocxBackendTest::rejectsOtherKinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: the file is not created
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("code");
    // Only the missing file gives ErrFileNotFound; every other row gives ErrBadFile.
    QTest::newRow("missing file") << "missing.docx" << QByteArray() << "does not exist"
                                  << WordConst::ErrFileNotFound;
    // Contents decide, whatever the name says.
    QTest::newRow("compound file without Word content")
        << "old.doc" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest") << "not a Word document"
        << WordConst::ErrBadFile;
    // A compound file of 512-byte sectors: the header, a directory sector
    // with one stream entry (after the root's), and the stream's first sector
    // with a Word file information block and its flags.
    const auto compound = [](const QString &stream, quint8 fibFlags) {
        QByteArray bytes(3 * 512, '\0');
        bytes.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
        bytes[0x1E] = 9;
        const qsizetype entry = 512 + 128;
        // The entry's name is written as UTF-16 code units, and its length field counts those
        // bytes plus two for a terminator.
        bytes.replace(entry, stream.size() * 2, reinterpret_cast<const char *>(stream.utf16()), stream.size() * 2);
        bytes[entry + 0x40] = char(stream.size() * 2 + 2);
        bytes[entry + 0x42] = 2;   // a stream
        bytes[entry + 0x43] = 1;   // black in the directory's tree
        bytes[entry + 0x74] = 1;   // starts in sector 1
        bytes[entry + 0x79] = 0x10; // 4096 bytes
        bytes[1024] = char(0xEC);
        bytes[1025] = char(0xA5);
        // The .doc row passes 0x01 here and expects the password message. The .docx row passes 0
        // and is told apart by its EncryptedPackage stream name.
        bytes[1024 + 11] = char(fibFlags);
        return bytes;
    };
    QTest::newRow("password-protected .doc") << "secret.doc" << compound(QStringLiteral("WordDocument"), 0x01)
                                             << "protected with a password" << WordConst::ErrBadFile;
    // Office encrypts a .docx into a compound file.
    QTest::newRow("password-protected .docx")
        << "secret.docx" << compound(QStringLiteral("EncryptedPackage"), 0) << "protected with a password"
        << WordConst::ErrBadFile;
    // A file whose contents are no Word kind is refused whatever its extension.
    QTest::newRow("unknown kind") << "picture.png" << QByteArray("\x89PNG\r\n")
                                  << "not a Word document" << WordConst::ErrBadFile;
}

void TDocxBackendTest::rejectsOtherKinds()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    QFETCH(int, code);
    const QString path = FDir.filePath(name);
    // Null bytes mean nothing is written, so the missing-file row finds no file.
    if (!bytes.isNull())
        write(bytes, name);
    try {
        // Opening alone must fail; Text is never read here.
        OpenDocumentBackend(path);
        QFAIL("opened");
    } catch (const EWordError &e) {
        QVERIFY2(e.message().startsWith(path) && e.message().contains(problem), qPrintable(e.message()));
        QCOMPARE(e.code(), code);
    }
}

namespace {

// A styles part. Defaults use the minor theme font at 21 half-points, Normal is red, Heading1 is
// based on Normal with the major theme font, bold and 32 half-points, and Heading2 adds italic.
// Strong is bold, and Fancy is based on Strong and adds Courier New, a double underline and a
// yellow highlight.
const QByteArray kStyles =
    R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme="minorHAnsi" w:hAnsiTheme="minorHAnsi"/>)"
    R"(<w:sz w:val="21"/></w:rPr></w:rPrDefault></w:docDefaults>)"
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:rPr><w:color w:val="FF0000"/></w:rPr></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:basedOn w:val="Normal"/><w:rPr>)"
    R"(<w:rFonts w:asciiTheme="majorHAnsi" w:hAnsiTheme="majorHAnsi"/><w:b/><w:sz w:val="32"/></w:rPr></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="Heading2"><w:basedOn w:val="Heading1"/><w:rPr><w:i/></w:rPr></w:style>)"
    R"(<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"/>)"
    R"(<w:style w:type="character" w:styleId="Strong"><w:rPr><w:b/></w:rPr></w:style>)"
    R"(<w:style w:type="character" w:styleId="Fancy"><w:basedOn w:val="Strong"/><w:rPr>)"
    R"(<w:rFonts w:ascii="Courier New" w:hAnsi="Courier New"/><w:u w:val="double"/><w:highlight w:val="yellow"/></w:rPr></w:style>)";

QByteArray styledBody()
{
    const QByteArray h1 = "<w:pStyle w:val=\"Heading1\"/>";
    // One paragraph per case, each holding a tag that readsEffectiveFormat finds in Text. The bold
    // and size 60 in {{Plain}}'s paragraph mark properties must not reach its run.
    return para(run("{{Plain}}"), "<w:rPr><w:b/><w:sz w:val=\"60\"/></w:rPr>")
        + para(run("{{Head}}"), "<w:pStyle w:val=\"Heading2\"/>")
        + para(run("{{Strong}}", "<w:rStyle w:val=\"Strong\"/>"), h1)
        + para(run("{{Fancy}}", "<w:rStyle w:val=\"Fancy\"/>"))
        + para(run("{{Direct}}", "<w:b w:val=\"0\"/><w:strike/><w:color w:val=\"auto\"/><w:sz w:val=\"24\"/>"
                                 "<w:highlight w:val=\"darkCyan\"/>"), h1)
        + para(run("{{Off}}", "<w:rStyle w:val=\"Strong\"/><w:b w:val=\"off\"/>"))
        + para(run("{{Mi") + run("xed}}", "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:b/>"
                                          "<w:i w:val=\"false\"/><w:sz w:val=\"40\"/><w:u/>"));
}

} // namespace

void TDocxBackendTest::readsEffectiveFormat_data()
{
    QTest::addColumn<QString>("span");
    QTest::addColumn<bool>("styled");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("size");
    QTest::addColumn<QList<int>>("flags"); // bold, italic, strike, underline, highlight
    QTest::addColumn<quint32>("color");
    QTest::addColumn<bool>("mixed");       // name and size
    // Colors compare as 0xBBGGRR values, so FF0000 in the part reads 0x0000FF.
    const quint32 red = 0x0000FF, automatic = WordConst::wdColorAutomatic;
    const int undefined = WordConst::wdUndefined;
    // 21 half-points give 10.5. Calibri is the minor theme font from the Parts entry
    // Cambria|Calibri, and Cambria the major one.
    QTest::newRow("defaults, theme font, half points, paragraph style")
        << "{{Plain}}" << true << "Calibri" << 10.5 << QList<int>{0, 0, 0, 0, 0} << red << false;
    QTest::newRow("paragraph mark does not make a span mixed")
        << "{{Plain}}\r" << true << "Calibri" << 10.5 << QList<int>{0, 0, 0, 0, 0} << red << false;
    // Heading2 inherits Heading1's major font, bold and 16 points, and adds italic.
    QTest::newRow("basedOn chain and major theme font")
        << "{{Head}}" << true << "Cambria" << 16.0 << QList<int>{1, 1, 0, 0, 0} << red << false;
    // Bold from Heading1 and bold from Strong toggle against each other and end up off.
    QTest::newRow("bold in paragraph and character style toggles off")
        << "{{Strong}}" << true << "Cambria" << 16.0 << QList<int>{0, 0, 0, 0, 0} << red << false;
    // Fancy inherits Strong's bold; the double underline reads 3 and the yellow highlight 7.
    QTest::newRow("character style chain")
        << "{{Fancy}}" << true << "Courier New" << 10.5 << QList<int>{1, 0, 0, 3, 7} << red << false;
    // Direct b=0 turns off the heading's bold, size 24 gives 12, auto reads as wdColorAutomatic,
    // and darkCyan reads 10.
    QTest::newRow("direct formatting is absolute")
        << "{{Direct}}" << true << "Cambria" << 12.0 << QList<int>{0, 0, 1, 0, 10} << automatic << false;
    QTest::newRow("direct off over a bold style")
        << "{{Off}}" << true << "Calibri" << 10.5 << QList<int>{0, 0, 0, 0, 0} << red << false;
    // Bold and underline differ, so they read wdUndefined. The differing name and size set both
    // Mixed flags, while Name and Size report the span's first character. Italic false and italic
    // absent agree at 0.
    QTest::newRow("mixed inside the span")
        << "{{Mixed}}" << true << "Calibri" << 10.5 << QList<int>{undefined, 0, 0, undefined, 0} << red
        << true;
    QTest::newRow("empty span reads the character at its start")
        << "" << true << "Calibri" << 10.5 << QList<int>{0, 0, 0, 0, 0} << red << false;
    // Without a styles part the fallbacks are Times New Roman, 10 points and automatic color.
    QTest::newRow("no styles part")
        << "{{Plain}}" << false << "Times New Roman" << 10.0 << QList<int>{0, 0, 0, 0, 0} << automatic
        << false;
}

void TDocxBackendTest::readsEffectiveFormat()
{
    QFETCH(QString, span);
    QFETCH(bool, styled);
    QFETCH(QString, name);
    QFETCH(double, size);
    QFETCH(QList<int>, flags);
    QFETCH(quint32, color);
    QFETCH(bool, mixed);
    auto doc = open(styled ? docx(Parts{styledBody(), kStyles, "Cambria|Calibri", {}})
                           : docx(styledBody()));
    // An empty span starts at position 0.
    const int start = span.isEmpty() ? 0 : int(doc->Text().indexOf(span));
    QVERIFY(start >= 0);
    const TCharFormat f = doc->Format(start, start + int(span.size()));
    QCOMPARE(f.Name, name);
    QCOMPARE(f.Size, size);
    QCOMPARE((QList<int>{f.Bold, f.Italic, f.StrikeThrough, f.Underline, f.HighlightColorIndex}), flags);
    QCOMPARE(f.Color, color);
    QCOMPARE(f.NameMixed, mixed);
    QCOMPARE(f.SizeMixed, mixed);
}

void TDocxBackendTest::editWritesPropertiesAndKeepsOthers()
{
    // Italic, a themed color and a language on the second run. Outside the replaced tag, all three
    // must survive.
    const QByteArray keep = "<w:i/><w:color w:val=\"00FF00\" w:themeColor=\"accent1\"/><w:lang w:val=\"de-DE\"/>";
    // The tag is split across two runs: "Dear {{Na" is plain, and "me}}, welcome" carries keep.
    auto doc = open(docx(Parts{para(run("Dear {{Na") + run("me}}, welcome", keep)), kStyles,
                               "Cambria|Calibri", {}}));
    const int start = int(doc->Text().indexOf(QStringLiteral("{{Name}}")));
    // A non-ASCII letter and the XML special characters, which must be escaped when saved.
    const QString value = QStringLiteral("J\u00f6rg <&> \"x\"");
    const int end = start + int(value.size());
    // Replaces the 8 characters of {{Name}}. The new text then ends at start plus the value's
    // length.
    TEdit edit{start, start + 8, {}, value};
    edit.Format.Name = QStringLiteral("Arial");
    edit.Format.Size = 14.5;
    edit.Format.Bold = true;
    edit.Format.Underline = 1;
    edit.Format.Color = 0x0000FF;
    edit.Format.HighlightColorIndex = 7;
    doc->Apply({edit});
    QCOMPARE(doc->Text(), QStringLiteral("Dear J\u00f6rg <&> \"x\", welcome\r"));

    const TCharFormat written = doc->Format(start, end);
    QCOMPARE(written.Name, QStringLiteral("Arial"));
    QCOMPARE(written.Size, 14.5);
    // The replaced text reads italic 0, though half of the tag sat in the italic run.
    QCOMPARE((QList<int>{written.Bold, written.Italic, written.Underline, written.HighlightColorIndex}),
             (QList<int>{1, 0, 1, 7}));
    QCOMPARE(written.Color, 0x0000FFu);
    QVERIFY(!written.NameMixed && !written.SizeMixed);
    // The text around the tag keeps what it had.
    const TCharFormat before = doc->Format(0, start);
    QCOMPARE((QList<int>{before.Bold, before.Italic, before.HighlightColorIndex}), (QList<int>{0, 0, 0}));
    // The 9 characters after the value are ", welcome" from the second run. They keep italic, the
    // green color and size 10.5.
    const TCharFormat after = doc->Format(end, end + 9);
    QCOMPARE((QList<int>{after.Bold, after.Italic, after.HighlightColorIndex}), (QList<int>{0, 1, 0}));
    QCOMPARE(after.Color, 0x00FF00u);
    QCOMPARE(after.Size, 10.5);

    const QString out = FDir.filePath(QStringLiteral("props.docx"));
    doc->SaveAs(out, TSaveFormat::Docx);
    const QByteArray xml = documentXml(out);
    // The value sits in the first run's formatting; the rest of the second
    // run keeps all of its own.
    QCOMPARE(xml.count("<w:r>"), 3);
    // The language and theme color appear once, only in the untouched remainder of the second run.
    QCOMPARE(xml.count("w:lang w:val=\"de-DE\""), 1);
    QCOMPARE(xml.count("themeColor"), 1);
    QVERIFY(xml.contains("J\xC3\xB6rg &lt;&amp;&gt; \"x\""));
    // A font name set by an edit is written to all four script slots.
    QVERIFY(xml.contains("<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"Arial\" w:cs=\"Arial\"/>"));
}

void TDocxBackendTest::editText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("span");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    const QByteArray centred = "<w:jc w:val=\"center\"/>";
    // An empty value deletes the tag's characters and writes nothing in their place.
    QTest::newRow("empty value removes the tag") << para(run("[{{A}}]")) << "{{A}}" << ""
                                                 << "[]\r";
    // Deleting the \r between x{{A and B}}y joins the first two paragraphs into one.
    QTest::newRow("removing a paragraph mark merges paragraphs")
        << para(run("x{{A")) + para(run("B}}y"), centred) + para(run("z")) << "{{A\rB}}" << ""
        << "xy\rz\r";
    QTest::newRow("replacing over paragraphs")
        << para(run("x{{A")) + para(run("B")) + para(run("C}}y")) << "{{A\rB\rC}}" << "v"
        << "xvy\r";
    // A \n in the value starts a new paragraph even inside a hyperlink, and it reads back as \r.
    QTest::newRow("new paragraph inside a hyperlink")
        << para("<w:hyperlink r:id=\"rId9\">" + run("[{{A}}]") + "</w:hyperlink>" + run("!"))
        << "{{A}}" << "1\n2" << "[1\r2]!\r";
    QTest::newRow("new paragraph inside a tracked insertion")
        << para("<w:ins w:id=\"7\" w:author=\"A\">" + run("[{{A}}]") + "</w:ins>")
        << "{{A}}" << "1\n2" << "[1\r2]\r";
    // Control characters and U+FFFF, which XML 1.0 cannot hold, are dropped from the value.
    QTest::newRow("characters XML cannot hold are dropped")
        << para(run("{{A}}")) << "{{A}}" << QString::fromUtf16(u"a\u0001b\u0007c\uFFFF") << "abc\r";
    QTest::newRow("tag split over runs and a bookmark")
        << para(run("{{Cus") + "<w:bookmarkStart w:id=\"1\" w:name=\"b\"/>" + run("tom", "<w:i/>")
                + "<w:bookmarkEnd w:id=\"1\"/>" + run("er}}!"))
        << "{{Customer}}" << "ACME" << "ACME!\r";
    QTest::newRow("value with characters outside the BMP")
        << para(run("{{A}}")) << "{{A}}" << QString::fromUtf16(u"\U0001F600 \u20AC") << "\U0001F600 \u20AC\r";
}

void TDocxBackendTest::editText()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, span);
    QFETCH(QString, value);
    QFETCH(QString, text);
    auto doc = open(docx(body));
    const int start = int(doc->Text().indexOf(span));
    QVERIFY(start >= 0);
    doc->Apply({TEdit{start, start + int(span.size()), {}, value}});
    QCOMPARE(doc->Text(), text);
    // What was written reads back the same from a saved package.
    const QString out = FDir.filePath(QStringLiteral("edited%1.docx").arg(++FCount));
    doc->SaveAs(out, TSaveFormat::Docx);
    auto reopened = OpenDocumentBackend(out);
    QCOMPARE(reopened->Text(), text);
    // The insertion is split by the new paragraph. Only one half keeps id 7.
    if (QByteArray(QTest::currentDataTag()).contains("tracked insertion"))
        QCOMPARE(documentXml(out).count("w:id=\"7\""), 1); // the second half has an id of its own
}

void TDocxBackendTest::savesCompletePackage()
{
    Parts parts{para(run("{{A}} body")), kStyles, "Cambria|Calibri", para(run("{{H}}"))};
    const QByteArray bytes = docx(parts);
    const QString path = write(bytes);
    const QDateTime modified = QFileInfo(path).lastModified();
    // The pause lets any rewrite of the source show as a changed modification time.
    QTest::qSleep(20);
    auto doc = OpenDocumentBackend(path);
    TEdit edit{0, 5, {}, QStringLiteral("value")};
    edit.Format.Italic = true;
    doc->Apply({edit});
    const QString out = FDir.filePath(QStringLiteral("saved.docx"));
    // A .docx source saved as Native must come out as a .docx package.
    doc->SaveAs(out, TSaveFormat::Native);

    // Saving elsewhere leaves the source file unchanged in both time and bytes.
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);

    QFile saved(out);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const Entries original = unzip(bytes), written = unzip(saved.readAll());
    // Entries keep their count, names and order. All except document.xml are copied byte for byte.
    QCOMPARE(written.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) {
        QCOMPARE(written[i].first, original[i].first);
        if (original[i].first != QStringLiteral("word/document.xml"))
            QCOMPARE(written[i].second, original[i].second);
    }
    auto reopened = OpenDocumentBackend(out);
    QCOMPARE(reopened->Text(), QStringLiteral("value body\r"));
    QCOMPARE(reopened->Format(0, 5).Italic, 1);
    // The new text has no font of its own and takes Calibri from the styles' defaults.
    QCOMPARE(reopened->Format(0, 5).Name, QStringLiteral("Calibri"));
    // The main part is written with a UTF-8, standalone XML declaration.
    QVERIFY(documentXml(out).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
}

void TDocxBackendTest::newDocumentCanBeFilled()
{
    auto doc = NewDocumentBackend();
    QCOMPARE(doc->FileName(), QString());
    // A new document reads as one empty paragraph, and its default font is Calibri.
    QCOMPARE(doc->Text(), QStringLiteral("\r"));
    QCOMPARE(doc->Format(0, 0).Name, QStringLiteral("Calibri"));
    // A zero-length edit at 0 inserts text, and \n becomes a paragraph break.
    doc->Apply({TEdit{0, 0, {}, QStringLiteral("Hello\nworld")}});
    const QString out = FDir.filePath(QStringLiteral("new.docx"));
    doc->SaveAs(out, TSaveFormat::Native);
    QCOMPARE(OpenDocumentBackend(out)->Text(), QStringLiteral("Hello\rworld\r"));
}

// A header that is not XML only matters when it is to be filled.
void TDocxBackendTest::brokenHeaderMattersOnlyWhenFilled()
{
    // The header part is not well-formed. With the default stories it is never parsed, but with
    // TStories::All the open fails and names word/header1.xml.
    const QString broken = write(docx(Parts{para(run("{{Main}}")), {}, {}, "<w:p><w:r><w:t>{{Lost}}</w:r>"}));
    QCOMPARE(OpenDocumentBackend(broken)->Text(), QStringLiteral("{{Main}}\r"));
    try {
        OpenDocumentBackend(broken, TStories::All);
        QFAIL("a broken header was accepted");
    } catch (const EWordError &e) {
        QVERIFY2(e.message().contains(broken) && e.message().contains(QStringLiteral("word/header1.xml")),
                 qPrintable(e.message()));
    }
}

// Each story's edits land in its own part; the rest of the package stays.
void TDocxBackendTest::fillsOtherStoriesInTheirParts()
{
    const QString path = write(storiesPackage());
    // With TStories::All, Text covers every story, so all five tags are found in it.
    auto document = OpenDocumentBackend(path, TStories::All);
    const QString text = document->Text();
    std::vector<TEdit> edits;
    // Offsets come from the one Text read before Apply, so every edit is planned against the same
    // text and applied in one call.
    const auto fill = [&](const QString &tag, const QString &value) {
        const int at = int(text.indexOf(tag));
        TEdit edit{at, at + int(tag.size()), {}, value};
        edit.Format.Color = 0x0000FF;
        edits.push_back(edit);
    };
    fill(QStringLiteral("{{Main}}"), QStringLiteral("Ann"));
    fill(QStringLiteral("{{Head}}"), QStringLiteral("Heading value"));
    fill(QStringLiteral("{{Foot}}"), QStringLiteral("Footer value"));
    fill(QStringLiteral("{{Note}}"), QStringLiteral("Note value"));
    fill(QStringLiteral("{{Box}}"), QStringLiteral("Box value"));
    document->Apply(edits);
    const QString out = FDir.filePath(QStringLiteral("stories-out.docx"));
    document->SaveAs(out, TSaveFormat::Native);

    const QByteArray header = entryOf(out, QStringLiteral("word/header1.xml"));
    // The header value carries the edit's color, written as FF0000, and keeps its bold.
    QVERIFY2(header.contains("Heading value") && header.contains("<w:color w:val=\"FF0000\"/>")
                 && header.contains("<w:b/>"),
             header.constData());
    QVERIFY(entryOf(out, QStringLiteral("word/footer1.xml")).contains("Footer value"));
    // A part without edits is copied as it was.
    QCOMPARE(entryOf(out, QStringLiteral("word/footer2.xml")), entryOf(path, QStringLiteral("word/footer2.xml")));
    const QByteArray notes = entryOf(out, QStringLiteral("word/footnotes.xml"));
    // {{Sep}} has no edit, so it stays as it was.
    QVERIFY(notes.contains("Note value") && notes.contains("{{Sep}}"));
    // The fallback copy of the box is filled alike, for readers that show it.
    const QByteArray body = entryOf(out, QStringLiteral("word/document.xml"));
    // The box's tag is in both the choice and the fallback copy, and both are replaced.
    QCOMPARE(body.count("Box value"), 2);
    QVERIFY(!body.contains("{{"));

    // Converted into RTF, the built document is its main text, as before.
    const QString rtf = FDir.filePath(QStringLiteral("stories-out.rtf"));
    SaveDocumentAs(*document, rtf, TSaveFormat::Rtf);
    // The RTF export keeps only the main story, "Main Ann" and "x after".
    QCOMPARE(OpenDocumentBackend(rtf, TStories::All)->Text(), QStringLiteral("Main Ann\rx after\r"));
}

QF_TEST(TDocxBackendTest)
#include "tdocxbackendtest.moc"
