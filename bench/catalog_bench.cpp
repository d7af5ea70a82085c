// Lists a catalog folder of 5,000 entries into the catalog tree and prints
// how long that takes (target: under 200 ms).
#include "core/catalog/catalogfiles.h"
#include "ui/catalog/tcatalogtree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Entries = 5000;
constexpr int Runs = 5;

// 4,000 templates, 500 other files, 500 folders (every other one holding a
// template), so each listing also decides 500 expand buttons.
bool makeCatalog(const QString &root)
{
    for (int i = 0; i < Entries; ++i) {
        const QString name = QStringLiteral("entry%1").arg(i, 4, 10, QLatin1Char('0'));
        if (i % 10 == 0) {
            if (!QDir().mkpath(root + QLatin1Char('/') + name))
                return false;
            if (i % 20 == 0) {
                QFile inner(root + QLatin1Char('/') + name + QStringLiteral("/inner.docx"));
                if (!inner.open(QIODevice::WriteOnly))
                    return false;
            }
            continue;
        }
        const char *extension = i % 10 == 5 ? ".txt" : i % 3 == 0 ? ".docx" : i % 3 == 1 ? ".rtf" : ".DOC";
        QFile file(root + QLatin1Char('/') + name + QString::fromLatin1(extension));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("catalog"));
    if (!dir.isValid() || !QDir().mkpath(root) || !makeCatalog(root)) {
        std::fprintf(stderr, "cannot create the catalog in %s\n", qPrintable(dir.path()));
        return 1;
    }

    TCatalogTree tree;
    tree.resize(225, 600);
    tree.show();
    QList<double> core, fill, expand;
    int shown = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        shown = int(ListTemplateEntries(root).Entries.size());
        core << timer.nsecsElapsed() / 1e6;

        // First catalog: listed by the rebuild itself, then painted.
        timer.restart();
        tree.FillTree({{QStringLiteral("Bench"), root}});
        tree.repaint();
        fill << timer.nsecsElapsed() / 1e6;

        // Collapse and expand again: drop 4,500 nodes, read the disk, add them anew.
        QTreeWidgetItem *node = tree.topLevelItem(0);
        timer.restart();
        node->setExpanded(false);
        node->setExpanded(true);
        tree.repaint();
        expand << timer.nsecsElapsed() / 1e6;
    }

    std::printf("catalog of %d entries, %d shown, median of %d runs\n", Entries, shown, Runs);
    std::printf("  listing the folder (core):        %8.1f ms\n", median(core));
    std::printf("  FillTree with the folder listed:  %8.1f ms  (target < 200 ms)\n", median(fill));
    std::printf("  collapse and expand again:        %8.1f ms  (target < 200 ms)\n", median(expand));
    return 0;
}
