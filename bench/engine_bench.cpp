// Times the tag engine against the cost of merely reading and writing the
// same .docx package, on generated templates of 1,000 to 50,000 tags.
//   engine_bench [--sizes 1000,10000,50000] [--keep DIR]
// Every figure is measured in a process of its own, so that peak memory
// (ru_maxrss) belongs to that step alone.
#include "benchtemplate.h"
#include "core/docengine/idocumentbackend.h"
#include "core/platform/allocator.h"
#include "core/tags/documentbuild.h"
#include "core/tags/tlabelslist.h"
#include "core/tags/twordlabel.h"
#include "core/tags/twordreport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <pugixml.hpp>
#include <zip.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The floor: what any tool must do to change a .docx at all.
std::string readDocumentXml(const QString &path, zip_t **keep)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    zip_stat_t st;
    zip_stat(zip, "word/document.xml", 0, &st);
    std::string xml(st.size, '\0');
    zip_file_t *file = zip_fopen(zip, "word/document.xml", 0);
    zip_fread(file, xml.data(), st.size);
    zip_fclose(file);
    *keep = zip;
    return xml;
}

int childFloor(const QString &path, const QString &output, bool write)
{
    zip_t *source = nullptr;
    std::string xml = readDocumentXml(path, &source);
    pugi::xml_document doc;
    doc.load_buffer_inplace(xml.data(), xml.size());
    if (write) {
        struct Writer : pugi::xml_writer {
            std::string data;
            void write(const void *d, size_t n) override { data.append(static_cast<const char *>(d), n); }
        } writer;
        doc.save(writer, "", pugi::format_raw);
        int error = 0;
        ZipHandle out(zip_open(QFile::encodeName(output).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
        for (zip_int64_t i = 0; i < zip_get_num_entries(source, 0); ++i) {
            const char *name = zip_get_name(source, zip_uint64_t(i), 0);
            if (std::string(name) == "word/document.xml")
                addEntry(out.get(), name, writer.data);
            else
                zip_file_add(out.get(), name, zip_source_zip(out.get(), source, zip_uint64_t(i), 0, 0, -1),
                             ZIP_FL_ENC_UTF_8);
        }
        zip_close(out.get());
        out.release();
    }
    zip_discard(source);
    return 0;
}

// The same template as RTF, written by the engine's own RTF writer.
void writeRtfTemplate(const QString &docxPath, const QString &rtfPath)
{
    TWordReport word;
    word.OpenDocument(docxPath, false);
    word.SaveAsRTF(rtfPath);
}

// Reading an RTF file at all: its bytes into memory.
int childRtfRead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray data = file.readAll();
    return data.isEmpty() ? 1 : 0;
}

int childScan(const QString &path)
{
    TWordReport word;
    word.OpenDocument(path, false);
    TLabelsList labels;
    word.FindLabels(labels);
    return labels.Count() > 0 ? 0 : 1;
}

int childBuild(const QString &path, const QString &output, bool merge)
{
    // As quillform-cli build does it: the scan's document goes on to the
    // build. Timed from the opening, so that the template is read and parsed
    // once in the figure, as in the floor's.
    QElapsedTimer timer;
    timer.start();
    TLabelsList labels;
    TWordReport word;
    word.OpenDocument(path, false);
    word.FindLabels(labels);
    const QList<TBuildRow> rows = RowsForLabels(
        labels, merge, [](const TWordLabel &label) { return QStringLiteral("Value of ") + label.TagName; });
    TBuildOptions options;
    options.TemplateFileName = path;
    options.MergeTags = merge;
    options.OutputPath = output;
    BuildDocument(options, word.WordDoc()->TakeBackend(), rows);
    std::printf("%lld\n", static_cast<long long>(timer.nsecsElapsed()));
    return 0;
}

struct TFigure {
    double Ms = 0;
    double PeakMb = 0;
};

// Runs this program as a child for one step; its time is what the child
// printed (or the wall time of the whole child when it printed none).
TFigure measure(const QStringList &args)
{
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::exit(1);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        std::vector<QByteArray> storage{self};
        for (const QString &a : args)
            storage.push_back(a.toUtf8());
        std::vector<char *> argv;
        for (QByteArray &s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        execv(self.constData(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const qint64 wall = timer.nsecsElapsed();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "step failed: %s\n", qPrintable(args.join(QLatin1Char(' '))));
        std::exit(1);
    }
    const qint64 reported = output.empty() ? wall : std::stoll(output);
    return {reported / 1e6, usage.ru_maxrss / 1024.0};
}

TFigure best(const QStringList &args, int runs)
{
    TFigure result{1e18, 0};
    for (int i = 0; i < runs; ++i) {
        const TFigure f = measure(args);
        result.Ms = std::min(result.Ms, f.Ms);
        result.PeakMb = std::max(result.PeakMb, f.PeakMb);
    }
    return result;
}

// The best of several rounds of every step, one step after the other in
// each round: a burst of load from elsewhere on the machine then slows the
// engine and its floor alike instead of one of them.
std::vector<TFigure> bestInterleaved(const std::vector<QStringList> &steps, int runs)
{
    std::vector<TFigure> result(steps.size(), TFigure{1e18, 0});
    for (int i = 0; i < runs; ++i)
        for (size_t k = 0; k < steps.size(); ++k) {
            const TFigure f = measure(steps[k]);
            result[k].Ms = std::min(result[k].Ms, f.Ms);
            result[k].PeakMb = std::max(result[k].PeakMb, f.PeakMb);
        }
    return result;
}

// A child's own time, for steps whose whole process is the step.
int timed(const std::function<int()> &step)
{
    QElapsedTimer timer;
    timer.start();
    const int status = step();
    std::printf("%lld\n", static_cast<long long>(timer.nsecsElapsed()));
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    // The program's own steps start as the programs do; the floor stands for
    // a plain program and keeps the C library's defaults.
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0 && std::strcmp(argv[2], "read") != 0
        && std::strcmp(argv[2], "floor") != 0)
        UseHugePagesForTheHeap();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--child")) {
        const QString &step = args[2];
        const QString path = args.value(3), output = args.value(4);
        try {
            if (step == QLatin1String("read"))
                return timed([&] { return childFloor(path, output, false); });
            if (step == QLatin1String("floor"))
                return timed([&] { return childFloor(path, output, true); });
            if (step == QLatin1String("rtf-read"))
                return timed([&] { return childRtfRead(path); });
            if (step == QLatin1String("scan"))
                return timed([&] { return childScan(path); });
            if (step == QLatin1String("build-merged"))
                return childBuild(path, output, true);
            if (step == QLatin1String("build-unmerged"))
                return childBuild(path, output, false);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 2;
    }

    QList<int> sizes{1000, 10000, 50000};
    QString keep;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--sizes") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString &s : args[++i].split(QLatin1Char(',')))
                sizes << s.toInt();
        } else if (args[i] == QLatin1String("--keep") && i + 1 < args.size()) {
            keep = args[++i];
        }
    }
    QTemporaryDir temp;
    const QDir dir(keep.isEmpty() ? temp.path() : keep);
    QDir().mkpath(dir.path());

    std::printf("%-8s %-15s %10s %10s %8s %10s\n", "tags", "step", "ms", "floor ms", "ratio", "peak MB");
    QMap<QString, QMap<int, double>> ms;
    for (int tags : sizes) {
        const QString path = dir.filePath(QStringLiteral("bench-%1.docx").arg(tags));
        const QString out = dir.filePath(QStringLiteral("bench-%1-out.docx").arg(tags));
        writeTemplate(path, tags);
        const int runs = tags >= 50000 ? 2 : 5;
        const auto child = [&](const char *step, bool withOutput) {
            QStringList a{QStringLiteral("--child"), QString::fromLatin1(step), path};
            if (withOutput)
                a << out;
            return a;
        };
        const std::vector<QStringList> steps{child("read", false), child("floor", true), child("scan", false),
                                             child("build-merged", true), child("build-unmerged", true)};
        const std::vector<TFigure> figures = bestInterleaved(steps, runs);
        const TFigure &read = figures[0], &floor = figures[1], &scan = figures[2], &merged = figures[3],
                      &unmerged = figures[4];
        auto row = [&](const char *step, const TFigure &f, const TFigure &base) {
            std::printf("%-8d %-15s %10.1f %10.1f %8.2f %10.1f\n", tags, step, f.Ms, base.Ms, f.Ms / base.Ms, f.PeakMb);
            ms[QString::fromLatin1(step)][tags] = f.Ms;
        };
        row("read floor", read, read);
        row("full floor", floor, floor);
        row("scan", scan, read);
        row("build merged", merged, floor);
        row("build unmerged", unmerged, floor);
        std::printf("%-8d %-15s %10s %10s %8.2f %10s\n", tags, "memory", "", "", merged.PeakMb / floor.PeakMb,
                    "(build/floor)");
        std::fflush(stdout);
    }
    if (sizes.contains(10000)) {
        // The RTF template of 10,000 tags: the same content through the RTF back end.
        const QString docx = dir.filePath(QStringLiteral("bench-10000.docx"));
        const QString rtf = dir.filePath(QStringLiteral("bench-10000.rtf"));
        const QString out = dir.filePath(QStringLiteral("bench-10000-out.rtf"));
        writeRtfTemplate(docx, rtf);
        const TFigure read = best({QStringLiteral("--child"), QStringLiteral("rtf-read"), rtf}, 3);
        const TFigure scan = best({QStringLiteral("--child"), QStringLiteral("scan"), rtf}, 3);
        const TFigure merged = best({QStringLiteral("--child"), QStringLiteral("build-merged"), rtf, out}, 3);
        const TFigure unmerged = best({QStringLiteral("--child"), QStringLiteral("build-unmerged"), rtf, out}, 3);
        std::printf("\nRTF template, 10,000 tags (%lld KB):\n", static_cast<long long>(QFileInfo(rtf).size() / 1024));
        std::printf("%-8s %-15s %10.1f %10s %8s %10.1f\n", "rtf", "file read", read.Ms, "", "", read.PeakMb);
        std::printf("%-8s %-15s %10.1f %10s %8s %10.1f\n", "rtf", "scan", scan.Ms, "", "", scan.PeakMb);
        std::printf("%-8s %-15s %10.1f %10s %8s %10.1f\n", "rtf", "build merged", merged.Ms, "", "", merged.PeakMb);
        std::printf("%-8s %-15s %10.1f %10s %8s %10.1f\n", "rtf", "build unmerged", unmerged.Ms, "", "",
                    unmerged.PeakMb);
    }
    if (sizes.contains(10000) && sizes.contains(50000)) {
        std::printf("\ngrowth from 10,000 to 50,000 tags (5x the tags; linear is about 5):\n");
        for (auto it = ms.begin(); it != ms.end(); ++it)
            std::printf("  %-15s %.2f\n", qPrintable(it.key()), it.value()[50000] / it.value()[10000]);
    }
    std::printf(
        "\ntargets at 10,000 tags: scan <= 3x read floor, build <= 2x full floor, "
        "peak memory <= 3x floor; growth <= 6\n");
    return 0;
}
