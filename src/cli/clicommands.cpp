/*
 * Implements the scan, build, rtf, batch and check subcommands. Each Run*Command parses its
 * arguments with TCliOptions inside one try, where an EUsage becomes status 2, and does its work
 * inside a second try, where any std::exception becomes status 1 through fail. Templates are
 * loaded by scanTemplate, and entries files are merged by readEntries. Every file named by -o goes
 * through refuseExistingOutput and then writeOutput, so an existing file is replaced only with
 * --force. Results go to out as hand-built JSON lines or a one-line summary.
 */
#include "cli/clicommands.h"

#include "cli/eusage.h"
#include "cli/tclioptions.h"
#include "core/batch/tagexport.h"
#include "core/batch/tbatchbuild.h"
#include "core/batch/tcsvtable.h"
#include "core/batch/tdiskoutputfolder.h"
#include "core/batch/toutputformat.h"
#include "core/docengine/idocumentbackend.h"
#include "core/docengine/tlibreofficeconverter.h"
#include "core/platform/interruptcleanup.h"
#include "core/platform/jsontext.h"
#include "core/platform/tatomicfile.h"
#include "core/platform/wellformedtext.h"
#include "core/tags/documentbuild.h"
#include "core/tags/highlightpalette.h"
#include "core/tags/tagentries.h"
#include "core/tags/tbrackets.h"
#include "core/tags/templatecheck.h"
#include "core/tags/templateload.h"
#include "core/tags/tlabelslist.h"
#include "core/tags/twordlabel.h"
#include "core/tags/twordreport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Wraps WellFormedText(text) in a one-element compact JSON array and drops the surrounding
// brackets, leaving only the quoted, escaped string.
QString jsonString(const QString &text)
{
    // QJsonDocument escapes exactly as JSON wants; strip the array around it.
    const QByteArray array = QJsonDocument(QJsonArray{WellFormedText(text)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString jsonNumber(double value)
{
    // Uses ten significant digits in 'g' form: 11.0 prints as 11 and 10.5 as 10.5, while very
    // large or small values take exponent notation, which JSON also accepts.
    return QString::number(value, 'g', 10);
}

QString jsonBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// --left LB and --right RB, which no command takes blank.
void addBracketOptions(TCliOptions &options, TBrackets &brackets)
{
    // For the side given as a pointer to member, set returns the callback that TCliOptions calls
    // with the option's text. The callback assigns first and then tests both sides, so it throws
    // if either side is blank at that moment, not only the one just set.
    const auto set = [&brackets](QString TBrackets::*side) {
        return [&brackets, side](const QString &text) {
            brackets.*side = text;
            if (brackets.Left.isEmpty() || brackets.Right.isEmpty())
                throw EUsage(QStringLiteral("brackets can not be blank"));
        };
    };
    options.value({"--left"}, set(&TBrackets::Left)).value({"--right"}, set(&TBrackets::Right));
}

// Opens and scans the template the way the desktop program loads it;
// throws what opening or scanning threw.
TLoadedTemplate scanTemplate(const QString &path, const TBrackets &brackets, bool allStories)
{
    // LoadTemplate reports an error as a stored exception in Failure; rethrowing it lets callers
    // handle load errors in ordinary catch blocks.
    TTemplateLoadOptions options;
    options.Brackets = brackets;
    options.AllStories = allStories;
    TLoadedTemplate loaded = LoadTemplate(path, options);
    if (loaded.Failure)
        std::rethrow_exception(loaded.Failure);
    return loaded;
}

// Gives every label the formatting the entries set for it: first what the
// values files give with each value, then the formats files on top.
void applyFormats(TLabelsList &labels, bool merge, const TTagEntries &values, const TTagEntries &formats)
{
    // Both entry sets receive the same !merge flag. The formats files' ApplyTo runs second, so
    // where both sets format a label, theirs is applied last.
    for (TWordLabel *label : labels) {
        values.FormatFor(*label, !merge).ApplyTo(*label);
        formats.FormatFor(*label, !merge).ApplyTo(*label);
    }
}

// Reads each file into entries, later files adding to earlier ones.
void readEntries(const QStringList &files, bool formatsOnly, TTagEntries &entries)
{
    for (const QString &file : files) {
        // formatsOnly is passed straight through. Set runs for every key read, so a key in a later
        // file is set again after an earlier file's. A file that throws stops the loop and leaves
        // entries partly filled.
        const TTagEntries read = ReadTagEntries(file, formatsOnly);
        for (const auto &[key, entry] : read.Entries())
            entries.Set(key, entry);
    }
}

// "--shard K/N": this run builds the rows whose number is K modulo N, so
// that N runs (array tasks of a scheduler) split one table without overlap.
void parseShard(const QString &text, int &shard, int &shards)
{
    // For example, "2/4" passes, while "4/4", "-1/3", "3" and "a/b" all fail. The ok flags stay
    // false unless there are exactly two parts, so a wrong part count fails the same test as a bad
    // number.
    const QStringList parts = text.split(QLatin1Char('/'));
    bool okShard = false, okShards = false;
    if (parts.size() == 2) {
        shard = parts[0].toInt(&okShard);
        shards = parts[1].toInt(&okShards);
    }
    if (!okShard || !okShards || shards < 1 || shard < 0 || shard >= shards)
        throw EUsage(QStringLiteral("--shard takes K/N with 0 <= K < N, not '%1'").arg(text));
}

Exception alreadyExists(const QString &outputPath)
{
    return Exception(QStringLiteral("%1 already exists; add --force to replace it").arg(outputPath));
}

// A build or RTF copy replaces an existing file only when asked to: -o names
// a path, and a slip there (another template, last week's contract) would
// otherwise be lost without a word. Checked before any work; writeOutput
// makes sure of it. A dangling link counts, as writing through it would
// create a file where the user pointed elsewhere.
void refuseExistingOutput(const QString &outputPath, bool force)
{
    // QFileInfo::exists follows links and reports false for a link whose target is missing;
    // isSymLink catches that case.
    const QFileInfo info(outputPath);
    if (!force && (info.exists() || info.isSymLink()))
        throw alreadyExists(outputPath);
}

// Has write write the output. With --force it writes in place (through a
// link there, as every replaced file is written); without, under a private
// name beside OUT that a move which never replaces then gives its name, so
// that a file appearing at OUT while the build runs is kept too.
void writeOutput(const QString &outputPath, bool force, const std::function<void(const QString &)> &write)
{
    // With --force no temporary is used: write gets OUT itself, and its errors propagate
    // unchanged.
    if (force) {
        write(outputPath);
        return;
    }
    const QFileInfo info(outputPath);
    // The temporary is created in OUT's folder with OUT's suffix, so the path write receives has
    // the same extension as OUT and the move stays inside one directory.
    const QString temporary = TemporaryPathIn(info.absolutePath(), info.suffix());
    const TInterruptCleanupPath cleanup(temporary);
    try {
        write(temporary);
    } catch (const std::exception &e) {
        // The temporary is removed before rethrowing, and every mention of its path in the message
        // is rewritten as OUT.
        QFile::remove(temporary);
        // The user never sees the private name: the failure is OUT's.
        throw Exception(QString::fromUtf8(e.what()).replace(temporary, outputPath));
    }
    QString error;
    const TMoveResult moved = MoveNoReplace(temporary, outputPath, &error);
    if (moved == TMoveResult::Moved)
        return;
    // Any result other than Moved leaves the temporary in place, so it is removed here. Exists is
    // reported as the same error refuseExistingOutput gives; any other result becomes a write
    // failure carrying error's text.
    QFile::remove(temporary);
    if (moved == TMoveResult::Exists)
        throw alreadyExists(outputPath);
    throw Exception(QStringLiteral("%1: cannot be written (%2)").arg(outputPath, error));
}

int fail(QTextStream &err, const std::exception &e, int status)
{
    // Prefixes the tool's name, and adds the help hint only for status 2, bad usage. It returns
    // status so that callers can return fail(...) directly.
    err << "quillform-cli: " << QString::fromUtf8(e.what()) << '\n';
    if (status == 2)
        err << "Try 'quillform-cli --help'.\n";
    return status;
}

} // namespace

// Prints either one CSV line of the template's distinct tag names (--csv-header) or a JSON object
// with one entry per label, giving its text, name, occurrence, font and highlight. It returns 0 on
// success, 1 when the template cannot be loaded and 2 for bad usage.
int RunScanCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    try {
        TBrackets brackets;
        bool csvHeader = false;
        bool allStories = false;
        TCliOptions options(QStringLiteral("scan"), QStringLiteral("--"));
        addBracketOptions(options, brackets);
        options.flag({"--csv-header"}, csvHeader).flag({"--all-stories"}, allStories);
        const QString templatePath = options.parse(args);
        if (templatePath.isEmpty())
            throw EUsage(QStringLiteral("scan needs a template"));

        std::optional<TLoadedTemplate> scanned;
        try {
            // This inner try turns load errors into status 1 before the outer EUsage handler is
            // reached; the optional lets the loaded template outlive the block.
            scanned.emplace(scanTemplate(templatePath, brackets, allStories));
        } catch (const std::exception &e) {
            return fail(err, e, 1);
        }
        // Labels is dereferenced without a check, so it must be set whenever LoadTemplate reports
        // no Failure.
        const TLabelsList &labels = *scanned->Labels;
        if (csvHeader) {
            out << CsvLine(DistinctTagNames(labels)) << '\n';
            return 0;
        }
        out << "{\"template\": " << jsonString(templatePath) << ", \"tags\": [";
        // The colour and highlight are printed as raw numbers, not strings. The four style flags
        // become JSON booleans.
        for (qsizetype i = 0; i < labels.Count(); ++i) {
            const TWordLabel &l = *labels[i];
            out << (i ? ",\n  " : "\n  ") << "{\"text\": " << jsonString(l.TagText)
                << ", \"name\": " << jsonString(l.TagName) << ", \"occurrence\": " << l.Occurrence
                << ", \"font\": {\"name\": " << jsonString(l.Font.Name) << ", \"size\": " << jsonNumber(l.Font.Size)
                << ", \"bold\": " << jsonBool(l.Font.Style.testFlag(TFontStyle::Bold))
                << ", \"italic\": " << jsonBool(l.Font.Style.testFlag(TFontStyle::Italic))
                << ", \"underline\": " << jsonBool(l.Font.Style.testFlag(TFontStyle::Underline))
                << ", \"strike\": " << jsonBool(l.Font.Style.testFlag(TFontStyle::StrikeOut))
                << ", \"color\": " << l.Font.Color << "}, \"highlight\": " << l.HighlightColor << "}";
        }
        // An empty list closes as "tags": []}, while a non-empty one puts the closing bracket on a
        // line of its own.
        out << (labels.Count() ? "\n]}\n" : "]}\n");
        return 0;
    } catch (const EUsage &e) {
        return fail(err, e, 2);
    }
}

// Merges the values and formats files, scans the template, formats its labels, works out the build
// rows and writes one output through writeOutput, converting it with LibreOffice when the output
// type needs it. Merging is on by default. The summary counts tags, or tag occurrences under
// --no-merge.
int RunBuildCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString templatePath;
    QString outputPath;
    TBrackets brackets;
    bool merge = true;
    bool allStories = false;
    bool force = false;
    TTagEntries values;
    TTagEntries formats;
    try {
        QStringList valueFiles;
        QStringList formatFiles;
        QList<QPair<QString, QString>> sets;
        TCliOptions options(QStringLiteral("build"), QStringLiteral("-"));
        addBracketOptions(options, brackets);
        options.value({"-o", "--output"}, outputPath)
            .value({"--set"},
                   [&sets](const QString &pair) {
                       // Splits at the first '=', so "a=b=c" sets a to "b=c" and "a=" sets a to an
                       // empty value. A pair without '=' is a usage error.
                       const qsizetype eq = pair.indexOf(QLatin1Char('='));
                       if (eq < 0)
                           throw EUsage(QStringLiteral("--set takes NAME=VALUE, not '%1'").arg(pair));
                       sets.append({pair.left(eq), pair.mid(eq + 1)});
                   })
            .values({"--values"}, valueFiles)
            .values({"--formats"}, formatFiles)
            .flag({"--merge"}, merge, true)
            .flag({"--no-merge"}, merge, false)
            .flag({"--all-stories"}, allStories)
            .flag({"--force", "-f"}, force);
        templatePath = options.parse(args);
        if (templatePath.isEmpty() || outputPath.isEmpty())
            throw EUsage(QStringLiteral("build needs a template and -o OUTPUT"));
        try {
            // A file that cannot be read returns status 1, not 2, even though it is read inside
            // the parsing block.
            readEntries(valueFiles, false, values);
            readEntries(formatFiles, true, formats);
        } catch (const std::exception &e) {
            return fail(err, e, 1);
        }
        // --set pairs are applied after every values file, so for the same name SetValue runs
        // last.
        for (const auto &[name, value] : sets)
            values.SetValue(name, value);
    } catch (const EUsage &e) {
        return fail(err, e, 2);
    }

    try {
        // PDF, ODT and the .docx of an RTF template are converted by LibreOffice
        // from the document built in a private folder; without it, nothing is built.
        const std::optional<TOutputFormat> converted = OutputFormatFromName(QFileInfo(outputPath).suffix());
        if (!converted)
            throw Exception(
                QStringLiteral("%1: unsupported output type (use .docx, .rtf, .pdf or .odt)").arg(outputPath));
        // convert is true for the cases the comment above names, for example a .pdf from any
        // template or a .docx from an RTF template. builtPath then lies in the scratch folder
        // rather than at OUT.
        const bool convert = NeedsConversion(*converted, BuiltExtensionFor(templatePath));
        // These refusals and the LibreOffice check come before any scan or write, so a refused run
        // creates nothing.
        RefuseOutputOntoTemplate(outputPath, templatePath);
        refuseExistingOutput(outputPath, force);
        if (convert && !LibreOfficeAvailable())
            throw Exception(outputPath + QStringLiteral(": ")
                            + TLibreOfficeConverter::MissingForOutput(OutputFormatName(*converted)));
        // Only a conversion needs a private folder.
        std::optional<QTemporaryDir> scratch;
        std::optional<TInterruptCleanupPath> cleanScratch;
        if (convert) {
            // The scratch folder and its cleanup registration live until the end of the try, past
            // writeOutput and the conversion that reads builtPath from it.
            scratch.emplace();
            if (!scratch->isValid())
                throw Exception(QStringLiteral("Cannot create a temporary folder (%1)").arg(scratch->errorString()));
            cleanScratch.emplace(scratch->path());
        }
        const QString builtPath =
            convert ? scratch->filePath(QStringLiteral("built.") + BuiltExtensionFor(templatePath)) : outputPath;
        SaveFormatForPath(builtPath);
        TLoadedTemplate scanned = scanTemplate(templatePath, brackets, allStories);
        TLabelsList &labels = *scanned.Labels;
        applyFormats(labels, merge, values, formats);
        // Values are looked up with the same !merge flag that applyFormats passed to FormatFor.
        const QList<TBuildRow> rows =
            RowsForLabels(labels, merge, [&](const TWordLabel &label) { return values.ValueFor(label, !merge); });
        // writeOutput calls this callback once, in either branch, with OUT or with a private name.
        // When converting, the build always goes to builtPath, and only ConvertBuiltDocument
        // writes to target.
        writeOutput(outputPath, force, [&](const QString &target) {
            TBuildOptions options;
            options.TemplateFileName = templatePath;
            options.MergeTags = merge;
            options.AllStories = allStories;
            options.OutputPath = convert ? builtPath : target;
            BuildDocument(options, scanned.TakeDocument(), rows);
            if (convert)
                ConvertBuiltDocument(builtPath, target, *converted);
        });
        // A row with an empty value counts as removed; for example, five rows of which three have
        // values report 3 filled and 2 removed.
        const qsizetype filled =
            std::count_if(rows.cbegin(), rows.cend(), [](const TBuildRow &row) { return !row.Value.isEmpty(); });
        const QString unit = merge ? QStringLiteral("tags") : QStringLiteral("tag occurrences");
        out << "Wrote " << outputPath << " (" << filled << ' ' << unit << " filled, " << rows.size() - filled
            << " removed for want of a value)\n";
        return 0;
    } catch (const std::exception &e) {
        return fail(err, e, 1);
    }
}

// Writes an RTF copy of the template exactly as it opens, with no tags filled. The output must end
// in .rtf, and it may not be the template itself or, without --force, an existing file.
int RunRtfCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString templatePath;
    QString outputPath;
    bool force = false;
    try {
        TCliOptions options(QStringLiteral("rtf"), QStringLiteral("-"));
        options.value({"-o", "--output"}, outputPath).flag({"--force", "-f"}, force);
        templatePath = options.parse(args);
        if (templatePath.isEmpty() || outputPath.isEmpty())
            throw EUsage(QStringLiteral("rtf needs a template and -o OUTPUT.rtf"));
    } catch (const EUsage &e) {
        return fail(err, e, 2);
    }
    try {
        // This is checked first, so an output of the wrong type fails as unsupported before the
        // existing-file check runs.
        if (SaveFormatForPath(outputPath) != TSaveFormat::Rtf)
            throw EWordError(WordConst::ErrUnsupported,
                             QStringLiteral("%1: the RTF copy must be written to a .rtf file").arg(outputPath));
        RefuseOutputOntoTemplate(outputPath, templatePath);
        refuseExistingOutput(outputPath, force);
        TWordReport word;
        word.OpenDocument(templatePath, false);
        writeOutput(outputPath, force, [&word](const QString &target) { word.SaveAsRTF(target); });
        // Reached only after the write succeeds; if the write throws, word is destroyed without
        // CloseDocument.
        word.CloseDocument();
        out << "Wrote " << outputPath << '\n';
        return 0;
    } catch (const std::exception &e) {
        return fail(err, e, 1);
    }
}

// Builds one document per CSV row into an output folder and prints one JSON line per row as each
// finishes. The template is scanned once and given the --formats formatting, and --shard picks
// which rows this run builds. Returns 1 if any row failed, even when the others were written.
int RunBatchCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString templatePath;
    QString csvPath;
    QString outputFolder;
    QString pattern;
    TOutputFormat format = TOutputFormat::Native;
    TBrackets brackets;
    bool merge = true;
    bool allStories = false;
    QStringList formatFiles;
    // The defaults 0/1 keep every row, since any number modulo 1 is 0.
    int shard = 0, shards = 1;
    // Each worker holds a copy of the template: more than this gains nothing
    // on any machine and multiplies memory.
    constexpr int kMaxJobs = 256;
    int jobs = 0; // one per core
    try {
        TCliOptions options(QStringLiteral("batch"), QStringLiteral("-"));
        addBracketOptions(options, brackets);
        options.flag({"--all-stories"}, allStories)
            .values({"--formats"}, formatFiles)
            .value({"--shard"}, [&](const QString &text) { parseShard(text, shard, shards); })
            .value({"--jobs", "-j"},
                   [&jobs](const QString &text) {
                       bool ok = false;
                       jobs = text.toInt(&ok);
                       // The whole text must parse as a number, so "4x" fails, and so do 0 and
                       // 257.
                       if (!ok || jobs < 1 || jobs > kMaxJobs)
                           throw EUsage(
                               QStringLiteral("--jobs takes a number from 1 to %1, not '%2'").arg(kMaxJobs).arg(text));
                   })
            .value({"-o", "--output"}, outputFolder)
            .value({"--csv"}, csvPath)
            .value({"--name"}, pattern)
            .value({"--format"},
                   [&format](const QString &name) {
                       const std::optional<TOutputFormat> chosen = OutputFormatFromName(name);
                       if (!chosen)
                           throw EUsage(QStringLiteral("--format takes docx, rtf, pdf or odt, not '%1'").arg(name));
                       format = *chosen;
                   })
            .flag({"--merge"}, merge, true)
            .flag({"--no-merge"}, merge, false);
        templatePath = options.parse(args);
        if (templatePath.isEmpty() || csvPath.isEmpty() || outputFolder.isEmpty())
            throw EUsage(QStringLiteral("batch needs a template, --csv FILE and -o FOLDER"));
    } catch (const EUsage &e) {
        return fail(err, e, 2);
    }

    try {
        TTagEntries formats;
        readEntries(formatFiles, true, formats);
        const TCsvTable table = ReadCsvFile(csvPath);
        // The template is opened and scanned once; every row starts from a copy.
        TLoadedTemplate scanned = scanTemplate(templatePath, brackets, allStories);
        TLabelsList &labels = *scanned.Labels;
        // An empty entries set takes the values' place, so labels get only the formats files'
        // formatting here.
        applyFormats(labels, merge, TTagEntries(), formats);
        QList<TBatchRow> rows = BatchRowsFromCsv(table, DistinctTagNames(labels));
        // A shard keeps its rows' own numbers, so names and {#} are those of one job.
        rows.removeIf([&](const TBatchRow &row) { return row.Number % shards != shard; });

        TBatchJob job;
        job.TemplateFileName = templatePath;
        // Template and Labels point into scanned, so scanned must stay alive until RunBatch
        // returns.
        job.Template = &scanned.Report->WordDoc()->Backend();
        job.Labels = &labels;
        job.MergeTags = merge;
        job.OutputFolder = outputFolder;
        job.NamePattern = pattern;
        job.Format = format;
        job.Jobs = jobs;
        // Each header column is added twice, once as written and once trimmed, so a name with
        // stray spaces in the CSV is listed both ways.
        for (const QString &column : table.Header)
            job.Columns << column << column.trimmed();
        // Each row's line as soon as it is done: an interrupted batch leaves a
        // true record of what was delivered.
        int failed = 0;
        // failed is counted here rather than from results, and it is read only after RunBatch
        // returns. The flush after each line makes the line visible at once.
        job.RowDone = [&](const TBatchRowResult &r) {
            out << "{\"row\": " << r.Number << ", \"line\": " << r.Line;
            if (r.Status == TBatchStatus::Built) {
                out << ", \"output\": " << jsonString(r.OutputPath) << "}\n";
            } else {
                ++failed;
                out << ", \"error\": " << jsonString(r.Error) << "}\n";
            }
            out.flush();
        };
        TDiskOutputFolder folder;
        const QList<TBatchRowResult> results = RunBatch(job, rows, folder);
        if (failed > 0)
            err << "quillform-cli: " << failed << " of " << results.size() << " rows failed\n";
        return failed > 0 ? 1 : 0;
    } catch (const std::exception &e) {
        return fail(err, e, 1);
    }
}

// Prints the template check's findings as JSON. It returns 0 whether or not there are findings, 1
// when the template cannot be opened or checked, and 2 for bad usage.
int RunCheckCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString templatePath;
    TBrackets brackets;
    bool allStories = false;
    try {
        TCliOptions options(QStringLiteral("check"), QStringLiteral("--"));
        addBracketOptions(options, brackets);
        options.flag({"--all-stories"}, allStories);
        templatePath = options.parse(args);
        if (templatePath.isEmpty())
            throw EUsage(QStringLiteral("check needs a template"));
    } catch (const EUsage &e) {
        return fail(err, e, 2);
    }

    std::vector<TTemplateFinding> findings;
    try {
        TWordReport word;
        word.SetAllStories(allStories);
        word.OpenDocument(templatePath, false);
        findings = CheckTemplate(word, brackets);
        word.CloseDocument();
    } catch (const std::exception &e) {
        return fail(err, e, 1);
    }
    // A finding outside the main text has no position there: null.
    out << "{\"template\": " << jsonString(templatePath) << ", \"findings\": [";
    // Each finding starts on its own line, indented two spaces; every finding after the first is
    // preceded by a comma.
    for (size_t i = 0; i < findings.size(); ++i) {
        const TTemplateFinding &f = findings[i];
        out << (i ? ",\n  " : "\n  ") << "{\"kind\": " << jsonString(FindingKindName(f.Kind))
            << ", \"message\": " << jsonString(f.Message) << ", \"position\": ";
        if (f.InMainText())
            out << f.Position;
        else
            out << "null";
        out << '}';
    }
    // With no findings the output ends "findings": []}, otherwise the closing bracket goes on a
    // line of its own.
    out << (findings.empty() ? "]}\n" : "\n]}\n");
    return 0;
}
