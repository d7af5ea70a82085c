// Times the work page on the 10,000-tag bench template: the load in the page
// (scan, RTF copy, preview, grid) against the core's scan plus RTF copy, and
// the painting of one screen of the 10,000-row grid; then the update of the
// preview with values on templates of 1,000 tags (about 100 pages) and
// 10,000 tags (about 1,000 pages), beside the template's own preview (flow
// export and import) as a floor.
//   workpage_bench [TAGS]
#include "benchtemplate.h"
#include "core/docengine/idocumentbackend.h"
#include "core/docengine/tflowdocument.h"
#include "core/platform/allocator.h"
#include "core/tags/tlabelslist.h"
#include "core/tags/twordreport.h"
#include "scriptedprompter.h"
#include "ui/workpage/previewimporter.h"
#include "ui/workpage/tstringgrid.h"
#include "ui/workpage/tworkarea.h"
#include "ui/workpage/tworkpage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>

namespace {

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

double coreLoad(const QString &path, const QString &rtf)
{
    QElapsedTimer timer;
    timer.start();
    TWordReport word;
    word.OpenDocument(path, false);
    TLabelsList labels;
    word.FindLabels(labels);
    word.SaveAsRTF(rtf);
    word.CloseDocument();
    return msSince(timer);
}

// The preview with values filled again after a change, on a template of
// the given size, every row with a value; printed beside the floor.
void previewUpdate(const QString &folder, int tags, double targetMs)
{
    const QString path = QDir(folder).filePath(QStringLiteral("preview-%1.docx").arg(tags));
    writeTemplate(path, tags);
    double floor = 1e18, update = 1e18;
    for (int i = 0; i < 3; ++i) {
        const std::unique_ptr<IDocumentBackend> backend = OpenDocumentBackend(path);
        QElapsedTimer timer;
        timer.start();
        QTextDocument document;
        ImportFlowDocument(backend->ExportFlow(), document);
        floor = std::min(floor, msSince(timer));
    }
    TScriptedPrompter prompter;
    TWorkPage page(prompter, nullptr, nullptr, nullptr);
    page.resize(1000, 700);
    page.show();
    page.LoadTemplate(path, false);
    TStringGrid &grid = *page.Area()->WorkGrid;
    for (int r = 1; r < grid.RowCount(); ++r)
        grid.SetCell(2, r, QStringLiteral("Value of row %1").arg(r));
    page.SetShowValues(true);
    for (int i = 0; i < 3; ++i) {
        grid.SetCell(2, 1, QStringLiteral("Typed %1").arg(i));
        QElapsedTimer timer;
        timer.start();
        page.Area()->RefillPreview();
        update = std::min(update, msSince(timer));
    }
    std::printf(
        "preview with values, %5d tags: update %8.1f ms (target < %.0f ms); template preview "
        "%7.1f ms; %.2fx\n",
        tags, update, targetMs, floor, update / floor);
}

} // namespace

int main(int argc, char *argv[])
{
    UseHugePagesForTheHeap();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int tags = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.docx"));
    writeTemplate(path, tags);

    double core = 1e18, page = 1e18;
    for (int i = 0; i < 3; ++i)
        core = std::min(core, coreLoad(path, dir.filePath(QStringLiteral("copy.rtf"))));

    TScriptedPrompter prompter;
    std::unique_ptr<TWorkPage> workPage;
    for (int i = 0; i < 3; ++i) {
        workPage = std::make_unique<TWorkPage>(prompter, nullptr, nullptr, nullptr);
        workPage->resize(1000, 700);
        workPage->show();
        QElapsedTimer timer;
        timer.start();
        workPage->LoadTemplate(path, false);
        page = std::min(page, msSince(timer));
    }

    // One screen of the grid, painted at several scroll positions.
    TStringGrid *grid = workPage->Area()->WorkGrid;
    QPixmap target(grid->viewport()->size());
    double paint = 0;
    const int screens = 20;
    for (int i = 0; i < screens; ++i) {
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() * i / screens);
        QElapsedTimer timer;
        timer.start();
        grid->viewport()->render(&target);
        paint = std::max(paint, msSince(timer));
    }

    std::printf("template: %d tag occurrences, grid of %d rows\n", tags, grid->RowCount() - 1);
    std::printf("core scan + RTF copy   %8.1f ms\n", core);
    std::printf("load in the page       %8.1f ms   (%.2fx the core; target <= 1.5x)\n", page, page / core);
    std::printf("paint one grid screen  %8.1f ms   (slowest of %d; target < 50 ms)\n", paint, screens);
    workPage.reset();
    previewUpdate(dir.path(), 1000, 100);
    previewUpdate(dir.path(), 10000, 1000);
    return 0;
}
