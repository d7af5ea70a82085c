/*
 * Turns a template and a list of tag rows into a filled document. BuildDocument checks the output
 * path first, opens the template (or takes over an already scanned backend) in a TWordReport, and
 * lets ReplaceRows queue one replacement per row. It then copies the result into a new document
 * and saves it, or hands it to the desktop, extracting plain text and RTF when asked. FillDocument
 * runs the same replacement steps in memory only, while RowsForLabels and BuildProgressAfterRow
 * supply the rows and the progress positions the build uses.
 */
#include "core/tags/documentbuild.h"

#include "core/docengine/rtf/rtfwriter.h"
#include "core/docengine/savedocument.h"
#include "core/docengine/tflowdocument.h"
#include "core/platform/paths.h"
#include "core/tags/twordlabel.h"

#include "core/tags/tlabelslist.h"

#include <QFileInfo>
#include <QSet>

namespace {

// The main text as plain text: cells separated by tabs, rows and paragraphs
// by line feeds.
QString plainTextOf(QString story)
{
    // The doubled mark is replaced first as a row end, because after the single replacement it
    // would become two tabs: "A\r\aB\r\a\r\a" gives "A\tB\n".
    story.replace(QStringLiteral("\r\a\r\a"), QStringLiteral("\n"));
    story.replace(QStringLiteral("\r\a"), QStringLiteral("\t"));
    // The remaining paragraph, line-break and page-break characters all become line feeds.
    for (QChar &c : story)
        if (c == QLatin1Char('\r') || c == QChar(0x0B) || c == QChar(0x0C))
            c = QLatin1Char('\n');
    return story;
}

} // namespace

QList<TBuildRow> RowsForLabels(const TLabelsList &labels, bool merged,
                               const std::function<QString(const TWordLabel &)> &valueOf)
{
    QList<TBuildRow> rows;
    QSet<QString> seen;
    for (const TWordLabel *label : labels) {
        // In merged mode a tag text seen before is skipped, so each row keeps the first label with
        // that text; otherwise every label gets its own row.
        if (merged && seen.contains(label->TagText))
            continue;
        seen.insert(label->TagText);
        rows.append({label, valueOf(*label)});
    }
    return rows;
}

int BuildProgressAfterRow(int index, int rowCount)
{
    // For 4 rows the step is 50/5 - 1 = 9, so the rows end at 24, 33, 42 and 51. From 25 rows on
    // the step is 0 or less and positions run from 15 to 90 in proportion; with 60 rows the last
    // one gives 15 + 75*60/60 = 90.
    const int step = 50 / (rowCount + 1) - 1;
    if (step > 0)
        return 15 + step * (index + 1);
    return 15 + 75 * (index + 1) / qMax(rowCount, 1);
}

void RefuseOutputOntoTemplate(const QString &outputPath, const QString &templatePath)
{
    if (Paths::sameFile(outputPath, templatePath))
        throw EWordError(WordConst::ErrWriteFailed,
                         QStringLiteral("%1: this is the template %2 itself, which would be overwritten; "
                                        "choose another output file")
                             .arg(outputPath, templatePath));
}

TSaveFormat SaveFormatForPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("docx"))
        return TSaveFormat::Docx;
    if (suffix == QLatin1String("rtf"))
        return TSaveFormat::Rtf;
    throw EWordError(WordConst::ErrUnsupported,
                     QStringLiteral("%1: unsupported output type (use .docx or .rtf)").arg(path));
}

void ReplaceRows(TWordReport &word, const QList<TBuildRow> &rows, bool merged, const TProgressFn &progress)
{
    for (int i = 0; i < rows.size(); ++i) {
        // Skipped rows still count in the index passed to the progress function.
        if (!rows[i].Label)
            continue;
        word.ReplaceLabel(*rows[i].Label, rows[i].Value, merged);
        if (progress)
            progress(BuildProgressAfterRow(i, int(rows.size())));
    }
}

std::unique_ptr<IDocumentBackend> FillDocument(std::unique_ptr<IDocumentBackend> document, const QList<TBuildRow> &rows,
                                               bool merged)
{
    TWordReport word;
    word.OpenBackend(std::move(document), false);
    ReplaceRows(word, rows, merged, {});
    // The replacements take effect in the copy, and the copy's backend is what is returned; the
    // backend passed in is used up by the report.
    word.CopyToNewDocument();
    return word.NewDocument()->TakeBackend();
}

TBuildResult BuildDocument(const TBuildOptions &options, const QList<TBuildRow> &rows, const TProgressFn &progress)
{
    return BuildDocument(options, nullptr, rows, progress);
}

TBuildResult BuildDocument(const TBuildOptions &options, std::unique_ptr<IDocumentBackend> scanned,
                           const QList<TBuildRow> &rows, const TProgressFn &progress)
{
    auto report = [&progress](int position) {
        if (progress)
            progress(position);
    };
    // Fail before any work when the output cannot be written in that format.
    const bool toPath = !options.OutputPath.isEmpty();
    const TSaveFormat format = toPath ? SaveFormatForPath(options.OutputPath) : TSaveFormat::Native;
    if (toPath)
        RefuseOutputOntoTemplate(options.OutputPath, options.TemplateFileName);

    TWordReport word(options.HandOver);
    word.SetAllStories(options.AllStories);
    word.SetConverterTimeoutMs(options.ConverterTimeoutMs);
    report(5);
    // A scanned backend is moved in and used up; without one the template file is read afresh.
    if (scanned)
        word.OpenBackend(std::move(scanned), false);
    else
        word.OpenDocument(options.TemplateFileName, false);
    report(15);
    ReplaceRows(word, rows, options.MergeTags, progress);
    word.CopyToNewDocument();
    report(90);

    TBuildResult result;
    TWordDocument &newDocument = *word.NewDocument();
    // The clipboard gets the main text: headers and notes pasted after it
    // would only be stray paragraphs.
    if (options.WantText) {
        const std::vector<int> stories = newDocument.Backend().StoryStarts();
        const QString text = newDocument.Range().Text();
        // The text is cut at the first story start to keep only the main text; with no story
        // starts the whole text is kept.
        result.PlainText = plainTextOf(stories.empty() ? text : text.left(stories.front()));
    }
    if (options.WantRtf)
        result.Rtf = WriteRtf(newDocument.Backend().ExportMainFlow());
    if (toPath) {
        // Saved in the format chosen from the extension; output onto the template was already
        // refused above.
        SaveDocumentAs(newDocument.Backend(), options.OutputPath, format);
        result.OutputPath = options.OutputPath;
    } else {
        // This saves the document (under a free name in the output folder)
        // before handing it to the desktop.
        word.SetVisible(true);
        result.OutputPath = word.NewDocumentPath();
        result.HandedOver = word.HandedOver();
    }
    return result;
}
