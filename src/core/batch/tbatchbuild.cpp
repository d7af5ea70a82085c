#include "core/batch/tbatchbuild.h"

#include "core/batch/ebatcherror.h"
#include "core/batch/ioutputfolder.h"
#include "core/batch/tcsvtable.h"
#include "core/batch/tnamepattern.h"
#include "core/db/tprofilesmanager.h"
#include "core/docengine/savedocument.h"
#include "core/docengine/tlibreofficeconverter.h"
#include "core/platform/interruptcleanup.h"
#include "core/platform/tatomicfile.h"
#include "core/tags/documentbuild.h"
#include "core/tags/tlabelslist.h"
#include "core/tags/twordlabel.h"
#include "core/tags/twordreport.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

bool namesATag(const QString &column, const QStringList &tagNames)
{
    return std::any_of(tagNames.cbegin(), tagNames.cend(),
                       [&column](const QString &tag) { return SameTagName(tag, column); });
}

// Two columns that name one tag equally closely would leave the value to
// whichever comes last, and the other column's values would be dropped
// without a word. Throws EBatchError naming the line and both columns.
void refuseTagNamedTwice(const TCsvTable &table, const QStringList &keys, const QStringList &tagNames)
{
    for (const QString &tag : tagNames) {
        int best = -1;
        QList<qsizetype> columns;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const int closeness = TagNameCloseness(keys[i], tag);
            if (closeness < 0 || (best >= 0 && closeness > best))
                continue;
            if (closeness != best)
                columns.clear();
            best = closeness;
            columns << i;
        }
        if (columns.size() > 1)
            throw EBatchError(QStringLiteral("%1: line %2: the header names the tag \"%3\" twice (columns %4 and %5)")
                                  .arg(table.Source)
                                  .arg(table.HeaderLine)
                                  .arg(tag)
                                  .arg(columns[0] + 1)
                                  .arg(columns[1] + 1));
    }
}

// Removes the work folder on every path out of the batch.
class TWorkFolder {
public:
    TWorkFolder(IOutputFolder &folder, const QString &outputFolder)
        : FFolder(folder), FPath(folder.makeWorkFolder(outputFolder)), FCleanupSlot(InterruptCleanup::addPath(FPath))
    {
    }
    ~TWorkFolder()
    {
        InterruptCleanup::remove(FCleanupSlot);
        FFolder.removeWorkFolder(FPath);
    }
    TWorkFolder(const TWorkFolder &) = delete;
    TWorkFolder &operator=(const TWorkFolder &) = delete;
    const QString &path() const { return FPath; }

private:
    IOutputFolder &FFolder;
    QString FPath;
    int FCleanupSlot; // removed also when the batch is interrupted
};

// The clash number to try first for each name a batch delivers: the numbers
// below it are taken, so rows sharing one name cost one try each, not one
// per row before them.
using TClashNumbers = QHash<QString, int>;

// Moves a finished document into the output folder under base.extension,
// or base (2).extension and so on where that name is taken.
QString deliver(IOutputFolder &folder, TClashNumbers &clashes, const QString &from, const QString &outputFolder,
                const QString &base, const QString &extension)
{
    try {
        return MoveToFreeName(from, outputFolder, base, extension, &clashes[base + QLatin1Char('.') + extension],
                              [&folder](const QString &source, const QString &target, QString *error) {
                                  return folder.moveNoReplace(source, target, error);
                              });
    } catch (const EWriteError &e) {
        throw EBatchError(e.message());
    }
}

// The column of each tag name, worked out once for all rows that have the
// same columns: looking values up by name for every tag of every row would
// cost tags x columns per row.
class TColumnIndex {
public:
    // The cell index for name in row, or -1.
    int indexOf(const TBatchRow &row, const QString &name)
    {
        if (row.Columns != FColumns) {
            FColumns = row.Columns;
            FByName.clear();
            FLookup = TTagValues();
            for (qsizetype i = 0; i < FColumns.size(); ++i)
                FLookup.Set(FColumns[i], QString::number(i));
        }
        const auto cached = FByName.constFind(name);
        if (cached != FByName.cend())
            return *cached;
        bool found = false;
        const QString index = FLookup.ValueFor(name, &found);
        const int column = found ? index.toInt() : -1;
        FByName.insert(name, column);
        return column;
    }

private:
    QStringList FColumns;
    TTagValues FLookup;
    QHash<QString, int> FByName;
};

QString nameOf(const TNamePattern &pattern, const TBatchRow &row, TColumnIndex &columns)
{
    return pattern.NameFor(row.Number, [&](const QString &column) {
        const int index = columns.indexOf(row, column);
        return index >= 0 ? row.Cells.value(index) : QString();
    });
}

} // namespace

TTagValues TBatchRow::Values() const
{
    TTagValues values;
    for (qsizetype i = 0; i < Columns.size() && i < Cells.size(); ++i)
        values.Set(Columns[i], Cells[i]);
    return values;
}

QStringList DistinctTagNames(const TLabelsList &labels)
{
    QStringList names;
    QSet<QString> seen;
    for (const TWordLabel *label : labels) {
        if (seen.contains(label->TagName))
            continue;
        seen.insert(label->TagName);
        names << label->TagName;
    }
    return names;
}

QList<TBatchRow> BatchRowsFromCsv(const TCsvTable &table, const QStringList &tagNames)
{
    QStringList keys;
    bool anyTag = false;
    for (const QString &cell : table.Header) {
        QString key = cell;
        if (!namesATag(key, tagNames) && namesATag(key.trimmed(), tagNames))
            key = key.trimmed();
        anyTag = anyTag || (!key.isEmpty() && namesATag(key, tagNames));
        keys << key;
    }
    if (!anyTag)
        throw EBatchError(QStringLiteral("%1: line %2: no column of the header names a tag of the template "
                                         "(its tags: %3)")
                              .arg(table.Source)
                              .arg(table.HeaderLine)
                              .arg(tagNames.join(QStringLiteral(", "))));
    refuseTagNamedTwice(table, keys, tagNames);
    if (table.Records.isEmpty())
        throw EBatchError(QStringLiteral("%1: there are no rows below the header").arg(table.Source));

    QList<TBatchRow> rows;
    for (const TCsvRecord &record : table.Records) {
        TBatchRow row;
        row.Number = int(rows.size()) + 1;
        row.Line = record.Line;
        row.Source = QStringLiteral("line %1").arg(record.Line);
        row.Error = record.Error;
        if (row.Error.isEmpty()) {
            row.Columns = keys;
            row.Cells = record.Cells;
        }
        rows.append(std::move(row));
    }
    return rows;
}

QList<TBatchRow> BatchRowsFromProfiles(TSQLiteDB &db, const QStringList &tagNames)
{
    TProfilesManager profiles(db);
    QList<TBatchRow> rows;
    const int count = profiles.Count();
    for (int i = 0; i < count; ++i) {
        TProfileData profile;
        profiles.GetProfile(i, profile);
        TAutoFillTags tags;
        profiles.GetAutoFillTags(profile.Id, tags);
        TBatchRow row;
        row.Number = i + 1;
        row.Source = profile.Name;
        for (const TTagData &tag : tags) {
            row.Columns << tag.TagName;
            row.Cells << tag.TagValue;
        }
        // Auto-fill writes each of the profile's values into every row of a
        // matching name, so the last match wins; an exact key gives that.
        for (const QString &name : tagNames) {
            const auto last = std::find_if(tags.crbegin(), tags.crend(),
                                           [&name](const TTagData &t) { return SameTagName(t.TagName, name); });
            if (last != tags.crend()) {
                row.Columns << name;
                row.Cells << last->TagValue;
            }
        }
        rows.append(std::move(row));
    }
    return rows;
}

namespace {

// What a run needs at every row: settled before the first document.
struct TBatchRun {
    const TBatchJob &Job;
    IOutputFolder &Folder;
    const IDocumentBackend &Template;
    const TNamePattern &Pattern;
    QString WorkFolder;
    TSaveFormat SaveFormat;
    QString BuiltExtension; // of the documents in the work folder
    QString FinalExtension; // of the documents delivered
    TColumnIndex Columns;
    TClashNumbers Clashes;
    int Workers = 1; // rows built, and LibreOffice processes run, at once
};

// The value of each label that a row has no column for, asked of the job's
// fallback once, before any worker starts: the fallback may read the caller's
// state, which only the caller's thread may touch.
using TFallbacks = QHash<const TWordLabel *, QString>;

TFallbacks fallbacksOf(const TBatchJob &job)
{
    TFallbacks fallbacks;
    if (job.Fallback)
        for (const TWordLabel *label : *job.Labels)
            fallbacks.insert(label, job.Fallback(*label));
    return fallbacks;
}

// Builds the row's document from a copy of the template into the work
// folder under name. Throws what the engine throws. Safe on any thread with
// its own columns: the template is only read, to be copied.
void buildRow(const TBatchRun &run, const TFallbacks &fallbacks, TColumnIndex &columns, const TBatchRow &row,
              const QString &name)
{
    if (!row.Error.isEmpty())
        throw EBatchError(row.Error);
    TWordReport word;
    word.OpenBackend(run.Template.Clone(), false);
    const QList<TBuildRow> buildRows = RowsForLabels(*run.Job.Labels, run.Job.MergeTags, [&](const TWordLabel &label) {
        const int column = columns.indexOf(row, label.TagName);
        return column >= 0 ? row.Cells.value(column) : fallbacks.value(&label);
    });
    for (const TBuildRow &b : buildRows)
        word.ReplaceLabel(*b.Label, b.Value, run.Job.MergeTags);
    word.CopyToNewDocument();
    // Synced by the caller, just before delivery: a worker goes on building.
    const TDeferredSync deferred;
    SaveDocumentAs(word.NewDocument()->Backend(), QDir(run.WorkFolder).filePath(name), run.SaveFormat);
}

// Builds rows ahead on worker threads while the caller takes them in row
// order, so that names, delivery and reports stay those of one job. With one
// worker no thread is started: take() builds the row itself.
class TRowBuilder {
public:
    // build(i, columns) builds row i, throwing what buildRow throws.
    using TBuild = std::function<void(qsizetype, TColumnIndex &)>;

    TRowBuilder(int workers, qsizetype count, TBuild build) : FBuild(std::move(build)), FOutcomes(size_t(count))
    {
        if (workers <= 1 || count <= 1)
            return;
        try {
            for (int w = 0; w < qMin<qsizetype>(workers, count); ++w)
                FThreads.emplace_back([this, count] { work(count); });
        } catch (const std::system_error &) {
            // Out of threads: those started share the rows, or with none
            // started, take() builds each row itself.
        }
    }
    ~TRowBuilder()
    {
        cancel();
        for (std::thread &thread : FThreads)
            thread.join();
    }
    TRowBuilder(const TRowBuilder &) = delete;
    TRowBuilder &operator=(const TRowBuilder &) = delete;

    // Waits for row i; "" when built, else why not.
    QString take(qsizetype i)
    {
        if (FThreads.empty()) {
            buildOne(i, FColumns);
        } else {
            std::unique_lock lock(FLock);
            FDone.wait(lock, [&] { return FOutcomes[size_t(i)].Finished; });
        }
        return FOutcomes[size_t(i)].Error;
    }
    // Rows not begun are not built.
    void cancel() { FCancelled = true; }

private:
    struct TOutcome {
        bool Finished = false;
        QString Error;
    };

    void work(qsizetype count)
    {
        TColumnIndex columns; // its cache is the worker's own
        for (qsizetype i = FNext++; i < count; i = FNext++) {
            if (FCancelled) {
                finish(i, QStringLiteral("cancelled"));
                continue;
            }
            buildOne(i, columns);
        }
    }

    void buildOne(qsizetype i, TColumnIndex &columns)
    {
        QString error;
        try {
            FBuild(i, columns);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
            if (error.isEmpty())
                error = QStringLiteral("the document could not be built");
        }
        finish(i, error);
    }

    void finish(qsizetype i, const QString &error)
    {
        {
            std::lock_guard lock(FLock);
            FOutcomes[size_t(i)] = {true, error};
        }
        FDone.notify_all();
    }

    TBuild FBuild;
    std::vector<TOutcome> FOutcomes;
    TColumnIndex FColumns; // for builds on the caller's thread
    std::atomic<qsizetype> FNext{0};
    std::atomic<bool> FCancelled{false};
    std::mutex FLock;
    std::condition_variable FDone;
    std::vector<std::thread> FThreads; // last: they start once all else is ready
};

// Converts names with one LibreOffice per worker, each on a contiguous slice
// with a profile of its own, so that they run side by side; reported gets
// the files done by all of them and may stop them. Returns false when it
// stopped them; throws the first failure of any.
bool convertOnWorkers(const QString &folder, const QStringList &names, const QString &format, const QString &outName,
                      int workers, const std::function<bool(int)> &reported)
{
    workers = int(qBound<qsizetype>(1, qsizetype(workers), names.size()));
    if (workers == 1)
        return TLibreOfficeConverter::ConvertAll(folder, names, format, outName, reported);
    const qsizetype perWorker = (names.size() + workers - 1) / workers;
    std::atomic<int> done{0};
    std::atomic<int> running{0};
    std::atomic<bool> stop{false};
    std::vector<QString> failures(static_cast<size_t>(workers));
    std::vector<char> finished(size_t(workers), 1);
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        const QStringList slice = names.mid(w * perWorker, perWorker);
        if (slice.isEmpty())
            continue;
        ++running;
        threads.emplace_back([&, w, slice] {
            int mine = 0;
            try {
                finished[size_t(w)] = TLibreOfficeConverter::ConvertAll(folder, slice, format, outName, [&](int n) {
                    done += n - std::exchange(mine, n);
                    return !stop;
                });
            } catch (const std::exception &e) {
                failures[size_t(w)] = QString::fromUtf8(e.what());
                stop = true; // the batch fails as a whole, as with one LibreOffice
            }
            --running;
        });
    }
    // Progress and cancelling stay on the caller's thread.
    while (running > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (reported && !stop && !reported(done))
            stop = true;
    }
    for (std::thread &thread : threads)
        thread.join();
    for (const QString &failure : failures)
        if (!failure.isEmpty())
            throw EBatchError(failure);
    if (reported && !stop)
        reported(done);
    return !stop && std::all_of(finished.cbegin(), finished.cend(), [](char f) { return f != 0; });
}

// Converts the built documents of the rows still Built (their work names in
// names) in one LibreOffice start per worker and delivers them; cancelled, they are
// Cancelled, and a row LibreOffice left out Failed.
void convertAndDeliver(TBatchRun &run, const QList<TBatchRow> &rows, const QStringList &names,
                       QList<TBatchRowResult> &results, const std::function<bool(int)> &reported)
{
    QStringList toConvert;
    for (qsizetype i = 0; i < results.size(); ++i)
        if (results[i].Status == TBatchStatus::Built)
            toConvert << names[i];
    const QString outName = QStringLiteral("converted");
    bool finished = true;
    QString failure;
    try {
        finished = convertOnWorkers(run.WorkFolder, toConvert, OutputFormatName(run.Job.Format), outName, run.Workers,
                                    reported);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    const QDir convertedDir(QDir(run.WorkFolder).filePath(outName));
    for (qsizetype i = 0; i < results.size(); ++i) {
        TBatchRowResult &result = results[i];
        if (result.Status != TBatchStatus::Built)
            continue;
        if (!finished) {
            result.Status = TBatchStatus::Cancelled;
            continue;
        }
        const QString converted =
            convertedDir.filePath(QFileInfo(names[i]).completeBaseName() + QLatin1Char('.') + run.FinalExtension);
        try {
            if (!failure.isEmpty())
                throw EBatchError(failure);
            if (!QFileInfo(converted).isFile() || QFileInfo(converted).size() == 0)
                throw EBatchError(QStringLiteral("LibreOffice could not convert the document into %1")
                                      .arg(run.FinalExtension.toUpper()));
            SyncWrittenFile(converted);
            result.OutputPath = deliver(run.Folder, run.Clashes, converted, run.Job.OutputFolder,
                                        nameOf(run.Pattern, rows[i], run.Columns), run.FinalExtension);
        } catch (const std::exception &e) {
            result.Status = TBatchStatus::Failed;
            result.Error = QString::fromUtf8(e.what());
        }
    }
}

} // namespace

QList<TBatchRowResult> RunBatch(const TBatchJob &job, const QList<TBatchRow> &rows, IOutputFolder &folder,
                                const TBatchProgressFn &progress)
{
    Q_ASSERT(job.Labels);
    const TNamePattern pattern(job.NamePattern, QFileInfo(job.TemplateFileName).completeBaseName(), job.Columns);
    // Known before the template opens: a .doc builds into .docx, like a .docx.
    const bool convert = NeedsConversion(job.Format, BuiltExtensionFor(job.TemplateFileName));
    if (convert && !LibreOfficeAvailable())
        throw EBatchError(TLibreOfficeConverter::MissingForOutput(OutputFormatName(job.Format)));
    std::unique_ptr<IDocumentBackend> opened;
    if (!job.Template)
        opened = OpenDocumentBackend(job.TemplateFileName, job.Stories, job.ConverterTimeoutMs);
    const IDocumentBackend &templateDoc = job.Template ? *job.Template : *opened;
    const QString native = templateDoc.NativeExtension();
    const TWorkFolder work(folder, job.OutputFolder);

    const bool toRtf = job.Format == TOutputFormat::Rtf;
    const QString builtExtension = toRtf ? QStringLiteral("rtf") : native;
    TBatchRun run{job,
                  folder,
                  templateDoc,
                  pattern,
                  work.path(),
                  toRtf ? TSaveFormat::Rtf : TSaveFormat::Native,
                  builtExtension,
                  convert ? OutputFormatName(job.Format) : builtExtension,
                  TColumnIndex(),
                  TClashNumbers()};

    const int total = int(rows.size()) * (convert ? 2 : 1);
    int done = 0;
    bool cancelled = false;
    const auto step = [&] {
        ++done;
        if (progress && !cancelled && !progress(done, total))
            cancelled = true;
    };
    QList<TBatchRowResult> results;
    QStringList names; // each row's document in the work folder
    // Named by position: numbers come from the caller and need not be unique.
    for (qsizetype i = 0; i < rows.size(); ++i)
        names << QStringLiteral("row-%1.%2").arg(i + 1).arg(run.BuiltExtension);
    const TFallbacks fallbacks = fallbacksOf(job);
    const int workers = job.Jobs > 0 ? job.Jobs : QThread::idealThreadCount();
    run.Workers = workers;
    TRowBuilder builder(workers, rows.size(), [&](qsizetype i, TColumnIndex &columns) {
        buildRow(run, fallbacks, columns, rows[i], names[i]);
    });
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TBatchRow &row = rows[i];
        TBatchRowResult result{row.Number, row.Line, row.Source, TBatchStatus::Built, {}, {}};
        try {
            if (cancelled) {
                builder.cancel();
                // What workers built ahead is left in the work folder, which goes.
                result.Status = TBatchStatus::Cancelled;
            } else if (const QString error = builder.take(i); !error.isEmpty()) {
                throw EBatchError(error);
            }
            if (result.Status == TBatchStatus::Built && !convert) {
                const QString built = QDir(run.WorkFolder).filePath(names[i]);
                SyncWrittenFile(built);
                result.OutputPath = deliver(folder, run.Clashes, built, job.OutputFolder,
                                            nameOf(pattern, row, run.Columns), run.FinalExtension);
            }
        } catch (const std::exception &e) {
            result.Status = TBatchStatus::Failed;
            result.Error = QString::fromUtf8(e.what());
        }
        results.append(result);
        if (!convert && job.RowDone)
            job.RowDone(result);
        if (result.Status != TBatchStatus::Cancelled)
            step();
    }
    if (!convert)
        return results;
    if (cancelled) {
        for (TBatchRowResult &result : results) {
            if (result.Status == TBatchStatus::Built)
                result.Status = TBatchStatus::Cancelled;
            if (job.RowDone)
                job.RowDone(result);
        }
        return results;
    }
    const int builtSteps = done;
    convertAndDeliver(run, rows, names, results, [&](int reported) {
        while (done < builtSteps + reported && done < total)
            step();
        return !cancelled;
    });
    // Converted rows are known only once LibreOffice is done with them all.
    if (job.RowDone)
        for (const TBatchRowResult &result : results)
            job.RowDone(result);
    if (progress && !cancelled)
        progress(total, total);
    return results;
}
