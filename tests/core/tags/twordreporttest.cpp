/*
 * Tests TWordReport against a fake back end that holds plain text with formatting for each
 * character. FindLabels scans the open document for tags, giving each a name, an occurrence
 * number, a font and a highlight colour. ReplaceLabel only queues a value for one occurrence or
 * for all of them, and CopyToNewDocument writes the whole queue into a new document and closes the
 * source. Other tests cover the conversion between Word highlight indices and colours, story
 * bounds, output file names and the hand-over to the desktop, the errors raised when nothing is
 * open, and the ceiling on the tag count.
 */
#include "qftest.h"

#include "fakebackend.h"
#include "recordingdesktop.h"
#include "core/tags/highlightpalette.h"
#include "core/tags/tlabelslist.h"
#include "core/tags/twordlabel.h"
#include "core/tags/twordreport.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Opens text in a report through the fake back end; returns the back end.
TFakeBackend *open(TWordReport &report, const QString &text)
{
    auto backend = std::make_unique<TFakeBackend>(text);
    // The raw pointer is taken before the move so that tests can still format or inspect the back
    // end the report now holds.
    TFakeBackend *raw = backend.get();
    report.OpenBackend(std::move(backend), false);
    return raw;
}

TFakeBackend &newDoc(TWordReport &report)
{
    // The cast relies on the new document having been made by the fake back end the report was
    // opened with.
    return static_cast<TFakeBackend &>(report.NewDocument()->Backend());
}

QString describe(const TLabelsList &list)
{
    QStringList items;
    for (const TWordLabel *label : list)
        items << QStringLiteral("%1|%2|%3").arg(label->TagText, label->TagName).arg(label->Occurrence);
    return items.join(QLatin1Char(';'));
}

TWordLabel label(const QString &tagText)
{
    TWordLabel l;
    l.SetTagText(tagText);
    // A fixed font, Arial 12 in black, so that the formatting tests know what a replacement
    // writes.
    l.Font = TFontSpec{QStringLiteral("Arial"), 12, {}, clBlack};
    return l;
}

} // namespace

class TWordReportTest : public QObject {
    Q_OBJECT
private slots:
    void palette_data();
    void palette();
    void scans_data();
    void scans();
    void readsFormatting();
    void replaces_data();
    void replaces();
    void writesTheLabelsFormatting();
    void valueHoldingItsOwnTag();
    void writesOnlyWhatChanges();
    void replacementsAreOneBatch();
    void bracketsPairWithinStories();
    void copiesAndHandsOver();
    void operationsNeedAnOpenDocument();
    void refusesMoreTagsThanTheCeiling();
};

void TWordReportTest::palette_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<TColor>("color");
    // Index 0, indices outside the table, 8 and 17, and the mixed value all read as white.
    QTest::newRow("0") << 0 << TColor(0xFFFFFF);
    QTest::newRow("8") << 8 << TColor(0xFFFFFF);
    QTest::newRow("-1") << -1 << TColor(0xFFFFFF);
    QTest::newRow("17") << 17 << TColor(0xFFFFFF);
    QTest::newRow("mixed") << 9999999 << TColor(0xFFFFFF);
    // TColor keeps red in the low byte, so 0x00FFFF is yellow.
    QTest::newRow("yellow") << 7 << TColor(0x00FFFF);
    QTest::newRow("gray 25%") << 16 << TColor(0xC0C0C0);
}

void TWordReportTest::palette()
{
    QFETCH(int, index);
    QFETCH(TColor, color);
    QCOMPARE(WordColorIndexToColor(index), color);
    QCOMPARE(ColorToWordColorIndex(0xFFFFFF), 0);
    QCOMPARE(ColorToWordColorIndex(0x00FFFF), 7);
    // A colour that is not in the table, or clNone, maps back to index 0.
    QCOMPARE(ColorToWordColorIndex(0x123456), 0);
    QCOMPARE(ColorToWordColorIndex(clNone), 0);
}

void TWordReportTest::scans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lb");
    QTest::addColumn<QString>("rb");
    QTest::addColumn<QString>("labels");
    const QString l = QStringLiteral("{{"), r = QStringLiteral("}}");
    QTest::newRow("no tags") << "plain text\r" << l << r << "";
    // A closing bracket ahead of any opening one stops the scan, so even the later {{A}} is not
    // found; in the next row a stray close after {{A}} loses {{B}} in the same way.
    QTest::newRow("close before open") << "}} then {{A}}" << l << r << "";
    QTest::newRow("stray close ends scan") << "{{A}} }} {{B}}" << l << r << "{{A}}|A|1";
    QTest::newRow("occurrences") << "{{A}} {{B}} {{A}}" << l << r << "{{A}}|A|1;{{B}}|B|1;{{A}}|A|2";
    QTest::newRow("case counts") << "{{A}}{{a}}" << l << r << "{{A}}|A|1;{{a}}|a|1";
    // An opening bracket with no close of its own runs to the next close, so the tag text holds
    // the second "{{".
    QTest::newRow("unpaired open") << "{{A {{B}}" << l << r << "{{A {{B}}|A {{B|1";
    // Both overlapping tags are found, "{{{A}}" named "{A" and "{{A}}}" named "A", since the name
    // ends at the first "}}".
    QTest::newRow("triple braces") << "{{{A}}}" << l << r << "{{{A}}|{A|1;{{A}}}|A|1";
    QTest::newRow("same brackets") << "##A## ##B##" << "##" << "##" << "";
    QTest::newRow("one-char brackets") << "[A]." << "[" << "]" << "[A]|A|1";
    // A line break (\x0b) or a paragraph mark inside a tag stays in both its text and its name.
    QTest::newRow("break inside tag") << "{{First\x0bName}}" << l << r << "{{First\x0bName}}|First\x0bName|1";
    QTest::newRow("paragraph inside tag") << "{{A\rB}}\r" << l << r << "{{A\rB}}|A\rB|1";
    // The \r\x07 marks that end table cells never become part of a label.
    QTest::newRow("table cells") << "{{A}}\r\x07{{B}}\r\x07\r\x07" << l << r << "{{A}}|A|1;{{B}}|B|1";
    QTest::newRow("unicode") << QStringLiteral("Név: {{Név}} 名前 {{名前}}") << l << r
                             << QStringLiteral("{{Név}}|Név|1;{{名前}}|名前|1");
    QTest::newRow("empty name") << "{{}}" << l << r << "{{}}||1";
}

void TWordReportTest::scans()
{
    QFETCH(QString, text);
    QFETCH(QString, lb);
    QFETCH(QString, rb);
    QFETCH(QString, labels);
    TWordReport report;
    open(report, text);
    TLabelsList list;
    QCOMPARE(report.FindLabels(list, {lb, rb}), !labels.isEmpty());
    QCOMPARE(describe(list), labels);
}

void TWordReportTest::readsFormatting()
{
    TWordReport report;
    TFakeBackend *doc = open(report, QStringLiteral("x {{A}} {{B}} {{C}}"));
    doc->format(2, 7, [](TFakeBackend::TChar &c) {
        c.Name = QStringLiteral("Georgia");
        c.Size = 10.5;
        c.Italic = 1;
        c.Underline = 3; // double: any kind counts
        c.Highlight = 7;
        c.Color = 0x0000FF;
    });
    // The range ends before 9, so only the first brace of {{B}} gets bold, Arial and size 20.
    doc->format(8, 9, [](TFakeBackend::TChar &c) { c.Bold = 1; c.Name = QStringLiteral("Arial"); c.Size = 20; });
    doc->format(14, 19, [](TFakeBackend::TChar &c) { c.Strike = 1; c.Color = 0xFF000000 + 5; });

    TLabelsList list;
    QVERIFY(report.FindLabels(list));
    QCOMPARE(list.Count(), 3);
    const TWordLabel *a = list[0];
    QCOMPARE(a->Font.Name, QStringLiteral("Georgia"));
    QCOMPARE(a->Font.Size, 10.5);
    QCOMPARE(a->Font.Style, TFontStyles(TFontStyle::Italic) | TFontStyle::Underline);
    QCOMPARE(a->Font.Color, TColor(0x0000FF));
    // Highlight index 7 reads back through the palette as 0x00FFFF.
    QCOMPARE(a->HighlightColor, TColor(0x00FFFF));
    const TWordLabel *b = list[1];
    // Bold on the first bracket only is mixed, and mixed counts as set; the
    // name and size are those of the first character.
    QCOMPARE(b->Font.Style, TFontStyles(TFontStyle::Bold));
    QCOMPARE(b->Font.Name, QStringLiteral("Arial"));
    QCOMPARE(b->Font.Size, 20.0);
    // No highlight reads as white, the colour of index 0.
    QCOMPARE(b->HighlightColor, TColor(0xFFFFFF));
    const TWordLabel *c = list[2];
    QCOMPARE(c->Font.Style, TFontStyles(TFontStyle::StrikeOut));
    QCOMPARE(c->Font.Color, clBlack); // automatic colour
}

void TWordReportTest::replaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("calls"); // "TAG=VALUE" fills one occurrence, "TAG*=VALUE" all
    QTest::addColumn<QString>("result");
    QTest::newRow("first then second then none")
        << "{{A}} and {{A}}" << QStringList{"{{A}}=X", "{{A}}=Y", "{{A}}=Z"} << "X and Y";
    QTest::newRow("all three") << "{{A}},{{A}},{{A}}" << QStringList{"{{A}}*=X"} << "X,X,X";
    QTest::newRow("empty value removes") << "a{{A}}b" << QStringList{"{{A}}*="} << "ab";
    // The value's "\r\n" becomes one paragraph mark.
    QTest::newRow("line break kept as paragraph") << "[{{A}}]" << QStringList{"{{A}}*=one\r\ntwo"}
                                                  << "[one\rtwo]";
    QTest::newRow("case counts") << "{{a}} {{A}}" << QStringList{"{{A}}*=X"} << "{{a}} X";
    QTest::newRow("missing tag") << "{{B}}" << QStringList{"{{A}}*=X", "{{A}}=Y"} << "{{B}}";
    // "{{{A}}" becomes "X", leaving "X}"; the overlapping "{{A}}}" was consumed with it, so Y is
    // dropped.
    QTest::newRow("overlapping tags") << "{{{A}}}" << QStringList{"{{{A}}=X", "{{A}}}=Y"} << "X}";
    QTest::newRow("rows in document order") << "{{A}} {{B}} {{A}}"
                                            << QStringList{"{{A}}=1", "{{B}}=2", "{{A}}=3"} << "1 2 3";
    QTest::newRow("value creates a tag with its neighbours")
        << "{{A}}B}}" << QStringList{"{{A}}=x{{", "{{B}}*=no"} << "x{{B}}";
}

void TWordReportTest::replaces()
{
    QFETCH(QString, text);
    QFETCH(QStringList, calls);
    QFETCH(QString, result);
    TWordReport report;
    open(report, text);
    for (const QString &call : calls) {
        // The tag is the text before the first '='; a trailing '*' on it selects every occurrence.
        const qsizetype eq = call.indexOf(QLatin1Char('='));
        QString tag = call.left(eq);
        const bool all = tag.endsWith(QLatin1Char('*'));
        if (all)
            tag.chop(1);
        report.ReplaceLabel(label(tag), call.mid(eq + 1), all);
    }
    // Until here the replacements are only queued; this call writes them into a new document.
    report.CopyToNewDocument();
    QCOMPARE(newDoc(report).Text(), result);
    QVERIFY(!report.WordDoc()->IsOpen());
}

void TWordReportTest::writesTheLabelsFormatting()
{
    TWordReport report;
    TFakeBackend *doc = open(report, QStringLiteral("a {{A}} b {{B}}"));
    // The whole text is bold with highlight 4, so the test can tell the label's own formatting
    // from what surrounds it.
    doc->format(0, 15, [](TFakeBackend::TChar &c) { c.Bold = 1; c.Highlight = 4; });
    TWordLabel a = label(QStringLiteral("{{A}}"));
    a.Font = TFontSpec{QStringLiteral("Courier New"), 10.5,
                       TFontStyles(TFontStyle::Italic) | TFontStyle::Underline | TFontStyle::StrikeOut,
                       0x00FF00};
    a.HighlightColor = 0x00FFFF;
    TWordLabel b = label(QStringLiteral("{{B}}"));
    b.HighlightColor = 0x123456;
    report.ReplaceLabel(a, QStringLiteral("XY"), true);
    report.ReplaceLabel(b, QStringLiteral("Z"), true);
    report.CopyToNewDocument();

    const TFakeBackend &out = newDoc(report);
    QCOMPARE(const_cast<TFakeBackend &>(out).Text(), QStringLiteral("a XY b Z"));
    const TFakeBackend::TChar &x = out.charAt(2);
    QCOMPARE(x.Name, QStringLiteral("Courier New"));
    QCOMPARE(x.Size, 10.5);
    // The label's style has no bold, so the written value drops the surrounding bold.
    QCOMPARE(x.Bold, 0);
    QCOMPARE(x.Italic, 1);
    QCOMPARE(x.Strike, 1);
    QCOMPARE(x.Underline, 1);
    QCOMPARE(x.Color, quint32(0x00FF00));
    // The label's 0x00FFFF is written as highlight index 7.
    QCOMPARE(x.Highlight, 7);
    QCOMPARE(out.charAt(3).Italic, 1);
    QCOMPARE(out.charAt(7).Highlight, 0); // a colour outside the table: no highlight
    QCOMPARE(out.charAt(0).Bold, 1);      // text around the tags keeps its own formatting
    QCOMPARE(out.charAt(0).Highlight, 4);
}

void TWordReportTest::valueHoldingItsOwnTag()
{
    TWordReport report;
    open(report, QStringLiteral("{{A}}|{{A}}"));
    report.ReplaceLabel(label(QStringLiteral("{{A}}")), QStringLiteral("<{{A}}>"), false);
    report.ReplaceLabel(label(QStringLiteral("{{A}}")), QStringLiteral("[{{A}}]"), false);
    report.CopyToNewDocument();
    QCOMPARE(newDoc(report).Text(), QStringLiteral("<{{A}}>|[{{A}}]"));

    TWordReport all;
    open(all, QStringLiteral("{{A}} {{A}}"));
    all.ReplaceLabel(label(QStringLiteral("{{A}}")), QStringLiteral("{{A}}{{A}}"), true);
    all.CopyToNewDocument();
    QCOMPARE(newDoc(all).Text(), QStringLiteral("{{A}}{{A}} {{A}}{{A}}"));
}

void TWordReportTest::writesOnlyWhatChanges()
{
    // Scanned and written back untouched: the same formatting, so the only
    // property to write is the colour (automatic was taken as black).
    TWordReport report;
    TFakeBackend *doc = open(report, QStringLiteral("x {{A}} {{B}}"));
    // Positions 8 to 12 are {{B}}, given bold and a double underline.
    doc->format(8, 13, [](TFakeBackend::TChar &c) { c.Bold = 1; c.Underline = 3; });
    TLabelsList labels;
    report.FindLabels(labels);
    labels[1]->Font.Style |= TFontStyle::Italic;
    // Both labels go back as scanned, except that B's style now has italic.
    report.ReplaceLabel(*labels[0], QStringLiteral("a"), true);
    report.ReplaceLabel(*labels[1], QStringLiteral("b"), true);
    report.CopyToNewDocument();
    const std::vector<TEdit> &edits = newDoc(report).lastEdits;
    QCOMPARE(edits.size(), size_t(2));
    // The order of the two edits is not fixed, so A's is picked as the one starting at 2.
    const TFormatChange &a = edits[0].Start == 2 ? edits[0].Format : edits[1].Format;
    const TFormatChange &b = edits[0].Start == 2 ? edits[1].Format : edits[0].Format;
    QVERIFY(!a.Name && !a.Size && !a.Bold && !a.Italic && !a.StrikeThrough && !a.Underline && !a.HighlightColorIndex);
    // A gets an explicit 0, which the fake back end stores as black.
    QCOMPARE(a.Color, std::optional<quint32>(0));
    // The changed italic is written; a double underline becomes a single one.
    QCOMPARE(b.Italic, std::optional<bool>(true));
    QCOMPARE(b.Underline, std::optional<int>(1));
    QVERIFY(!b.Bold && !b.Name);
    // In "x a b" position 4 is the b, which keeps the source's bold and now has a single
    // underline.
    QCOMPARE(newDoc(report).charAt(4).Underline, 1); // "x a b"
    QCOMPARE(newDoc(report).charAt(4).Bold, 1);
}

void TWordReportTest::replacementsAreOneBatch()
{
    QString text;
    // 500 tags: the 50 texts {{T0}} to {{T49}}, ten times each in turn.
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("{{T%1}} ").arg(i % 50);
    TWordReport report;
    TFakeBackend *doc = open(report, text);
    for (int i = 0; i < 50; ++i)
        report.ReplaceLabel(label(QStringLiteral("{{T%1}}").arg(i)), QString::number(i), true);
    // The source back end has applied nothing yet, since the 50 calls are only queued.
    QCOMPARE(doc->applyCalls, 0);
    report.CopyToNewDocument();
    QCOMPARE(newDoc(report).Text().count(QStringLiteral("{{")), 0);
    // The text begins with T0 to T3 in order, so it starts "0 1 2 3 ".
    QVERIFY(newDoc(report).Text().startsWith(QStringLiteral("0 1 2 3 ")));
}

// A bracket left open at the end of one story pairs with nothing in the
// next, and a tag text never matches across the end of a story.
void TWordReportTest::bracketsPairWithinStories()
{
    const QString text = QStringLiteral("A {{Open\rB {{Tag}}\r{{Tag}}\r");
    TWordReport whole;
    TLabelsList before;
    open(whole, text);
    whole.FindLabels(before);
    // With the whole text one story, the first "{{" pairs with the first "}}" across the paragraph
    // mark.
    QCOMPARE(before[0]->TagText, QStringLiteral("{{Open\rB {{Tag}}"));

    TWordReport report;
    TFakeBackend *doc = open(report, text);
    // Stories start at 9 ("B {{Tag}}\r") and at 19 ("{{Tag}}\r"); the "{{" at 2 is left alone in
    // the first story.
    doc->storyStarts = {9, 19};
    TLabelsList labels;
    report.FindLabels(labels);
    QCOMPARE(describe(labels), QStringLiteral("{{Tag}}|Tag|1;{{Tag}}|Tag|2"));

    // The tag text joins the ends of two stories, so it matches nothing and the output equals the
    // input.
    report.ReplaceLabel(label(QStringLiteral("{{Tag}}\r{{Tag}}")), QStringLiteral("x"), true);
    report.CopyToNewDocument();
    QCOMPARE(newDoc(report).Text(), text);
}

void TWordReportTest::copiesAndHandsOver()
{
    QTemporaryDir dir;
    TRecordingDesktop desktop;
    // The report is given an output folder and a desktop that records what it is asked to open.
    TWordReport report({dir.filePath(QStringLiteral("out")), &desktop});
    report.OpenBackend(std::make_unique<TFakeBackend>(QStringLiteral("Dear {{Name}}"),
                                                      QStringLiteral("/t/Letter.docx")),
                       false);
    report.ReplaceLabel(label(QStringLiteral("{{Name}}")), QStringLiteral("Ann"), true);
    report.CopyToNewDocument();
    report.SetVisible(true);
    QVERIFY(report.Visible());
    // After the copy, SetVisible(true) asks the desktop to open the written file, and the report
    // counts as handed over.
    QCOMPARE(desktop.opened, QStringList{report.NewDocumentPath()});
    QVERIFY(report.HandedOver());
    const QFileInfo written(report.NewDocumentPath());
    QCOMPARE(written.absolutePath(), dir.filePath(QStringLiteral("out")));
    // The output is named after the template, "Letter " plus more, and keeps its .docx suffix.
    QVERIFY(written.fileName().startsWith(QStringLiteral("Letter ")));
    QCOMPARE(written.suffix(), QStringLiteral("docx"));
    QFile file(written.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds the fake's plain text, showing the replacement reached the written file.
    QCOMPARE(file.readAll(), QByteArray("Dear Ann"));

    // A second build in the same second gets a name of its own.
    TWordReport second({dir.filePath(QStringLiteral("out")), &desktop});
    second.OpenBackend(std::make_unique<TFakeBackend>(QStringLiteral("Dear Bo"), QStringLiteral("/t/Letter.docx")),
                       false);
    second.CopyToNewDocument();
    second.SetVisible(true);
    const QString again = second.NewDocumentPath();
    // The second report, made from a template of the same name, writes a new file and leaves the
    // first one in place.
    QVERIFY(again != written.filePath());
    QVERIFY(QFileInfo::exists(written.filePath()));
    QVERIFY(QFileInfo::exists(again));

    // The desktop now answers false; this report is opened with true and given no output folder.
    desktop.answer = false;
    TWordReport edit({QString(), &desktop});
    edit.OpenBackend(std::make_unique<TFakeBackend>(QStringLiteral("x"), QStringLiteral("/t/Offer.docx")), true);
    edit.SetVisible(true);
    // With no copy made, SetVisible asks the desktop to open the template's own path, and
    // HandedOver stays false.
    QCOMPARE(desktop.opened.last(), QStringLiteral("/t/Offer.docx"));
    QVERIFY(!edit.HandedOver());
}

void TWordReportTest::operationsNeedAnOpenDocument()
{
    TWordReport report;
    TLabelsList list;
    QVERIFY_THROWS_EXCEPTION(EWordError, report.FindLabels(list));
    QVERIFY_THROWS_EXCEPTION(EWordError, report.ReplaceLabel(label(QStringLiteral("{{A}}")), QString(), true));
    QVERIFY_THROWS_EXCEPTION(EWordError, report.CopyToNewDocument());
    // Closing when nothing is open is expected not to throw.
    report.CloseDocument();
}

// At the ceiling the template is scanned; one tag more is refused with the
// count, before any label is made.
void TWordReportTest::refusesMoreTagsThanTheCeiling()
{
    // kMaxTags copies of {{A}}, exactly the ceiling.
    const QString tags = QStringLiteral("{{A}}").repeated(TWordReport::kMaxTags);
    {
        TWordReport report;
        open(report, tags);
        TLabelsList list;
        QVERIFY(report.FindLabels(list));
        QCOMPARE(list.Count(), TWordReport::kMaxTags);
    }
    TWordReport report;
    open(report, tags + QStringLiteral("{{B}}"));
    TLabelsList list;
    try {
        report.FindLabels(list);
        QFAIL("a template beyond the ceiling was scanned");
    } catch (const EWordError &e) {
        // The message gives the count that was found, kMaxTags + 1.
        QVERIFY2(e.message().contains(QStringLiteral("holds %1 tags, more than").arg(TWordReport::kMaxTags + 1)),
                 qPrintable(e.message()));
    }
    QCOMPARE(list.Count(), 0);
}

QF_TEST(TWordReportTest)
#include "twordreporttest.moc"
