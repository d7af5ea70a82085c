/*
 * Checks RunBatch end to end: each test scans a template fixture for tags, turns CSV or profile
 * rows into a TBatchJob, builds into an out folder under a temporary directory, then reopens the
 * built files to read their text and formats. TFailingOutputFolder stands in for the real output
 * folder so tests can make the work folder or chosen moves fail. FLabels and the out folder are
 * shared by the helpers within one test, and init() clears both before each test so the next
 * template is scanned afresh. The tests that need LibreOffice are skipped when soffice cannot be
 * found.
 */
#include "qftest.h"
#include "testfiles.h"

#include "failingoutputfolder.h"

#include "core/batch/tbatchbuild.h"
#include "core/batch/tcsvtable.h"
#include "core/db/tcustomfieldsmanager.h"
#include "core/db/tprofilesmanager.h"
#include "core/db/tsqlitedb.h"
#include "core/docengine/idocumentbackend.h"
#include "core/docengine/tlibreofficeconverter.h"
#include "core/tags/tlabelslist.h"
#include "core/tags/twordlabel.h"
#include "core/tags/twordreport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using QfTest::readAll;
using QfTest::writeFile;

namespace {

// Reads back a built document with OpenDocumentBackend and returns its whole text, so a test can
// look for the substituted values.
QString storyOf(const QString &path)
{
    return OpenDocumentBackend(path)->Text();
}

// Fills labels with the tags TWordReport finds in the document at path; the batch rows are later
// keyed by the distinct tag names of these labels.
void scan(const QString &path, TLabelsList &labels)
{
    TWordReport word;
    word.OpenDocument(path, false);
    word.FindLabels(labels);
}

// Reduces each result to one comparable string, in row order: the built file's name, "failed: "
// with its error, or "cancelled".
QStringList statuses(const QList<TBatchRowResult> &results)
{
    QStringList out;
    for (const TBatchRowResult &r : results) {
        switch (r.Status) {
        case TBatchStatus::Built: out << QFileInfo(r.OutputPath).fileName(); break;
        case TBatchStatus::Failed: out << QStringLiteral("failed: ") + r.Error; break;
        case TBatchStatus::Cancelled: out << QStringLiteral("cancelled"); break;
        }
    }
    return out;
}

} // namespace

class BatchBuildTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void buildsEachRow_data();
    void buildsEachRow();
    void formattingAndTypedValues();
    void namesNeverReplace();
    void unwritableFolderBuildsNothing();
    void failingRowsDoNotStopOthers();
    void cancel();
    void profilesAsRows();
    void pdfAndOdtInOneConversion();
    void rtfTemplateIntoDocx();
    void docTemplateGetsTheCallersTimeLimit();

private:
    QList<TBatchRowResult> run(const QString &fixture, const QByteArray &csv, IOutputFolder &folder,
                               const QString &pattern = {}, TOutputFormat format = TOutputFormat::Native,
                               const TBatchProgressFn &progress = {});
    QString outFolder() const { return FDir.filePath(QStringLiteral("out")); }
    QStringList outFiles() const
    {
        // Hidden entries are listed too, so a leftover work folder or temporary file would make
        // the comparisons fail.
        return QDir(outFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir FDir;
    // Filled by the first run() of a test and reused after it, so one test scans one template
    // only; init() empties it.
    TLabelsList FLabels;
};

void BatchBuildTest::init()
{
    // Both must be cleared between tests: run() scans only when FLabels is empty, and outFiles()
    // must see only this test's output.
    QDir(outFolder()).removeRecursively();
    FLabels.Clear();
}

QList<TBatchRowResult> BatchBuildTest::run(const QString &fixture, const QByteArray &csv, IOutputFolder &folder,
                                           const QString &pattern, TOutputFormat format,
                                           const TBatchProgressFn &progress)
{
    const QString templatePath = QfTest::fixturePath(fixture);
    // Scans only on the first call since init(), so a second run in the same test reuses the
    // labels found for the first template.
    if (FLabels.Count() == 0)
        scan(templatePath, FLabels);
    const TCsvTable table = ParseCsv(csv, QStringLiteral("rows.csv"));
    TBatchJob job;
    job.TemplateFileName = templatePath;
    job.Labels = &FLabels;
    job.OutputFolder = outFolder();
    job.NamePattern = pattern;
    job.Columns = table.Header;
    job.Format = format;
    // RunBatch gets the CSV rows already split; a malformed row comes back as a failed result
    // rather than an exception, as failingRowsDoNotStopOthers shows.
    return RunBatch(job, BatchRowsFromCsv(table, DistinctTagNames(FLabels)), folder, progress);
}

void BatchBuildTest::buildsEachRow_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("csv");
    // Without a name pattern the files take the template's base name with the row number appended,
    // as in cli-libreoffice-1.docx.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("firstHas");
    QTest::addColumn<QStringList>("secondHas");
    // The rows vary separator and quoting: semicolons with a quoted "B; C", then commas with CRLF
    // line ends and a quoted cell holding a new line, which the built text shows as Ann\rLee.
    QTest::newRow("LibreOffice .docx") << "cli-libreoffice.docx" << QByteArray("Customer;Company\nAnn;A & Co\nBo;\"B; C\"\n")
                                       << QStringList{"cli-libreoffice-1.docx", "cli-libreoffice-2.docx"}
                                       << QStringList{"Offer for Ann from A & Co."} << QStringList{"Offer for Bo from B; C."};
    QTest::newRow("pandoc .docx") << "docx-pandoc.docx" << QByteArray("customer,Total\r\n\"Ann\nLee\",10\r\nBo,20\r\n")
                                  << QStringList{"docx-pandoc-1.docx", "docx-pandoc-2.docx"}
                                  << QStringList{"Ann\rLee", "10"} << QStringList{"Bo", "20"};
    QTest::newRow("python-docx .docx") << "docx-python-docx.docx" << QByteArray("Client\nAnn\nBo\n")
                                       << QStringList{"docx-python-docx-1.docx", "docx-python-docx-2.docx"}
                                       << QStringList{"Ann"} << QStringList{"Bo"};
    QTest::newRow("LibreOffice .rtf") << "rtf-libreoffice.rtf" << QByteArray("Město;Name\nPraha;Ann\nBrno;Bo\n")
                                      << QStringList{"rtf-libreoffice-1.rtf", "rtf-libreoffice-2.rtf"}
                                      << QStringList{"Praha", "Ann"} << QStringList{"Brno", "Bo"};
}

void BatchBuildTest::buildsEachRow()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, files);
    QFETCH(QStringList, firstHas);
    QFETCH(QStringList, secondHas);
    // The template's bytes are kept so the last check can prove that building never writes to it.
    const QByteArray before = readAll(QfTest::fixturePath(fixture));
    TFailingOutputFolder folder;
    QList<int> progress;
    const auto results = run(fixture, csv, folder, {}, TOutputFormat::Native, [&progress](int done, int total) {
        progress << done << total;
        return true;
    });
    QCOMPARE(statuses(results), files);
    QCOMPARE(outFiles(), files); // the work folder is gone
    // The callback is told (done, total) once per finished row, so two rows give (1, 2) then (2,
    // 2).
    QCOMPARE(progress, (QList<int>{1, 2, 2, 2}));
    const QString first = storyOf(results[0].OutputPath);
    const QString second = storyOf(results[1].OutputPath);
    for (const QString &text : firstHas)
        QVERIFY2(first.contains(text), qPrintable(first));
    for (const QString &text : secondHas)
        QVERIFY2(second.contains(text), qPrintable(second));
    // No tag marker may be left in the first document once its row is filled.
    QVERIFY2(!first.contains(QStringLiteral("{{")), qPrintable(first));
    QCOMPARE(readAll(QfTest::fixturePath(fixture)), before);
}

void BatchBuildTest::formattingAndTypedValues()
{
    // The formatting set on the page and its typed values for tags without a column.
    scan(QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")), FLabels);
    // Font settings made on the scanned labels, as the page would set them, carry into the built
    // row.
    for (TWordLabel *label : FLabels)
        if (label->TagName == QLatin1String("Name")) {
            label->Font.Style = TFontStyle::Bold;
            label->Font.Name = QStringLiteral("DejaVu Sans Mono");
        }
    const TCsvTable table = ParseCsv("Name\nAnnabel\n", QStringLiteral("rows.csv"));
    TBatchJob job;
    job.TemplateFileName = QfTest::fixturePath(QStringLiteral("cli-pandoc.docx"));
    job.Labels = &FLabels;
    job.OutputFolder = outFolder();
    // The CSV has only a Name column, so Order is filled from Fallback; any other tag gets an
    // empty string from it.
    job.Fallback = [](const TWordLabel &label) { return label.TagName == QLatin1String("Order") ? QStringLiteral("typed") : QString(); };
    TFailingOutputFolder folder;
    const auto results = RunBatch(job, BatchRowsFromCsv(table, DistinctTagNames(FLabels)), folder);
    QCOMPARE(results.size(), 1);
    const auto built = OpenDocumentBackend(results[0].OutputPath);
    const QString story = built->Text();
    QVERIFY2(story.contains(QStringLiteral("order typed ships")), qPrintable(story));
    const int at = int(story.indexOf(QStringLiteral("Annabel")));
    QVERIFY(at >= 0);
    // Annabel is 7 characters long, so the range covers exactly the substituted value.
    const TCharFormat format = built->Format(at, at + 7);
    QCOMPARE(format.Bold, 1);
    QCOMPARE(format.Name, QStringLiteral("DejaVu Sans Mono"));
}

void BatchBuildTest::namesNeverReplace()
{
    QDir().mkpath(outFolder());
    // Two existing files block names the batch would otherwise pick, and both must survive
    // unchanged.
    writeFile(QDir(outFolder()).filePath(QStringLiteral("Ann.docx")), "keep");
    writeFile(QDir(outFolder()).filePath(QStringLiteral("Ann (3).docx")), "keep");
    TFailingOutputFolder folder;
    // The first Ann finds Ann.docx taken and gets Ann (2); ann does not clash with Ann.docx; the
    // third Ann skips (2) and the existing (3) to get (4); a/b has its slash replaced; the last
    // Ann gets (5). The pattern's {name} is filled from the Name column.
    const auto results = run(QStringLiteral("cli-pandoc.docx"), "Name\nAnn\nann\nAnn\na/b\nAnn\n", folder,
                             QStringLiteral("{name}"));
    QCOMPARE(statuses(results),
             (QStringList{"Ann (2).docx", "ann.docx", "Ann (4).docx", "a_b.docx", "Ann (5).docx"}));
    QCOMPARE(readAll(QDir(outFolder()).filePath(QStringLiteral("Ann (3).docx"))), QByteArray("keep"));
    QCOMPARE(readAll(QDir(outFolder()).filePath(QStringLiteral("Ann.docx"))), QByteArray("keep"));
    // results[2] is the third row, the one written as Ann (4).docx.
    QVERIFY(storyOf(results[2].OutputPath).contains(QStringLiteral("Dear Ann,")));
}

void BatchBuildTest::unwritableFolderBuildsNothing()
{
    TFailingOutputFolder folder;
    folder.failWorkFolder = true;
    bool progressed = false;
    try {
        // The work folder fails before any row is built, so the EBatchError escapes RunBatch and
        // the progress callback is never called.
        run(QStringLiteral("cli-pandoc.docx"), "Name\nAnn\n", folder, {}, TOutputFormat::Native, [&](int, int) {
            progressed = true;
            return true;
        });
        QFAIL("the batch ran");
    } catch (const EBatchError &e) {
        QVERIFY2(e.message().startsWith(outFolder() + QStringLiteral(": documents cannot be written")),
                 qPrintable(e.message()));
    }
    QVERIFY(!progressed);
    QCOMPARE(outFiles(), QStringList());
}

void BatchBuildTest::failingRowsDoNotStopOthers()
{
    TFailingOutputFolder folder;
    // Any move whose target path contains Cy fails, so only that row's final placement fails.
    folder.failMovesTo = QStringLiteral("Cy");
    const auto results = run(QStringLiteral("cli-pandoc.docx"), "Name,Order\nAnn,1\nBo\nCy,3\nDi,4\n", folder,
                             QStringLiteral("{Name}"));
    QCOMPARE(statuses(results),
             (QStringList{"Ann.docx", "failed: line 3: 1 cells where the header has 2",
                          "failed: " + outFolder() + "/Cy.docx: cannot be written (No space left on device)",
                          "Di.docx"}));
    QCOMPARE(results[1].Line, 3);
    // The failed rows leave nothing behind in the out folder.
    QCOMPARE(outFiles(), (QStringList{"Ann.docx", "Di.docx"}));
}

void BatchBuildTest::cancel()
{
    TFailingOutputFolder folder;
    // The callback returns false after the first row (done = 1), so the two remaining rows are
    // reported as cancelled rather than built.
    const auto results = run(QStringLiteral("cli-pandoc.docx"), "Name\nAnn\nBo\nCy\n", folder, {},
                             TOutputFormat::Native, [](int done, int) { return done < 1; });
    QCOMPARE(statuses(results), (QStringList{"cli-pandoc-1.docx", "cancelled", "cancelled"}));
    QCOMPARE(outFiles(), QStringList{"cli-pandoc-1.docx"});
}

void BatchBuildTest::profilesAsRows()
{
    const QString dbPath = FDir.filePath(QStringLiteral("profiles.db"));
    // QFile::copy does not overwrite, so a copy left from an earlier run is removed first; the
    // shipped database itself is only copied.
    QFile::remove(dbPath);
    QVERIFY(QFile::copy(QStringLiteral(QF_SHIPPED_DB), dbPath));
    TSQLiteDB db(dbPath, true);
    TProfilesManager profiles(db);
    const int home = profiles.AddProfile({0, QStringLiteral("Home"), QString()});
    const int work = profiles.AddProfile({0, QStringLiteral("Work"), QString()});
    TCustomFieldsManager(db, home).AddField({0, QStringLiteral("name"), QStringLiteral("Ann")});
    // The field names differ in case from the Name tag (name, NAME), yet both fill it, as the
    // built letters show.
    TCustomFieldsManager(db, work).AddField({0, QStringLiteral("NAME"), QStringLiteral("Bo")});
    TCustomFieldsManager(db, work).AddField({0, QStringLiteral("Total"), QStringLiteral("99")});

    scan(QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")), FLabels);
    const QList<TBatchRow> rows = BatchRowsFromProfiles(db, DistinctTagNames(FLabels));
    QCOMPARE(rows.size(), 2);
    // rows[1] comes from the second profile added, Work.
    QCOMPARE(rows[1].Source, QStringLiteral("Work"));
    TBatchJob job;
    job.TemplateFileName = QfTest::fixturePath(QStringLiteral("cli-pandoc.docx"));
    job.Labels = &FLabels;
    job.OutputFolder = outFolder();
    TFailingOutputFolder folder;
    const auto results = RunBatch(job, rows, folder);
    QCOMPARE(statuses(results), (QStringList{"cli-pandoc-1.docx", "cli-pandoc-2.docx"}));
    QVERIFY(storyOf(results[0].OutputPath).contains(QStringLiteral("Dear Ann,")));
    const QString second = storyOf(results[1].OutputPath);
    QVERIFY2(second.contains(QStringLiteral("Dear Bo,")) && second.contains(QStringLiteral("99")), qPrintable(second));
}

void BatchBuildTest::pdfAndOdtInOneConversion()
{
    if (TLibreOfficeConverter::FindSoffice().isEmpty())
        QSKIP("LibreOffice is not installed");
    for (const TOutputFormat format : {TOutputFormat::Pdf, TOutputFormat::Odt}) {
        // init() is called by hand so that each format starts with an empty out folder and freshly
        // scanned labels.
        init();
        TFailingOutputFolder folder;
        const auto results = run(QStringLiteral("cli-pandoc.docx"), "Name\nAnn\nBo\n", folder, QStringLiteral("{Name}"),
                                 format);
        const bool pdf = format == TOutputFormat::Pdf;
        const QStringList expected = pdf ? QStringList{"Ann.pdf", "Bo.pdf"} : QStringList{"Ann.odt", "Bo.odt"};
        QCOMPARE(statuses(results), expected);
        QCOMPARE(outFiles(), statuses(results));
        for (const TBatchRowResult &r : results)
            QVERIFY(readAll(r.OutputPath).startsWith(pdf ? "%PDF-" : "PK"));
    }
}

void BatchBuildTest::rtfTemplateIntoDocx()
{
    if (TLibreOfficeConverter::FindSoffice().isEmpty())
        QSKIP("LibreOffice is not installed");
    TFailingOutputFolder folder;
    const auto results = run(QStringLiteral("rtf-pandoc.rtf"), "Name\nAnn\n", folder, QStringLiteral("{Name}"),
                             TOutputFormat::Docx);
    QCOMPARE(statuses(results), QStringList{"Ann.docx"});
    const auto built = OpenDocumentBackend(results[0].OutputPath);
    QCOMPARE(built->NativeExtension(), QStringLiteral("docx"));
    QVERIFY2(built->Text().contains(QStringLiteral("Ann")), qPrintable(built->Text()));
}

// Converting a .doc template takes the time the job gives LibreOffice (the
// program's setting), and nothing is built when it runs out.
void BatchBuildTest::docTemplateGetsTheCallersTimeLimit()
{
    // Puts a soffice on PATH that never finishes, for as long as hanging lives.
    const QfTest::THangingLibreOffice hanging;
    TBatchJob job;
    job.TemplateFileName = QfTest::fixturePath(QStringLiteral("doc-letter.doc"));
    job.Labels = &FLabels;
    job.OutputFolder = outFolder();
    // 1000 ms is reported in whole seconds, as the message checked below shows.
    job.ConverterTimeoutMs = 1000;
    // A single empty row is enough, because the error comes from converting the .doc template.
    TBatchRow row;
    row.Number = 1;
    TFailingOutputFolder folder;
    try {
        RunBatch(job, {row}, folder);
        QFAIL("the batch ran");
    } catch (const EWordError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("did not finish converting it within 1 seconds")),
                 qPrintable(e.message()));
    }
    QCOMPARE(outFiles(), QStringList());
}

// Registers the class with the folder's test runner under its own name.
QF_TEST(BatchBuildTest)
#include "batchbuildtest.moc"
