// Times a batch build: a table of 1,000 rows on the 1,000-tag bench template,
// one .docx per row, against building the same document alone (which opens
// the template each time). With --pdf, also 50 rows as PDF (one LibreOffice
// start for the batch).
//   batch_bench [ROWS] [--pdf]
#include "benchtemplate.h"
#include "core/platform/allocator.h"

#include "core/batch/tagexport.h"
#include "core/batch/tbatchbuild.h"
#include "core/batch/tcsvtable.h"
#include "core/batch/tdiskoutputfolder.h"
#include "core/tags/documentbuild.h"
#include "core/tags/tlabelslist.h"
#include "core/tags/twordlabel.h"
#include "core/tags/twordreport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

// Converts the timer's nanoseconds to fractional milliseconds, so that sub-millisecond averages
// survive the divisions below.
double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Builds the CSV bytes: a header of the tag names, then one row for each number from 1 to rows.
// The cell in column c reads "value r.c", so row 2, column 0 holds "value 2.0".
QByteArray makeTable(const QStringList &names, int rows)
{
    QString text = CsvLine(names) + QLatin1Char('\n');
    for (int r = 1; r <= rows; ++r) {
        QStringList cells;
        for (qsizetype c = 0; c < names.size(); ++c)
            cells << QStringLiteral("value %1.%2").arg(r).arg(c);
        text += CsvLine(cells) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

// Runs the batch and returns its milliseconds; exits when a row fails.
double runBatch(const QString &templatePath, const TLabelsList &labels, const TCsvTable &table, const QString &folder,
                TOutputFormat format, int jobs = 0)
{
    // The clock covers turning the table into rows and running the batch; the result check falls
    // outside it, because ms is taken first.
    QElapsedTimer timer;
    timer.start();
    TBatchJob job;
    job.TemplateFileName = templatePath;
    // The job keeps only the address of labels, which the caller owns for longer than this call.
    job.Labels = &labels;
    job.OutputFolder = folder;
    job.Format = format;
    job.Jobs = jobs;
    TDiskOutputFolder disk;
    const QList<TBatchRowResult> results = RunBatch(job, BatchRowsFromCsv(table, DistinctTagNames(labels)), disk);
    const double ms = msSince(timer);
    // A row that is not built ends the whole process with status 1, so every printed figure comes
    // from a batch in which all rows were built.
    for (const TBatchRowResult &r : results)
        if (r.Status != TBatchStatus::Built) {
            std::fprintf(stderr, "row %d failed: %s\n", r.Number, qPrintable(r.Error));
            std::exit(1);
        }
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    UseHugePagesForTheHeap();
    QCoreApplication app(argc, argv);
    int rows = 1000;
    bool pdf = false;
    // Each argument other than --pdf is read as the row count with atoi, and the last one wins:
    // "batch_bench 200 --pdf" gives 200 rows plus the PDF run.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--pdf")
            pdf = true;
        else
            rows = std::atoi(argv[i]);
    }
    constexpr int Tags = 1000;
    // The template and all outputs go into this folder, which QTemporaryDir removes when main
    // returns.
    QTemporaryDir dir;
    const QString templatePath = dir.filePath(QStringLiteral("bench.docx"));
    writeTemplate(templatePath, Tags);

    TLabelsList labels;
    QElapsedTimer timer;
    timer.start();
    {
        TWordReport word;
        word.OpenDocument(templatePath, false);
        word.FindLabels(labels);
    }
    const double scanMs = msSince(timer);
    const QStringList names = DistinctTagNames(labels);
    const TCsvTable table = ParseCsv(makeTable(names, rows), QStringLiteral("bench.csv"));
    std::printf("template: %d tags (%lld names); table: %d rows; scan once: %.1f ms\n", Tags,
                static_cast<long long>(names.size()), rows, scanMs);

    // The same documents built one by one, as the page's Build does it: the
    // template is opened afresh for each. Fewer of them: the average is what counts.
    const int singles = qMin(rows, 100);
    // Rows are derived before the timer restarts, so the average covers only building. singles
    // never exceeds rows, so tableRows[i] stays in range.
    const QList<TBatchRow> tableRows = BatchRowsFromCsv(table, names);
    const QString singleFolder = dir.filePath(QStringLiteral("single"));
    QDir().mkpath(singleFolder);
    timer.restart();
    for (int i = 0; i < singles; ++i) {
        const TTagValues values = tableRows[i].Values();
        TBuildOptions options;
        options.TemplateFileName = templatePath;
        options.MergeTags = true;
        options.OutputPath = QDir(singleFolder).filePath(QStringLiteral("%1.docx").arg(i + 1));
        // Each label's value is looked up by tag name in this row's values. The lambda holds
        // values by reference, and values lives until the end of the iteration.
        BuildDocument(options, RowsForLabels(labels, true, [&values](const TWordLabel &l) {
                          return values.ValueFor(l.TagName);
                      }));
    }
    const double single = msSince(timer) / singles;

    // One job gives the baseline for the throughput ratio below: for example, 2,000 ms with one
    // job and 1,100 ms with two jobs gives 1.82x.
    const double batchMs =
        runBatch(templatePath, labels, table, dir.filePath(QStringLiteral("docx")), TOutputFormat::Native, 1);
    std::printf("batch of %d .docx, one job: %.0f ms, %.2f ms per document (built one by one: %.2f ms)\n", rows,
                batchMs, batchMs / rows, single);
    const int cores = QThread::idealThreadCount();
    const double parallelMs =
        runBatch(templatePath, labels, table, dir.filePath(QStringLiteral("docx-jobs")), TOutputFormat::Native, cores);
    std::printf(
        "batch of %d .docx, %d jobs: %.0f ms, %.2f ms per document; throughput %.2fx one job "
        "(target on two cores: 1.8x)\n",
        rows, cores, parallelMs, parallelMs / rows, batchMs / parallelMs);

    // The PDF run uses its own 50-row table and leaves Jobs at runBatch's default.
    if (pdf) {
        constexpr int PdfRows = 50;
        const TCsvTable small = ParseCsv(makeTable(names, PdfRows), QStringLiteral("bench.csv"));
        const double pdfMs =
            runBatch(templatePath, labels, small, dir.filePath(QStringLiteral("pdf")), TOutputFormat::Pdf);
        std::printf("batch of %d PDF: %.0f ms, %.1f ms per document (one LibreOffice start)\n", PdfRows, pdfMs,
                    pdfMs / PdfRows);
    }
    return 0;
}
