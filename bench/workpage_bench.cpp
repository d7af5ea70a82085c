// Times the work page on the 10,000-tag bench template: the load in the page
// (scan, RTF copy, preview, grid) against the core's scan plus RTF copy, and
// the painting of one screen of the 10,000-row grid.
//   workpage_bench [TAGS]
#include "benchtemplate.h"
#include "scriptedprompter.h"
#include "tags/tlabelslist.h"
#include "tags/twordreport.h"
#include "workpage/tstringgrid.h"
#include "workpage/tworkarea.h"
#include "workpage/tworkpage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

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
    word.FindLabels(labels, QStringLiteral("{{"), QStringLiteral("}}"));
    word.SaveAsRTF(rtf);
    word.CloseDocument();
    return msSince(timer);
}

} // namespace

int main(int argc, char *argv[])
{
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
        workPage = std::make_unique<TWorkPage>(prompter, nullptr, nullptr);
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
    std::printf("load in the page       %8.1f ms   (%.2fx the core; target <= 3x)\n", page, page / core);
    std::printf("paint one grid screen  %8.1f ms   (slowest of %d; target < 50 ms)\n", paint, screens);
    return 0;
}
