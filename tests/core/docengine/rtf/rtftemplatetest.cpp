/*
 * Takes an .rtf template through the tag engine from start to finish. TWordReport opens the
 * LibreOffice fixture, and FindLabels collects the main-text tags with their effective formatting.
 * ReplaceLabel fills each tag, the report is saved as RTF, and it is copied into a new document.
 * The test then checks both the new document's backend and the saved copy, reopened from disk.
 */
#include "qftest.h"
#include "rtftestutil.h"

#include "core/docengine/tworddocument.h"
#include "core/tags/tlabelslist.h"
#include "core/tags/twordlabel.h"
#include "core/tags/twordreport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace RtfTest;

// .rtf templates through the tag engine: opened by content, scanned with
// their effective formatting, filled, copied and saved.
class TRtfTemplateTest : public QObject {
    Q_OBJECT
private slots:
    void scanAndBuild();
};

void TRtfTemplateTest::scanAndBuild()
{
    TWordReport report;
    report.OpenDocument(QfTest::fixturePath(QStringLiteral("rtf-libreoffice.rtf")), false);
    TLabelsList labels;
    QVERIFY(report.FindLabels(labels));
    QStringList found;
    for (qsizetype i = 0; i < labels.Count(); ++i)
        found << labels[i]->TagText;
    // The header's {{HeaderTag}} is not main text.
    QCOMPARE(found, QStringList({"{{Customer}}", "{{Name}}", "{{City}}", "{{Marked}}", "{{Customer}}",
                                 "{{Small}}", "{{A1}}", "{{B2}}", QString::fromUtf8("{{Město}}")}));
    // Index 4 is the second {{Customer}} in the scan order above, so its Occurrence is 2.
    QCOMPARE(labels[4]->Occurrence, 2);
    const TWordLabel &city = *labels[2];
    // {{City}} is the italic red tag; 0x0000FF is the same value the reader tests expect for that
    // tag.
    QCOMPARE(city.Font.Color, TColor(0x0000FF));
    QVERIFY(city.Font.Style.testFlag(TFontStyle::Italic));
    QCOMPARE(labels[3]->HighlightColor, TColor(0x00FFFF));

    for (qsizetype i = 0; i < labels.Count(); ++i)
        report.ReplaceLabel(*labels[i], QStringLiteral("<%1>").arg(labels[i]->TagName), true);
    QTemporaryDir dir;
    report.SaveAsRTF(dir.filePath(QStringLiteral("copy.rtf")));
    report.CopyToNewDocument();
    IDocumentBackend &built = report.NewDocument()->Backend();
    QCOMPARE(built.NativeExtension(), QStringLiteral("rtf"));
    QVERIFY2(built.Text().startsWith(QStringLiteral("Offer for <Customer>\rDear <Name>, <City> and <Marked>.")),
             qPrintable(visible(built.Text())));
    QCOMPARE(formatOf(built, QStringLiteral("<City>")).Italic, 1);
    QCOMPARE(formatOf(built, QStringLiteral("<City>")).Color, quint32(0x0000FF));
    // No "{{" is left in the built text, so every main-text tag was replaced before the copy was
    // made.
    QVERIFY(!built.Text().contains(QStringLiteral("{{")));
    auto copy = TRtfBackend::open(dir.filePath(QStringLiteral("copy.rtf")));
    QVERIFY(copy->Text().contains(QStringLiteral("<Small>")));
}

QF_TEST(TRtfTemplateTest)
#include "rtftemplatetest.moc"
