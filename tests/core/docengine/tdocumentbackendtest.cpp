/*
 * Holds the docx and RTF back ends to the same IDocumentBackend behaviour with data-driven QtTest
 * cases. Each row's bytes are written to a fresh file in a shared temporary directory and opened
 * with OpenDocumentBackend. Edits are described by the text they cover, as TTagEdit, and turned
 * into positions against the text before the batch with editOf and editsOf. afterEdits computes
 * the text a batch should leave. Most cases apply a batch, read Text and Format back, then save
 * natively and reopen, so the saved copy must agree with the live document.
 */
#include "core/docengine/idocumentbackend.h"
#include "core/docengine/tflowdocument.h"
#include "docxfixture.h"
#include "qftest.h"
#include "rtftestutil.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// What IDocumentBackend promises, held to by each back end: every row names
// the back end ("docx", "rtf") and carries a document in its format, opened
// from a file of that extension as callers open it.

namespace {

// An edit by what it covers: the nth (from 0) occurrence of Needle in the
// text before the batch.
struct TTagEdit {
    // Needle is searched for in the text before the batch; the edit spans exactly the needle's
    // characters.
    QString Needle;
    // nullopt leaves the text alone and applies only Format. An empty string removes the needle,
    // as the {{C}} and {{City}} rows do.
    std::optional<QString> Value;
    TFormatChange Format;
    int Nth = 0;
};

// What the first occurrence of Needle reads after the edits; -1 is not checked.
struct TLook {
    QString Needle;
    // Each property is compared as an int with what Format reports over the first occurrence of
    // the needle.
    int Bold = -1;
    int Italic = -1;
    int Underline = -1;
};

} // namespace

// These declarations let QTest columns and QFETCH carry lists of the two structs.
Q_DECLARE_METATYPE(QList<TTagEdit>)
Q_DECLARE_METATYPE(QList<TLook>)

namespace {

using DocxFixture::para;
using DocxFixture::run;

// Each of these helpers returns a change that sets one property and leaves the others at their
// defaults.
TFormatChange bold()
{
    TFormatChange f;
    f.Bold = true;
    return f;
}

TFormatChange underline()
{
    TFormatChange f;
    f.Underline = 1;
    return f;
}

TFormatChange italic()
{
    TFormatChange f;
    f.Italic = true;
    return f;
}

TFormatChange red()
{
    TFormatChange f;
    f.Color = 0x0000FF;
    return f;
}

// Finds the Nth occurrence by searching Nth + 1 times, each search starting one past the previous
// hit. In "{{A}} and {{B}} and {{A}}", Nth 1 finds 0 and then 20, giving the edit 20..25. A needle
// that is not found stops the whole test program through qFatal.
TEdit editOf(const QString &text, const TTagEdit &tagged)
{
    qsizetype at = -1;
    for (int i = 0; i <= tagged.Nth; ++i)
        at = text.indexOf(tagged.Needle, at + 1);
    if (at < 0)
        qFatal("%s not in the text", qPrintable(tagged.Needle));
    return TEdit{int(at), int(at + tagged.Needle.size()), tagged.Format, tagged.Value};
}

std::vector<TEdit> editsOf(const QString &text, const QList<TTagEdit> &tagged)
{
    // Every edit takes its positions from the same unedited text, which is what a batch given to
    // Apply uses.
    std::vector<TEdit> edits;
    for (const TTagEdit &t : tagged)
        edits.push_back(editOf(text, t));
    return edits;
}

// The text a batch should leave: each value in its span, CR LF, LF and CR
// each one paragraph mark.
QString afterEdits(QString text, std::vector<TEdit> edits)
{
    // Replacing from the highest Start down keeps every lower edit's span valid, because a
    // replacement only shifts the text after it. In "{{A}} and {{B}}", 10..15 is replaced first,
    // so 0..5 still covers {{A}}.
    std::sort(edits.begin(), edits.end(), [](const TEdit &a, const TEdit &b) { return a.Start > b.Start; });
    for (const TEdit &e : edits) {
        // Format-only edits leave the expected text unchanged.
        if (!e.Text)
            continue;
        QString value = *e.Text;
        // CR LF is folded before lone LF is handled. Otherwise "a\r\nb" would become "a\r\rb", two
        // paragraph marks where one is expected.
        value.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
        text.replace(e.Start, e.End - e.Start, value);
    }
    return text;
}

// Counts only top-level blocks of the exported flow, so paragraphs inside table cells never add to
// the count.
int centredParagraphs(IDocumentBackend &doc)
{
    int centred = 0;
    for (const TFlowParagraph &p : doc.ExportFlow().Blocks)
        centred += p.Alignment == TFlowAlignment::Center ? 1 : 0;
    return centred;
}

// Any format other than Rtf, Native included, maps to the docx extension.
QString extensionOf(TSaveFormat format)
{
    return format == TSaveFormat::Rtf ? QStringLiteral("rtf") : QStringLiteral("docx");
}

// The back end's own format by name, and the one it cannot write.
TSaveFormat ownFormat(const QString &backend)
{
    return backend == QLatin1String("rtf") ? TSaveFormat::Rtf : TSaveFormat::Docx;
}

// The opposite of ownFormat: Docx for the rtf back end and Rtf for any other.
TSaveFormat foreignFormat(const QString &backend)
{
    return backend == QLatin1String("rtf") ? TSaveFormat::Docx : TSaveFormat::Rtf;
}

} // namespace

// Every file a case writes goes into FDir, which exists for the life of the test object.
class TDocumentBackendTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;
    // Pre-incremented for each file written, so names such as t1.docx and saved2.rtf never repeat
    // across rows or cases.
    int FCount = 0;

    // The back end name is used as the extension, so the bytes are opened as a caller opening a
    // file of that type would open them.
    QString write(const QString &backend, const QByteArray &bytes)
    {
        const QString path = FDir.filePath(QStringLiteral("t%1.%2").arg(++FCount).arg(backend));
        QfTest::writeFile(path, bytes);
        return path;
    }
    // Opens with the default stories, as a caller passing only a path does.
    std::unique_ptr<IDocumentBackend> open(const QString &backend, const QByteArray &bytes)
    {
        return OpenDocumentBackend(write(backend, bytes));
    }
    // The document as its back end writes it, read back.
    std::unique_ptr<IDocumentBackend> saveAndReopen(IDocumentBackend &doc, TStories stories = TStories::Main)
    {
        // Saves natively under the document's own extension, then opens the result with only the
        // stories asked for, Main by default.
        const QString out = FDir.filePath(QStringLiteral("saved%1.%2").arg(++FCount).arg(doc.NativeExtension()));
        doc.SaveAs(out, TSaveFormat::Native);
        return OpenDocumentBackend(out, stories);
    }
    QByteArray savedBytes(IDocumentBackend &doc)
    {
        // Returns the exact bytes a native save produces, so a case can compare whole saved
        // outputs before and after a call.
        const QString out = FDir.filePath(QStringLiteral("saved%1.%2").arg(++FCount).arg(doc.NativeExtension()));
        doc.SaveAs(out, TSaveFormat::Native);
        return QfTest::readAll(out);
    }

private slots:
    // If the temporary directory could not be made, initTestCase fails and QtTest runs none of the
    // cases.
    void initTestCase() { QVERIFY(FDir.isValid()); }
    void replacedValueReadsBack_data();
    void replacedValueReadsBack();
    void lineBreaksInValues_data();
    void lineBreaksInValues();
    void formatOnlyEdit_data();
    void formatOnlyEdit();
    void appliesBatchInAnyOrder_data();
    void appliesBatchInAnyOrder();
    void rejectsBadEdits_data();
    void rejectsBadEdits();
    void cloneIsIndependent_data();
    void cloneIsIndependent();
    void savesOwnFormatsOnly_data();
    void savesOwnFormatsOnly();
    void readsAndFillsOtherStories_data();
    void readsAndFillsOtherStories();
};

void TDocumentBackendTest::replacedValueReadsBack_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("tag");

    using RtfTest::fixture;
    // The second argument of run is run-property XML, where <w:b/> makes the run bold and <w:i/>
    // makes it italic.
    QTest::newRow("docx bold run") << "docx" << DocxFixture::docx(para(run("Dear ") + run("{{Name}}", "<w:b/>")
                                                                     + run(", welcome")))
                                   << "{{Name}}";
    // {{Name}} starts in a plain run and ends in an italic one, so the replacement crosses a run
    // boundary.
    QTest::newRow("docx split over runs")
        << "docx" << DocxFixture::docx(para(run("Dear {{Na") + run("me}}, welcome", "<w:i/>"))) << "{{Name}}";
    QTest::newRow("docx table cell")
        << "docx"
        << DocxFixture::docx("<w:tbl><w:tr><w:tc>" + para(run("{{A1}}") + run("!")) + "</w:tc></w:tr></w:tbl>"
                             + para({}))
        << "{{A1}}";
    QTest::newRow("rtf LO bold") << "rtf" << fixture("rtf-libreoffice.rtf") << "{{Name}}";
    // The needle runs past the tag into the next word, so the edit covers text beyond the tag as
    // well.
    QTest::newRow("rtf LO split over groups") << "rtf" << fixture("rtf-libreoffice.rtf") << "{{Customer}} and";
    QTest::newRow("rtf LO unicode escapes") << "rtf" << fixture("rtf-libreoffice.rtf")
                                            << QString::fromUtf8("{{Město}}");
    QTest::newRow("rtf LO table cell") << "rtf" << fixture("rtf-libreoffice.rtf") << "{{B2}}";
    QTest::newRow("rtf pandoc nested groups") << "rtf" << fixture("rtf-pandoc.rtf") << "{{Both}}";
    QTest::newRow("rtf pandoc table cell") << "rtf" << fixture("rtf-pandoc.rtf") << "{{A1}}";
    QTest::newRow("rtf word-like field result") << "rtf" << fixture("rtf-wordlike.rtf") << "{{Result}}";
    QTest::newRow("rtf word-like nested cell") << "rtf" << fixture("rtf-wordlike.rtf") << "{{Inner2}}";
    QTest::newRow("rtf word-like last paragraph") << "rtf" << fixture("rtf-wordlike.rtf") << "{{Tail}}";
}

// The eight properties and the text of a replaced tag read back as set, and
// the text around it stays as it was.
void TDocumentBackendTest::replacedValueReadsBack()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, document);
    QFETCH(QString, tag);
    auto doc = open(backend, document);
    const QString before = doc->Text();
    // Characters that RTF and XML each have to escape.
    const QString value = QString::fromUtf8("Jan Nováček {x} \\ <&> \"q\" \u4E2D");
    // fullChange supplies the values checked below, and the edit is applied as a batch of one.
    const TEdit edit = editOf(before, {tag, value, RtfTest::fullChange()});
    doc->Apply({edit});

    // Only the edit's span may change, so any change to text outside it fails this compare.
    const QString expected = QString(before).replace(edit.Start, edit.End - edit.Start, value);
    QCOMPARE(doc->Text(), expected);
    // end is where the value stops in the new text: Start plus the value's length, not the tag's.
    const int end = edit.Start + int(value.size());
    auto reopened = saveAndReopen(*doc);
    QCOMPARE(reopened->Text(), expected);
    // The live document and its reopened copy are checked alike, so saving must keep both the text
    // and the formatting.
    for (IDocumentBackend *d : {doc.get(), reopened.get()}) {
        const TCharFormat f = d->Format(edit.Start, end);
        QCOMPARE(f.Name, QStringLiteral("Arial"));
        // Neither mixed flag may be set: the whole value carries one font and one size.
        QVERIFY(!f.NameMixed && !f.SizeMixed);
        QCOMPARE(f.Size, 15.5);
        // Bold reads 0, while italic and underline read 1. The change can therefore turn off the
        // bold of a bold tag as well as turn properties on.
        QCOMPARE(f.Bold, 0);
        QCOMPARE(f.Italic, 1);
        QCOMPARE(f.StrikeThrough, 0);
        QCOMPARE(f.Underline, 1);
        QCOMPARE(f.Color, quint32(0x123456));
        QCOMPARE(f.HighlightColorIndex, 4);
        // The character after the value keeps its own look.
        const TCharFormat next = d->Format(end, end + 1);
        // Either the name or the size must differ, which shows the value's format did not spread
        // to the next character.
        QVERIFY(next.Name != QStringLiteral("Arial") || next.Size != 15.5);
    }
}

void TDocumentBackendTest::lineBreaksInValues_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QList<TTagEdit>>("edits");
    QTest::addColumn<int>("centred");     // centred paragraphs after the edits
    QTest::addColumn<QString>("boldPart"); // part of a value that keeps its bold tag's look

    // Centring the tag's paragraph lets the test count the paragraphs a value creates. Each new
    // paragraph copies the centring, so a value with three breaks turns one centred paragraph into
    // 4.
    const QByteArray centre = "<w:jc w:val=\"center\"/>";
    QTest::newRow("docx CR LF, LF and CR start paragraphs")
        << "docx" << DocxFixture::docx(para(run("[{{A}}]", "<w:b/>"), centre))
        << QList<TTagEdit>{{"{{A}}", QStringLiteral("one\r\ntwo\nthree\rfour"), {}}} << 4
        << "one\rtwo\rthree\rfour";
    // VT and TAB create no paragraphs, and this paragraph is not centred, so the count is 0 and no
    // bold part is checked.
    QTest::newRow("docx line break and tab")
        << "docx" << DocxFixture::docx(para(run("[{{A}}]"))) << QList<TTagEdit>{{"{{A}}", QStringLiteral("a\vb\tc"), {}}}
        << 0 << "";
    // The new paragraph stays inside the cell, before the mark that ends it, and this document has
    // no centred paragraphs.
    QTest::newRow("docx new paragraph inside a table cell")
        << "docx" << DocxFixture::docx("<w:tbl><w:tr><w:tc>" + para(run("{{A}}")) + "</w:tc></w:tr></w:tbl>" + para({}))
        << QList<TTagEdit>{{"{{A}}", QStringLiteral("p\nq"), {}}} << 0 << "";
    // {{Name}}'s value splits the fixture's centred paragraph three times, giving 4. The split in
    // {{B2}} is inside a table, so it adds no top-level block. c stands alone between breaks in
    // the bold tag's value and must stay bold. The literal is split after \x0B because e is a hex
    // digit and would otherwise join the escape.
    QTest::newRow("rtf breaks, tab and a new paragraph inside a table cell")
        << "rtf" << RtfTest::fixture(QStringLiteral("rtf-libreoffice.rtf"))
        << QList<TTagEdit>{{"{{Name}}", QStringLiteral("a\r\nb\nc\rd\x0B" "e\tf"), {}},
                           {"{{B2}}", QStringLiteral("x\r\ny"), {}}}
        << 4 << "c";
}

// CR LF, LF and CR each start a paragraph with the tag paragraph's
// properties; VT and TAB stay a line break and a tab; the value keeps the
// tag's look; a saved copy reads the same.
void TDocumentBackendTest::lineBreaksInValues()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, document);
    QFETCH(QList<TTagEdit>, edits);
    QFETCH(int, centred);
    QFETCH(QString, boldPart);
    auto doc = open(backend, document);
    // The batch and the expected text are both derived from the text before Apply changes it.
    const std::vector<TEdit> batch = editsOf(doc->Text(), edits);
    const QString expected = afterEdits(doc->Text(), batch);
    doc->Apply(batch);
    auto reopened = saveAndReopen(*doc);
    for (IDocumentBackend *d : {doc.get(), reopened.get()}) {
        // visible is applied to both sides, so paragraph, break and cell marks compare in the same
        // form.
        QCOMPARE(RtfTest::visible(d->Text()), RtfTest::visible(expected));
        QCOMPARE(centredParagraphs(*d), centred);
        // An empty boldPart skips the bold check.
        if (!boldPart.isEmpty())
            QCOMPARE(RtfTest::formatOf(*d, boldPart).Bold, 1);
    }
}

void TDocumentBackendTest::formatOnlyEdit_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("span");
    QTest::addColumn<int>("nth");
    // Only the middle run of the tag is bold, so a correct change must make the whole span bold
    // and nothing next to it.
    QTest::newRow("docx tag over three runs")
        << "docx" << DocxFixture::docx(para(run("Split {{Cus") + run("tom", "<w:b/>") + run("er}} and more")))
        << "{{Customer}}" << 0;
    // The second one, "Split {{Customer}} and"; the first is a heading's.
    QTest::newRow("rtf tag over three groups")
        << "rtf" << RtfTest::fixture(QStringLiteral("rtf-libreoffice.rtf")) << "{{Customer}}" << 1;
}

// A format change alone reaches exactly its span, whatever runs or groups it crosses.
void TDocumentBackendTest::formatOnlyEdit()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, document);
    QFETCH(QString, span);
    QFETCH(int, nth);
    auto doc = open(backend, document);
    const QString before = doc->Text();
    TFormatChange change;
    change.Bold = true;
    change.Color = 0x0000FF;
    // With nullopt as the value the edit only formats, so the text must come out unchanged.
    const TEdit edit = editOf(before, {span, std::nullopt, change, nth});
    doc->Apply({edit});
    QCOMPARE(doc->Text(), before);
    const TCharFormat f = doc->Format(edit.Start, edit.End);
    QCOMPARE(f.Bold, 1);
    QCOMPARE(f.Color, quint32(0x0000FF));
    // The characters just before and just after the span must still be neither bold nor, after the
    // span, coloured. This shows the change reached only its span.
    QCOMPARE(doc->Format(edit.Start - 1, edit.Start).Bold, 0);
    QCOMPARE(doc->Format(edit.End, edit.End + 1).Bold, 0);
    QCOMPARE(doc->Format(edit.End, edit.End + 1).Color, WordConst::wdColorAutomatic);
}

void TDocumentBackendTest::appliesBatchInAnyOrder_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QList<TTagEdit>>("edits");
    QTest::addColumn<QList<TLook>>("looks");
    // The edits are not listed in text order: the second {{A}}, at 20, comes before {{B}}, at 10.
    // The looks check each edit kept to its own span. first is bold from its change, the following
    // " and " is not, {{B}} is underlined in place, and third is italic from the run it replaced
    // but not underlined.
    QTest::newRow("docx")
        << "docx" << DocxFixture::docx(para(run("{{A}} and {{B}}") + run(" and {{A}}", "<w:i/>")) + para(run("{{C}}")))
        << QList<TTagEdit>{{"{{A}}", QStringLiteral("first"), bold()},
                           {"{{A}}", QStringLiteral("third\nline"), {}, 1},
                           {"{{B}}", std::nullopt, underline()},
                           {"{{C}}", QString(), {}}}
        << QList<TLook>{{"first", 1}, {" and ", 0}, {"{{B}}", -1, -1, 1}, {"third", -1, 1, 0}};
    // Unformatted replacements keep the tag's look: {{Name}} was bold.
    QTest::newRow("rtf")
        << "rtf" << RtfTest::fixture(QStringLiteral("rtf-libreoffice.rtf"))
        << QList<TTagEdit>{{"{{A1}}", QStringLiteral("one"), {}},
                           {"{{Name}}", QStringLiteral("a much longer name"), {}},
                           {"{{City}}", QString(), {}},
                           {"{{B2}}", QStringLiteral("2"), {}}}
        << QList<TLook>{{"a much longer name", 1}};
}

// Every edit's positions are those before the batch, whatever their order.
void TDocumentBackendTest::appliesBatchInAnyOrder()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, document);
    QFETCH(QList<TTagEdit>, edits);
    QFETCH(QList<TLook>, looks);
    auto doc = open(backend, document);
    const std::vector<TEdit> batch = editsOf(doc->Text(), edits);
    const QString expected = afterEdits(doc->Text(), batch);
    doc->Apply(batch);
    // Values longer and shorter than their tags shift later text. Any edit applied at shifted
    // positions would therefore break this compare.
    QCOMPARE(RtfTest::visible(doc->Text()), RtfTest::visible(expected));
    for (const TLook &look : looks) {
        const TCharFormat f = RtfTest::formatOf(*doc, look.Needle);
        // A wanted value of -1 skips that property.
        for (const auto &[wanted, got] : {std::pair{look.Bold, f.Bold}, std::pair{look.Italic, f.Italic},
                                          std::pair{look.Underline, f.Underline}})
            if (wanted >= 0)
                QCOMPARE(got, wanted);
    }
}

void TDocumentBackendTest::rejectsBadEdits_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("kind");
    const QList<std::pair<QString, QByteArray>> documents = {
        {QStringLiteral("docx"), DocxFixture::docx(para(run("{{A}} {{B}}")))},
        {QStringLiteral("rtf"), RtfTest::fixture(QStringLiteral("rtf-pandoc.rtf"))}};
    // Every kind runs on both back ends. The row name joins the back end and the kind, and the
    // kind string selects the batch inside the case.
    for (const auto &[backend, bytes] : documents)
        for (const char *kind : {"overlapping", "reversed", "negative start", "one past the end",
                                 "a good edit and one far past the end", "an insertion where a removal starts",
                                 "a removal and an insertion where it starts"})
            QTest::addRow("%s %s", qPrintable(backend), kind) << backend << bytes << QString::fromLatin1(kind);
}

// A batch with a bad edit changes nothing and names the file.
void TDocumentBackendTest::rejectsBadEdits()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, document);
    QFETCH(QString, kind);
    auto doc = open(backend, document);
    const QString before = doc->Text();
    // The saved bytes are the baseline for showing that a refused batch changed nothing, even
    // where Text would not show it.
    const QByteArray bytesBefore = savedBytes(*doc);
    const int length = int(before.size());
    // With length the text's size: 0..5 and 4..8 overlap at 4, 5..3 ends before it starts, and
    // length-1..length+1 ends one past the text. The batch with a valid 0..5 must not be applied
    // halfway.
    const QHash<QString, std::vector<TEdit>> batches = {
        {QStringLiteral("overlapping"), {TEdit{0, 5, {}, QStringLiteral("x")}, TEdit{4, 8, {}, QStringLiteral("y")}}},
        {QStringLiteral("reversed"), {TEdit{5, 3, {}, QStringLiteral("x")}}},
        {QStringLiteral("negative start"), {TEdit{-1, 2, {}, QStringLiteral("x")}}},
        {QStringLiteral("one past the end"), {TEdit{length - 1, length + 1, {}, QStringLiteral("x")}}},
        {QStringLiteral("a good edit and one far past the end"),
         {TEdit{0, 5, {}, QStringLiteral("x")}, TEdit{6, length + 90, {}, QString()}}},
        // Which side of the removal the insertion goes is not defined: refused in either order.
        {QStringLiteral("an insertion where a removal starts"),
         {TEdit{2, 2, {}, QStringLiteral("x")}, TEdit{2, 5, {}, QString()}}},
        {QStringLiteral("a removal and an insertion where it starts"),
         {TEdit{2, 5, {}, QString()}, TEdit{2, 2, {}, QStringLiteral("x")}}}};
    try {
        doc->Apply(batches.value(kind));
        QFAIL("bad edit accepted");
    } catch (const EWordError &e) {
        // The error must carry the out-of-range code, and its message must start with the
        // document's file name and a colon.
        QCOMPARE(e.code(), WordConst::ErrOutOfRange);
        QVERIFY2(e.message().startsWith(doc->FileName() + QStringLiteral(": ")), qPrintable(e.message()));
    }
    // After the throw, both the text and a fresh native save must equal what they were before.
    QCOMPARE(doc->Text(), before);
    QCOMPARE(savedBytes(*doc), bytesBefore);
}

void TDocumentBackendTest::cloneIsIndependent_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("tag");
    QTest::newRow("docx") << "docx" << DocxFixture::docx(para(run("{{A}}"))) << "{{A}}";
    QTest::newRow("rtf") << "rtf" << RtfTest::fixture(QStringLiteral("rtf-wordlike.rtf")) << "{{Hi}}";
}

void TDocumentBackendTest::cloneIsIndependent()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, document);
    QFETCH(QString, tag);
    auto doc = open(backend, document);
    const QString before = doc->Text();
    // The copy is edited first, then the original, each at positions from the same unedited text.
    // A change reaching the other document in either direction therefore shows.
    auto copy = doc->Clone();
    copy->Apply({editOf(before, {tag, QStringLiteral("copy"), {}})});
    QCOMPARE(doc->Text(), before);
    doc->Apply({editOf(before, {tag, QStringLiteral("original"), {}})});
    // replace changes every occurrence, so these expectations equal the single edit only because
    // each row's tag appears once.
    QCOMPARE(copy->Text(), QString(before).replace(tag, QStringLiteral("copy")));
    QCOMPARE(doc->Text(), QString(before).replace(tag, QStringLiteral("original")));
    // The clone reports the original's file name and the row's back end as its extension.
    QCOMPARE(copy->FileName(), doc->FileName());
    QCOMPARE(copy->NativeExtension(), backend);
    QCOMPARE(doc->NativeExtension(), backend);
    // A native save of the clone reopens with the clone's edited text.
    QCOMPARE(saveAndReopen(*copy)->Text(), copy->Text());
}

void TDocumentBackendTest::savesOwnFormatsOnly_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("tag");
    QTest::newRow("docx") << "docx" << DocxFixture::docx(para(run("{{A}}"))) << "{{A}}";
    QTest::newRow("rtf") << "rtf" << RtfTest::fixture(QStringLiteral("rtf-pandoc.rtf")) << "{{Name}}";
}

// Native and the back end's own format write what reads back; the other
// format and an unwritable place fail naming the file and leave nothing.
void TDocumentBackendTest::savesOwnFormatsOnly()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, document);
    QFETCH(QString, tag);
    QTemporaryDir dir;
    auto doc = open(backend, document);
    doc->Apply({editOf(doc->Text(), {tag, QStringLiteral("Saved"), {}})});
    // Native and the explicit own format are saved to the same path in turn. Each result must
    // reopen with the edited text, so the second save overwrites the first.
    const QString out = dir.filePath(QStringLiteral("out.") + backend);
    for (TSaveFormat format : {TSaveFormat::Native, ownFormat(backend)}) {
        doc->SaveAs(out, format);
        QCOMPARE(OpenDocumentBackend(out)->Text(), doc->Text());
    }

    // Saving in the other back end's format must throw ErrUnsupported with a message naming the
    // target path.
    const QString foreign = dir.filePath(QStringLiteral("out.") + extensionOf(foreignFormat(backend)));
    try {
        doc->SaveAs(foreign, foreignFormat(backend));
        QFAIL("saved in a format the back end does not write");
    } catch (const EWordError &e) {
        QCOMPARE(e.code(), WordConst::ErrUnsupported);
        QVERIFY2(e.message().contains(foreign), qPrintable(e.message()));
    }
    // A path under folders that do not exist must throw ErrWriteFailed naming the path.
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/out.") + backend);
    try {
        doc->SaveAs(nowhere, TSaveFormat::Native);
        QFAIL("saved into a missing folder");
    } catch (const EWordError &e) {
        QCOMPARE(e.code(), WordConst::ErrWriteFailed);
        QVERIFY2(e.message().contains(nowhere), qPrintable(e.message()));
    }
    // Only out.<backend> may remain in the directory, so neither failed save may leave a file
    // behind.
    QCOMPARE(QfTest::everything(dir.path()), QStringList{QStringLiteral("out.") + backend});
}

void TDocumentBackendTest::readsAndFillsOtherStories_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("stories");
    // Offsets count from the end of the main text. Each story in these rows, for example "Head
    // {{Head}}\r", is 14 characters, giving 0, 14, 28 and 42.
    QTest::addColumn<QList<int>>("starts"); // after the main text
    QTest::addColumn<QString>("headName");  // of the bold 9 pt header; "" is not checked
    QTest::addColumn<QString>("italic");    // a story's italic text
    QTest::addColumn<QString>("plain");     // a story's text that is not bold
    QTest::addColumn<QList<TTagEdit>>("fills");
    QTest::addColumn<QString>("filledMain");
    QTest::addColumn<QString>("filledStories");
    // Comments appear here but never in Text, in either row.
    QTest::addColumn<QStringList>("others"); // OtherStories(): each story's kind and text

    // Headers, footers, notes, then text boxes; the separator, the empty
    // footer and the fallback copy of the box give nothing.
    QTest::newRow("docx") << "docx" << DocxFixture::storiesPackage() << "Main {{Main}}\rx after\r"
                          << "Head {{Head}}\rFoot {{Foot}}\rNote {{Note}}\r{{Box}}\r" << QList<int>{0, 14, 28, 42}
                          << "" << "{{Box}}" << "Foot"
                          << QList<TTagEdit>{{"{{Main}}", QStringLiteral("Ann"), red()},
                                             {"{{Head}}", QStringLiteral("Heading value"), red()},
                                             {"{{Foot}}", QStringLiteral("Footer value"), red()},
                                             {"{{Note}}", QStringLiteral("Note value"), red()},
                                             {"{{Box}}", QStringLiteral("Box value"), red()}}
                          << "Main Ann\rx after\r"
                          << "Head Heading value\rFoot Footer value\rNote Note value\rBox value\r"
                          << QStringList{"header: Head {{Head}}\r", "footer: Foot {{Foot}}\r",
                                         "footnote: Note {{Note}}\r", "comment: {{Asked}}\r", "text box: {{Box}}\r"};
    // File order; the comment and the shape's result for older readers stay out.
    QTest::newRow("rtf") << "rtf" << RtfTest::storiesDocument() << "Main {{Main}} end\r\r"
                         << "Head {{Head}}\rNote {{Note}}\rBox {{Box}}\r" << QList<int>{0, 14, 28}
                         << "Courier New" << "{{Note}}" << "Note"
                         << QList<TTagEdit>{{"{{Main}}", QStringLiteral("Ann"), italic()},
                                            {"{{Head}}", QStringLiteral("Heading"), italic()},
                                            {"{{Note}}", QStringLiteral("Noted"), italic()},
                                            {"{{Box}}", QStringLiteral("Boxed"), italic()}}
                         << "Main Ann end\r\r" << "Head Heading\rNote Noted\rBox Boxed\r"
                         << QStringList{"header: Head {{Head}}\r", "footnote: Note {{Note}}\r",
                                        "comment: {{Asked}}\r", "text box: Box {{Box}}\r"};
}

// Headers, footers, notes and text boxes follow the main text only when
// asked for; edits there land in their own parts, and an edit may not run
// from one story into the next. Every other story, comments too, can be
// read whatever the document was opened with.
void TDocumentBackendTest::readsAndFillsOtherStories()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, document);
    QFETCH(QString, main);
    QFETCH(QString, stories);
    QFETCH(QList<int>, starts);
    QFETCH(QString, headName);
    QFETCH(QString, italic);
    QFETCH(QString, plain);
    QFETCH(QList<TTagEdit>, fills);
    QFETCH(QString, filledMain);
    QFETCH(QString, filledStories);
    QFETCH(QStringList, others);
    // One file is opened twice: once with the default stories and once with all of them.
    const QString path = write(backend, document);
    const auto mainOnly = OpenDocumentBackend(path);
    QCOMPARE(RtfTest::visible(mainOnly->Text()), RtfTest::visible(main));
    QVERIFY(mainOnly->StoryStarts().empty());
    QVERIFY(!mainOnly->HasAllStories());

    auto doc = OpenDocumentBackend(path, TStories::All);
    QVERIFY(doc->HasAllStories());
    // OtherStories must list the same stories whichever way the document was opened.
    for (IDocumentBackend *opened : {mainOnly.get(), doc.get()}) {
        QStringList read;
        for (const TOtherStory &story : opened->OtherStories())
            read << StoryKindName(story.Kind) + QStringLiteral(": ") + story.Text;
        QCOMPARE(read, others);
    }
    QCOMPARE(RtfTest::visible(doc->Text()), RtfTest::visible(main + stories));
    // The expected starts are the row's offsets shifted by the main text's length m. The docx main
    // text "Main {{Main}}\rx after\r" is 22 characters, so its footer starts at 36.
    const int m = int(main.size());
    std::vector<int> expectedStarts;
    for (int start : starts)
        expectedStarts.push_back(m + start);
    QCOMPARE(doc->StoryStarts(), expectedStarts);
    // Formatting comes from the story's own runs, with the document's styles.
    const TCharFormat head = RtfTest::formatOf(*doc, QStringLiteral("{{Head}}"));
    QCOMPARE(head.Bold, 1);
    QCOMPARE(head.Size, 9.0);
    if (!headName.isEmpty())
        QCOMPARE(head.Name, headName);
    QCOMPARE(RtfTest::formatOf(*doc, italic).Italic, 1);
    // The search starts at m, so a match in the main text is never the one checked.
    const int plainAt = int(doc->Text().indexOf(plain, m));
    QVERIFY(plainAt >= m);
    QCOMPARE(doc->Format(plainAt, plainAt + int(plain.size())).Bold, 0);

    const QString text = doc->Text();
    // Edits from the last main character into the first story character, one and then two
    // characters each side, must throw and leave the text unchanged.
    for (const TEdit &across : {TEdit{m - 1, m + 1, {}, QString()}, TEdit{m - 2, m + 2, {}, QString()}}) {
        QVERIFY_THROWS_EXCEPTION(EWordError, doc->Apply({across}));
        QCOMPARE(doc->Text(), text);
    }

    // All the fills, in the main text and in every story, go in one batch at positions in the full
    // text.
    doc->Apply(editsOf(text, fills));
    const QString filled = filledMain + filledStories;
    QCOMPARE(RtfTest::visible(doc->Text()), RtfTest::visible(filled));
    // The filled header value takes the edit's format over the header's look.
    const TTagEdit &headFill = fills.at(1);
    const TCharFormat headValue = RtfTest::formatOf(*doc, *headFill.Value);
    QCOMPARE(headValue.Bold, 1);
    if (!headName.isEmpty())
        QCOMPARE(headValue.Name, headName);
    // Italic and Color are checked only where the row's header change sets them: italic in the rtf
    // row, colour in the docx row.
    if (headFill.Format.Italic)
        QCOMPARE(headValue.Italic, 1);
    if (headFill.Format.Color)
        QCOMPARE(headValue.Color, *headFill.Format.Color);
    // A clone reads its edits the same way.
    QCOMPARE(doc->Clone()->Text(), doc->Text());
    // A main-only reopen shows just the filled main text. An all-stories reopen also shows the
    // filled stories, so the story edits were saved in their own parts.
    QCOMPARE(RtfTest::visible(saveAndReopen(*doc)->Text()), RtfTest::visible(filledMain));
    QCOMPARE(RtfTest::visible(saveAndReopen(*doc, TStories::All)->Text()), RtfTest::visible(filled));
}

QF_TEST(TDocumentBackendTest)
#include "tdocumentbackendtest.moc"
