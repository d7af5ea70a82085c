/*
 * Exercises the RTF backend's editing path. A document is parsed from bytes or a fixture, batches
 * of TEdit go through Apply, and then its Text, per-span formats and bytes are checked.
 * replaceFirst builds edits from the current text, and topLevelGroups cuts written RTF into the
 * groups under the document group so they can be compared. The cases cover removals next to
 * control words, Unicode fallbacks, braces and cell marks. They also cover new font and colour
 * entries, untouched bytes kept, a 10,000-edit batch, saving and reopening, a LibreOffice round
 * trip and edits in non-main stories.
 */
#include "qftest.h"
#include "rtftestutil.h"

#include "core/docengine/tflowdocument.h"
#include "core/docengine/rtf/rtfwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace RtfTest;

namespace {

// The offsets come from Text() at the moment of the call, so all edits meant for one Apply batch
// must be built before that batch runs. The end is the start plus the needle's length. A missing
// needle calls qFatal, which stops the whole test program and not just the current case.
TEdit replaceFirst(IDocumentBackend &doc, const QString &needle, const QString &value,
                   const TFormatChange &format = TFormatChange())
{
    const qsizetype at = doc.Text().indexOf(needle);
    if (at < 0)
        qFatal("%s not in the text", qPrintable(needle));
    return TEdit{int(at), int(at + needle.size()), format, value};
}

// The groups directly inside the document's outermost group, as bytes.
QList<QByteArray> topLevelGroups(const QByteArray &rtf)
{
    QList<QByteArray> groups;
    int depth = 0;
    int start = -1;
    // Tracks brace depth with the document group at depth 1: a '{' that raises the depth to 2
    // starts a group, and a '}' seen at depth 2 ends it. A backslash skips the byte after it, so
    // \{ and \} never count. Example: {\rtf1{a}{\b{c}}} yields {a} and {\b{c}}; the inner {c} only
    // moves the depth between 2 and 3.
    for (int i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '{' && ++depth == 2)
            start = i;
        // depth-- yields the depth before the decrement, so the group is cut at its own closing
        // brace, with that brace included.
        if (c == '}' && depth-- == 2)
            groups << rtf.mid(start, i - start + 1);
    }
    return groups;
}

} // namespace

class TRtfBackendTest : public QObject {
    Q_OBJECT
private slots:
    void removalKeepsNeighbours_data();
    void removalKeepsNeighbours();
    void addsFontAndColorEntries();
    void untouchedGroupsKeptByteForByte();
    void manyEdits();
    void savedFileHoldsTheDocumentsBytes();
    void openFromFile();
    void libreOfficeReadsBuiltDocument_data();
    void libreOfficeReadsBuiltDocument();
    void otherStoriesStayInTheirDestinations();
};

void TRtfBackendTest::removalKeepsNeighbours_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("text");

    QTest::newRow("control word before removed text")
        << QByteArray("{\\rtf1 a\\b0.5x\\par}") << ".5" << "ax<p>";
    QTest::newRow("control word before removed paragraph mark")
        << QByteArray("{\\rtf1 a\\b\\par\\par 12\\par}") << "\r\r" << "a12<p>";
    QTest::newRow("unicode with its fallback")
        << QByteArray("{\\rtf1\\uc2 a\\u8364\\'80\\'80 b\\par}") << QString::fromUtf8("€") << "a b<p>";
    // The needle abc spans the outer text and two nested groups; the letters go but the braces
    // stay, so the group structure is unchanged.
    QTest::newRow("across groups, braces kept")
        << QByteArray("{\\rtf1 x{\\b a{\\i b}}c\\par}") << "abc" << "x<p>";
    // The needle runs from a through the first cell mark to b. The three <cell> marks remain,
    // which shows the removal leaves the table structure alone.
    QTest::newRow("cell marks stay")
        << QByteArray("{\\rtf1\\intbl a\\cell b\\cell\\row}") << QString::fromUtf8("a\r\x07" "b")
        << "<cell><cell><cell><p>";
}

void TRtfBackendTest::removalKeepsNeighbours()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, needle);
    QFETCH(QString, text);
    auto doc = parse(rtf);
    doc->Apply({replaceFirst(*doc, needle, QString())});
    QCOMPARE(visible(doc->Text()), text);
}

void TRtfBackendTest::addsFontAndColorEntries()
{
    // Without tables, with tables, with a colour table whose last entry
    // lacks its ';', and with a font table word outside any group.
    const QList<QByteArray> sources = {
        "{\\rtf1\\ansi {{A}} x\\par}",
        "{\\rtf1{\\fonttbl\\f0\\fswiss Helvetica;}{\\colortbl;\\red255\\green0\\blue0;}\\f0 {{A}} x\\par}",
        "{\\rtf1{\\fonttbl{\\f3 Courier;}}{\\colortbl;\\red1\\green2\\blue3}\\f3 {{A}} x\\par}",
        "{\\rtf1\\fonttbl\\f0 Arial; {{A}} x\\par}"};
    for (QByteArray source : sources) {
        // The tag's braces are escaped so that {{A}} parses as text, not as groups.
        source.replace("{{A}}", "\\{\\{A\\}\\}");
        auto doc = parse(source);
        TFormatChange change = fullChange();
        // The ';' and the non-ASCII letter in the name must survive a font table entry, where ';'
        // otherwise ends the name.
        change.Name = QString::fromUtf8("Nová; Font");
        doc->Apply({replaceFirst(*doc, QStringLiteral("{{A}}"), QStringLiteral("v"), change)});
        const TCharFormat f = formatOf(*doc, QStringLiteral("v"));
        QCOMPARE(f.Name, QString::fromUtf8("Nová; Font"));
        QCOMPARE(f.Color, quint32(0x123456));
        QCOMPARE(f.HighlightColorIndex, 4);
        // The text after the edit keeps its earlier font and automatic colour, so the new format
        // covers only the replaced run.
        const TCharFormat after = formatOf(*doc, QStringLiteral(" x"));
        QVERIFY(after.Name != f.Name);
        QCOMPARE(after.Color, WordConst::wdColorAutomatic);

        // A second batch reuses the entries the first one added.
        const qsizetype size = doc->bytes().size();
        doc->Apply({replaceFirst(*doc, QStringLiteral("x"), QStringLiteral("w"), change)});
        QCOMPARE(formatOf(*doc, QStringLiteral("w")).Name, QString::fromUtf8("Nová; Font"));
        // The second batch may add formatting words for its run but must stay under this small
        // bound on growth.
        QVERIFY(doc->bytes().size() < size + 60);
    }
}

void TRtfBackendTest::untouchedGroupsKeptByteForByte()
{
    for (const QString &name : {QStringLiteral("rtf-libreoffice.rtf"), QStringLiteral("rtf-wordlike.rtf")}) {
        const QByteArray original = fixture(name);
        auto doc = parse(original);
        TFormatChange change = fullChange();
        change.Name = QStringLiteral("Brand New");
        std::vector<TEdit> edits;
        // The two fixtures hold different tags, so only the tags present are edited; replaceFirst
        // would abort on a missing one.
        for (const QString &tag : {QStringLiteral("{{City}}"), QStringLiteral("{{B2}}"),
                                   QStringLiteral("{{Link}}"), QStringLiteral("{{Inner1}}")})
            if (doc->Text().contains(tag))
                edits.push_back(replaceFirst(*doc, tag, QStringLiteral("value"), change));
        doc->Apply(edits);
        const QByteArray built = doc->bytes();
        QVERIFY(built.contains("Brand New"));
        int kept = 0;
        // Any top-level group of the original that holds none of the edited tags and is neither
        // the font table nor the colour table must appear unchanged in the output.
        for (const QByteArray &group : topLevelGroups(original)) {
            const bool edited = group.contains("{\\{City") || group.contains("{\\{Link")
                || group.contains("{\\{B2") || group.contains("{\\{Inner1")
                || group.contains("\\fonttbl") || group.contains("\\colortbl");
            if (edited)
                continue;
            QVERIFY2(built.contains(group), group.left(80).constData());
            ++kept;
        }
        // Requiring at least four kept groups stops the loop from passing with nothing to compare.
        QVERIFY(kept >= 4);
        // The font and colour tables only grew at their ends.
        for (const QByteArray &group : topLevelGroups(original))
            if (group.startsWith("{\\fonttbl") || group.startsWith("{\\colortbl"))
                QVERIFY(built.contains(group.chopped(1)));
        // Nothing before the font table's end changed.
        const int fontTableEnd = int(original.indexOf("{\\colortbl"));
        // The compared prefix ends a few bytes before {\colortbl. It covers the header and the
        // existing font entries, so nothing up to the place where entries are added may differ.
        QCOMPARE(built.left(fontTableEnd - 3), original.left(fontTableEnd - 3));
    }
}

// A build of thousands of tags in one batch; the time is the bench's
// business, this checks every edit lands.
void TRtfBackendTest::manyEdits()
{
    // 5000 paragraphs each hold a bold {{Tn}} (n cycling through 50 names) and a plain {{U}}, so
    // the batch below has 10,000 tags.
    QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\n";
    for (int i = 0; i < 5000; ++i)
        rtf += "\\pard {\\b \\{\\{T" + QByteArray::number(i % 50) + "\\}\\}} and \\{\\{U\\}\\}\\par\n";
    rtf += '}';
    auto doc = parse(rtf);
    std::vector<TEdit> edits;
    const QString &text = doc->Text();
    // Each span runs from a "{{" to just past the next "}}". All offsets are taken from the
    // unedited text, and the value v<offset> differs for every tag.
    for (qsizetype at = text.indexOf(QStringLiteral("{{")); at >= 0; at = text.indexOf(QStringLiteral("{{"), at + 1)) {
        const qsizetype end = text.indexOf(QStringLiteral("}}"), at) + 2;
        TFormatChange italic;
        italic.Italic = true;
        edits.push_back(TEdit{int(at), int(end), italic, QStringLiteral("v%1").arg(at)});
    }
    QCOMPARE(edits.size(), size_t(10000));
    doc->Apply(edits);
    QVERIFY(!doc->Text().contains(QStringLiteral("{{")));
    // Each paragraph's " and {{U}}" becomes " and v<offset>", so exactly 5000 matches show that no
    // edit was lost or doubled.
    QCOMPARE(doc->Text().count(QStringLiteral(" and v")), qsizetype(5000));
    // v0 replaced the tag at offset 0, the first bold {{T0}}, so it keeps the bold and gains the
    // italic from its edit.
    QCOMPARE(formatOf(*doc, QStringLiteral("v0")).Bold, 1);
    QCOMPARE(formatOf(*doc, QStringLiteral("v0")).Italic, 1);
}

// What is saved, in either format name, is the document's bytes as they are.
void TRtfBackendTest::savedFileHoldsTheDocumentsBytes()
{
    QTemporaryDir dir;
    auto doc = parse(fixture(QStringLiteral("rtf-pandoc.rtf")));
    doc->Apply({replaceFirst(*doc, QStringLiteral("{{Name}}"), QStringLiteral("Saved"))});
    // Both formats write to the same path, and each file is reopened before the next save
    // overwrites it.
    for (TSaveFormat format : {TSaveFormat::Native, TSaveFormat::Rtf}) {
        const QString path = dir.filePath(QStringLiteral("out.rtf"));
        doc->SaveAs(path, format);
        auto again = TRtfBackend::open(path);
        QCOMPARE(again->bytes(), doc->bytes());
        QCOMPARE(again->Text(), doc->Text());
    }
}

void TRtfBackendTest::openFromFile()
{
    QTemporaryDir dir;
    try {
        // A missing file throws ErrFileNotFound with the file name in the message.
        OpenRtfBackend(dir.filePath(QStringLiteral("absent.rtf")));
        QFAIL("opened a missing file");
    } catch (const EWordError &e) {
        QCOMPARE(e.code(), WordConst::ErrFileNotFound);
        QVERIFY(e.message().contains(QStringLiteral("absent.rtf")));
    }
    const QString path = dir.filePath(QStringLiteral("empty.rtf"));
    // WriteOnly creates a zero-byte file; the temporary QFile closes it at the end of the
    // statement.
    QFile(path).open(QIODevice::WriteOnly);
    try {
        OpenRtfBackend(path);
        QFAIL("opened an empty file");
    } catch (const EWordError &e) {
        QCOMPARE(e.message(), path + QStringLiteral(": the file is empty"));
    }
    // The check goes by the leading bytes: "{\rtf" is accepted and a zip signature is not.
    QVERIFY(LooksLikeRtf("{\\rtf1\\ansi"));
    QVERIFY(!LooksLikeRtf("PK\x03\x04"));
    auto doc = OpenRtfBackend(QfTest::fixturePath(QStringLiteral("rtf-libreoffice.rtf")));
    // FileName() returns the path exactly as it was passed to OpenRtfBackend.
    QCOMPARE(doc->FileName(), QfTest::fixturePath(QStringLiteral("rtf-libreoffice.rtf")));
}

void TRtfBackendTest::libreOfficeReadsBuiltDocument_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("LibreOffice") << "rtf-libreoffice.rtf";
    QTest::newRow("pandoc") << "rtf-pandoc.rtf";
    QTest::newRow("word-like") << "rtf-wordlike.rtf";
}

// Every tag filled, with line breaks and characters RTF must escape, and
// LibreOffice reads the result with the values in place.
void TRtfBackendTest::libreOfficeReadsBuiltDocument()
{
    // findExecutable searches PATH, so the test runs only where soffice can be found there.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("soffice is not installed");
    QFETCH(QString, file);
    auto doc = parse(fixture(file));
    std::vector<TEdit> edits;
    const QString &text = doc->Text();
    int n = 0;
    // A span runs from a "{{" to its "}}" plus two. The loop sets at to the "}}", and the step
    // then adds 2, so the next search starts just past the closing braces.
    for (qsizetype at = text.indexOf(QStringLiteral("{{")); at >= 0;
         at = text.indexOf(QStringLiteral("{{"), at + 2)) {
        const qsizetype end = text.indexOf(QStringLiteral("}}"), at);
        if (end < 0)
            break;
        // Tag 1 gets a CR LF line break. The others get braces, a backslash and ž, which the
        // writer must escape or encode, and every odd tag also gets fullChange()'s formatting.
        const QString value = n == 1 ? QStringLiteral("first\r\nsecond") : QString::fromUtf8("V%1 {ž}\\").arg(n);
        edits.push_back(TEdit{int(at), int(end + 2), n % 2 ? fullChange() : TFormatChange(), value});
        ++n;
        at = end;
    }
    QVERIFY(n >= 4);
    doc->Apply(edits);

    QTemporaryDir dir;
    const QString built = dir.filePath(QStringLiteral("built.rtf"));
    doc->SaveAs(built, TSaveFormat::Native);
    QProcess office;
    office.setProgram(soffice);
    // A profile under the temporary directory keeps this conversion apart from any user profile.
    // --convert-to writes built.txt as UTF-8 into the same directory.
    office.setArguments({QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                         QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                         QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), dir.path(), built});
    office.start();
    QVERIFY(office.waitForFinished(180000));
    QFile txt(dir.filePath(QStringLiteral("built.txt")));
    // If built.txt was not produced, soffice's stderr becomes the failure message.
    QVERIFY2(txt.open(QIODevice::ReadOnly), qPrintable(QString::fromUtf8(office.readAllStandardError())));
    const QString converted = QString::fromUtf8(txt.readAll());
    QVERIFY2(!converted.contains(QStringLiteral("{{")), qPrintable(converted));
    QVERIFY2(converted.contains(QString::fromUtf8("V0 {ž}\\")), qPrintable(converted));
    // The converter may write the break as LF or CR LF, so either one passes.
    QVERIFY(converted.contains(QStringLiteral("first\nsecond")) || converted.contains(QStringLiteral("first\r\nsecond")));
    // V0 and V<n-1> check the first and last filled values; n is at least 4, so neither one is the
    // line-break value.
    QVERIFY(converted.contains(QString::fromUtf8("V%1 {ž}\\").arg(n - 1)));
}

// Edits in other stories are spliced into their own destinations; the
// comment and the older readers' copy of the box are left as they were.
void TRtfBackendTest::otherStoriesStayInTheirDestinations()
{
    // TStories::All makes Text() include the header, comment and text-box stories, so their tags
    // can be found and edited here.
    auto doc = TRtfBackend::fromBytes(storiesDocument(), QStringLiteral("test.rtf"), TStories::All);
    std::vector<TEdit> edits;
    const QString text = doc->Text();
    // One tag from each of the four stories is replaced with an italic value.
    for (const auto &[tag, value] : {std::pair{"{{Main}}", "Ann"}, std::pair{"{{Head}}", "Heading"},
                                     std::pair{"{{Note}}", "Noted"}, std::pair{"{{Box}}", "Boxed"}}) {
        const int at = int(text.indexOf(QLatin1String(tag)));
        TEdit edit{at, at + int(QLatin1String(tag).size()), {}, QString::fromLatin1(value)};
        edit.Format.Italic = true;
        edits.push_back(edit);
    }
    doc->Apply(edits);
    // parse() here reads only the main story, so only the {{Main}} edit shows, followed by two
    // paragraph marks.
    QCOMPARE(parse(doc->bytes())->Text(), QStringLiteral("Main Ann end\r\r"));
    QVERIFY(doc->bytes().contains("{\\header "));
    QVERIFY(doc->bytes().contains("\\{\\{Asked\\}\\}"));
    QVERIFY(doc->bytes().contains("{\\dptxbxtext \\pard \\{\\{Box\\}\\}"));
    // The flow for the preview holds every story; the one for conversions the main text.
    QCOMPARE(parse(WriteRtf(doc->ExportFlow()))->Text(), doc->Text());
    QCOMPARE(parse(WriteRtf(doc->ExportMainFlow()))->Text(), QStringLiteral("Main Ann end\r\r"));
}

QF_TEST(TRtfBackendTest)
#include "trtfbackendtest.moc"
