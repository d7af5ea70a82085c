#pragma once

#include "core/tags/twordreport.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TLabelsList;
class TWordLabel;

// One grid row of a build: the tag it fills and its value.
struct TBuildRow {
    const TWordLabel *Label = nullptr; // rows without a label are skipped
    QString Value;
};

struct TBuildOptions {
    QString TemplateFileName;
    bool MergeTags = false;
    // Also fill headers, footers, notes and text boxes (TStories::All); the
    // rows must come from a scan made the same way.
    bool AllStories = false;
    // How long LibreOffice may take to convert a .doc template opened here.
    int ConverterTimeoutMs = TLibreOfficeConverter::DefaultSingleTimeoutMs;
    // Where the new document goes: OutputPath when set (its format by its
    // extension: .docx or .rtf), else a new file under HandOver.OutputFolder
    // handed to the desktop.
    QString OutputPath;
    THandOverTarget HandOver;
    // Also give the filled content as plain text and as RTF (for the
    // clipboard); each costs another pass over the new document.
    bool WantText = false;
    bool WantRtf = false;
};

struct TBuildResult {
    QString OutputPath; // the file written
    bool HandedOver = false;
    QString PlainText; // the filled content as plain text, lines ended by LF (WantText)
    QByteArray Rtf;    // the filled content as RTF (WantRtf)
};

using TProgressFn = std::function<void(int)>;

// Opens the template afresh, replaces every row's tag by its value (every
// occurrence in merged mode, the next one otherwise), and writes the new
// document. Progress goes 5, 15, then per row, then 90. Throws EWordError; the
// template file is never written.
TBuildResult BuildDocument(const TBuildOptions &options, const QList<TBuildRow> &rows,
                           const TProgressFn &progress = {});
// The same from the template already open: the document the rows' scan read
// (with the same stories), used up by the build instead of reading the file
// again, which would cost the time and the memory of a second copy.
TBuildResult BuildDocument(const TBuildOptions &options, std::unique_ptr<IDocumentBackend> scanned,
                           const QList<TBuildRow> &rows, const TProgressFn &progress = {});

// Queues each row's replacement in the document open in word: every
// occurrence of its tag when merged, the next one otherwise. Progress as
// BuildDocument reports it for the rows.
void ReplaceRows(TWordReport &word, const QList<TBuildRow> &rows, bool merged, const TProgressFn &progress = {});

// The document filled with the rows' values in memory, by the replacements
// a build makes: what BuildDocument writes, for showing it before a build.
std::unique_ptr<IDocumentBackend> FillDocument(std::unique_ptr<IDocumentBackend> document, const QList<TBuildRow> &rows,
                                               bool merged);

// The rows a build has for the labels of a scan: one per occurrence, or in
// merged mode one per distinct tag text (its first occurrence), each with
// the value valueOf gives for the label.
QList<TBuildRow> RowsForLabels(const TLabelsList &labels, bool merged,
                               const std::function<QString(const TWordLabel &)> &valueOf);

// The progress position after the row at index (0-based) of rowCount data
// rows: the grid's step (50 div (rows + heading) - 1) where that is positive,
// else proportionally from 15 to 90 so the bar never stalls or runs back.
int BuildProgressAfterRow(int index, int rowCount);

// Throws EWordError when outputPath names the template itself (the same
// file however spelled, through links): writing there would destroy it.
void RefuseOutputOntoTemplate(const QString &outputPath, const QString &templatePath);

// The save format for an output file's extension; throws EWordError for others.
TSaveFormat SaveFormatForPath(const QString &path);
