#pragma once

#include "core/batch/toutputformat.h"
#include "core/docengine/idocumentbackend.h"
#include "core/docengine/tlibreofficeconverter.h"
#include "core/tags/tagvalues.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class IDocumentBackend;
class IOutputFolder;
class TLabelsList;
class TSQLiteDB;
class TWordLabel;
struct TCsvTable;

// The values of one document of a batch: a table's row or a saved profile.
struct TBatchRow {
    int Number = 0; // 1-based; what "{#}" and the default name give
    int Line = 0;   // the table's line where the row starts; 0 for a profile
    QString Source; // how the summary names the row ("line 3", a profile's name)
    // Values by column name, matched as TTagValues matches them (a later
    // column of the same name wins). Rows of one table share their Columns.
    QStringList Columns;
    QStringList Cells;
    QString Error; // the row cannot be read, so nothing is built for it

    TTagValues Values() const;
};

// The rows of a table whose header names tags (matched as the grid matches
// them; a name with spaces around it also matches without them). Columns that
// name no tag are kept for the name pattern. Throws EBatchError naming the
// file and line when no column names one of tagNames or there are no rows.
QList<TBatchRow> BatchRowsFromCsv(const TCsvTable &table, const QStringList &tagNames);

// One row per saved profile, in the table's order, with the values auto-fill
// would give each of tagNames (the last of the profile's values whose name
// matches) and, for the name pattern, all of the profile's values. Passes on
// the database's errors.
QList<TBatchRow> BatchRowsFromProfiles(TSQLiteDB &db, const QStringList &tagNames);

struct TBatchRowResult;

struct TBatchJob {
    QString TemplateFileName;
    // The template already open and unchanged (the CLI opened it to scan);
    // when null the template is opened here. Either way it is read once.
    const IDocumentBackend *Template = nullptr;
    // The tags with the formatting their values get (the page's labels, or a
    // scan's); every occurrence, in document order.
    const TLabelsList *Labels = nullptr;
    bool MergeTags = true;
    // The value of a tag that the row has no column for ("" when unset);
    // asked once per label before any row is built, on the caller's thread.
    std::function<QString(const TWordLabel &)> Fallback;
    QString OutputFolder;
    QString NamePattern; // see TNamePattern; "" names after the template
    QStringList Columns; // the names the pattern may use; empty: any
    TOutputFormat Format = TOutputFormat::Native;
    // Which stories a template opened here is read with; the labels must
    // come from the same reading.
    TStories Stories = TStories::Main;
    // How long LibreOffice may take to convert a .doc template opened here;
    // the conversions to PDF and ODT have their own limit per file.
    int ConverterTimeoutMs = TLibreOfficeConverter::DefaultSingleTimeoutMs;
    // Rows built at once, each by a worker thread with its own copy of the
    // template; 0: one per processor core. Names, order and reports are
    // those of one job whatever the number.
    int Jobs = 0;
    // Called with each row's result as soon as it is final (a converted
    // batch's rows after the conversion), in row order, so that an
    // interrupted run leaves a true record of what was delivered.
    std::function<void(const TBatchRowResult &)> RowDone;
};

enum class TBatchStatus { Built, Failed, Cancelled };

struct TBatchRowResult {
    int Number = 0;
    int Line = 0;
    QString Source;
    TBatchStatus Status = TBatchStatus::Failed;
    QString OutputPath; // the document written (Built)
    QString Error;      // why not (Failed)
};

// Called after each step with the steps done and their total (a row built,
// a row converted); answering false cancels what has not been done.
using TBatchProgressFn = std::function<bool(int done, int total)>;

// Builds one document per row into job.OutputFolder, named by the pattern,
// never replacing a file (a clash gets " (2)", " (3)"...): each is written
// to a work folder inside the output folder and moved into place complete.
// PDF and ODT are converted after the builds by one LibreOffice start per
// worker, each on its share of the rows. A row that fails is reported and
// the others go on. Throws EBatchError or
// EWordError before any document is built: a bad pattern, PDF or ODT without
// LibreOffice, an output folder that cannot be written, a template that
// cannot be opened or written in the format.
QList<TBatchRowResult> RunBatch(const TBatchJob &job, const QList<TBatchRow> &rows, IOutputFolder &folder,
                                const TBatchProgressFn &progress = {});

// The distinct tag names of labels, in their order (case counts).
QStringList DistinctTagNames(const TLabelsList &labels);
