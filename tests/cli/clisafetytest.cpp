// Writes that fail midway and outputs that name the template: the commands
// run in this process, so a full disk is made through the write calls' seam.
#include "qftest.h"
#include "testfiles.h"

#include "clicommands.h"
#include "failingwritecalls.h"

#include "core/docengine/idocumentbackend.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using QfTest::readAll;
using QfTest::writeFile;
using QfTest::everything;

namespace {

struct TRun {
    int Status = -1;
    QString Out;
    QString Err;
};

using TCommand = int (*)(const QStringList &, QTextStream &, QTextStream &);

// Calls the command function directly, with streams that write into the run's strings, so a
// write-call override set in this process applies to it. Flushing before returning makes Out and
// Err hold everything the command wrote.
TRun runInProcess(TCommand command, const QStringList &args)
{
    TRun run;
    QTextStream out(&run.Out);
    QTextStream err(&run.Err);
    run.Status = command(args, out, err);
    out.flush();
    err.flush();
    return run;
}

// The real calls, but another program creates the target of the first move
// that must not replace: a file appearing at OUT while the build runs.
struct TOutputAppears final : IFileWriteCalls {
    // What the simulated other program writes at the target.
    QByteArray Contents;
    // Set at the first rename that must not replace. Later renames of that kind pass through
    // untouched, so the target file is created only once.
    bool Appeared = false;

    // Each call builds a fresh set of real calls and forwards to it, so rename is the only call
    // that behaves differently.
    qint64 write(int fd, const char *data, qint64 size) override { return RealFileWriteCalls().write(fd, data, size); }
    int sync(int fd) override { return RealFileWriteCalls().sync(fd); }
    int close(int fd) override { return RealFileWriteCalls().close(fd); }
    int rename(const char *from, const char *to, bool replace) override
    {
        // Writes the target just before a non-replacing move, so the move finds its destination
        // already taken.
        if (!replace && !Appeared) {
            Appeared = true;
            writeFile(QFile::decodeName(to), Contents);
        }
        // The real rename then runs against the taken target. The test expects the command to
        // report this and keep the other program's file.
        return RealFileWriteCalls().rename(from, to, replace);
    }
};

} // namespace

class CliSafetyTest : public QObject {
    Q_OBJECT
private slots:
    void fullDiskKeepsExistingOutput_data();
    void fullDiskKeepsExistingOutput();
    void batchOnFullDisk();
    void batchSyncsBeforeDelivering_data();
    void batchSyncsBeforeDelivering();
    void outputAppearingMeanwhileIsKept_data();
    void outputAppearingMeanwhileIsKept();
    void refusesOutputOntoTemplate_data();
    void refusesOutputOntoTemplate();
    void batchNeverWritesTheTemplate();
    void valuesKeepTheirCharactersAndDigits_data();
    void valuesKeepTheirCharactersAndDigits();
    void bigNumbersKeptAsSpelled();

private:
    QTemporaryDir FDir;
};

// budget is the number of bytes the failing calls let through before reporting a full disk: 0
// fails the first write, and 1000 lets part of a document reach the disk.
void CliSafetyTest::fullDiskKeepsExistingOutput_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("outputName");
    QTest::addColumn<qint64>("budget");
    QTest::newRow("docx, disk full at once") << "build" << "cli-pandoc.docx" << "out.docx" << qint64(0);
    QTest::newRow("docx, disk full midway") << "build" << "cli-pandoc.docx" << "out.docx" << qint64(1000);
    QTest::newRow("docx into rtf") << "build" << "cli-pandoc.docx" << "out.rtf" << qint64(10);
    QTest::newRow("rtf template") << "build" << "rtf-pandoc.rtf" << "out.rtf" << qint64(200);
    // Rows naming rtf run RunRtfCommand, which receives no --set option.
    QTest::newRow("rtf copy") << "rtf" << "cli-pandoc.docx" << "out.rtf" << qint64(0);
}

void CliSafetyTest::fullDiskKeepsExistingOutput()
{
    QFETCH(QString, command);
    QFETCH(QString, templateName);
    QFETCH(QString, outputName);
    QFETCH(qint64, budget);
    // Each row works in a folder named after its data tag, so the listing checked below sees only
    // this row's files.
    const QString folder = FDir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString output = QDir(folder).filePath(outputName);
    const QByteArray good = "a good document the user keeps";
    // A previous output that the failed run must leave byte for byte.
    writeFile(output, good);

    TFailingWriteCalls calls(budget);
    TRun run;
    {
        // The override lasts only for this block. Its destruction restores the real calls before
        // the second run below.
        const TFileWriteCallsOverride failing(calls);
        // --force permits replacing the existing output, so the failure must come from the full
        // disk rather than from a refusal to overwrite.
        const QStringList args{QfTest::fixturePath(templateName), QStringLiteral("-o"), output, QStringLiteral("--force")};
        run = command == QLatin1String("rtf") ? runInProcess(&RunRtfCommand, args)
                                              : runInProcess(&RunBuildCommand, args + QStringList{"--set", "Name=Ann"});
    }
    QCOMPARE(run.Status, 1);
    QVERIFY2(!run.Out.contains(QStringLiteral("Wrote")), qPrintable(run.Out));
    QVERIFY2(run.Err.contains(output + QStringLiteral(": cannot be written (No space left on device)")),
             qPrintable(run.Err));
    QCOMPARE(readAll(output), good);
    // The folder must hold only the original output; no temporary file of the failed write may
    // remain.
    QCOMPARE(everything(folder), QStringList{outputName});

    // The same command on a disk with room writes the document.
    const QStringList args{QfTest::fixturePath(templateName), QStringLiteral("-o"), output, QStringLiteral("--force")};
    // The same arguments without the override must succeed and replace the good file, which shows
    // the earlier failure came from the write calls.
    run = command == QLatin1String("rtf") ? runInProcess(&RunRtfCommand, args) : runInProcess(&RunBuildCommand, args);
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    QVERIFY(readAll(output) != good);
    QCOMPARE(everything(folder), QStringList{outputName});
}

// The disk fills during the third document: that row and the later ones
// fail with the reason, the documents delivered are whole, and nothing of
// the failed ones or the work folder stays behind.
void CliSafetyTest::batchOnFullDisk()
{
    const QString csv = FDir.filePath(QStringLiteral("rows.csv"));
    // A header and four rows, so the batch builds four documents.
    writeFile(csv, "Name\nAnn\nBo\nCy\nDi\n");
    const QString folder = FDir.filePath(QStringLiteral("batch-full"));
    const QString template_ = QfTest::fixturePath(QStringLiteral("cli-pandoc.docx"));
    // What one document takes: one built on a disk with room.
    const QString probe = FDir.filePath(QStringLiteral("probe.docx"));
    // A document built on a disk with room gives the size of one output.
    QCOMPARE(runInProcess(&RunBuildCommand, {template_, QStringLiteral("-o"), probe, "--set", "Name=Ann"}).Status, 0);
    const qint64 size = QFileInfo(probe).size();

    // Room for two and a half documents. For example, with a size of 10000 the budget is 25000:
    // rows one and two fit, row three runs out at 5000 bytes, and row four finds no room at all.
    TFailingWriteCalls calls(2 * size + size / 2);
    TRun run;
    {
        const TFileWriteCallsOverride failing(calls);
        // One job, so that the rows meet the full disk in their order.
        run = runInProcess(&RunBatchCommand, {template_, QStringLiteral("--csv"), csv, QStringLiteral("-o"), folder,
                                       QStringLiteral("--jobs"), QStringLiteral("1")});
    }
    // A batch with failed rows ends with status 1, and its summary on standard error counts the
    // failures.
    QCOMPARE(run.Status, 1);
    QVERIFY2(run.Err.contains(QStringLiteral("2 of 4 rows failed")), qPrintable(run.Err));
    // Standard output holds one JSON line per row. With one job the lines come in row order: the
    // first two carry an output path and the last two an error.
    const QStringList lines = run.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject row = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        if (i < 2) {
            const QString output = row.value(QStringLiteral("output")).toString();
            QVERIFY2(!output.isEmpty(), qPrintable(lines[i]));
            // Opening each delivered document and finding its row's name shows that it was written
            // whole.
            QVERIFY2(OpenDocumentBackend(output)->Text().contains(i == 0 ? "Ann" : "Bo"), qPrintable(lines[i]));
        } else {
            QVERIFY2(row.value(QStringLiteral("error")).toString().contains(QStringLiteral("No space left on device")),
                     qPrintable(lines[i]));
        }
    }
    // Outputs are named after the template plus the row number. Only the first two exist: nothing
    // of the third document, the fourth or the work folder is left.
    QCOMPARE(everything(folder), (QStringList{"cli-pandoc-1.docx", "cli-pandoc-2.docx"}));
}

void CliSafetyTest::batchSyncsBeforeDelivering_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::newRow("one job") << QStringLiteral("1");
    QTest::newRow("two jobs") << QStringLiteral("2");
}

// Workers leave the sync of their documents to the batch, which makes it
// before delivering each: a document whose data cannot reach the disk is
// reported and never delivered, however many jobs build.
void CliSafetyTest::batchSyncsBeforeDelivering()
{
    QFETCH(QString, jobs);
    const QString csv = FDir.filePath(QStringLiteral("sync.csv"));
    writeFile(csv, "Name\nAnn\nBo\nCy\n");
    const QString folder = FDir.filePath(QStringLiteral("batch-sync-") + jobs);
    // With FailSync set, the sync calls fail. Each row below is expected to report the
    // input/output error text.
    TFailingWriteCalls calls;
    calls.FailSync = true;
    TRun run;
    {
        const TFileWriteCallsOverride failing(calls);
        run = runInProcess(&RunBatchCommand, {QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")), QStringLiteral("--csv"),
                                       csv, QStringLiteral("-o"), folder, QStringLiteral("--jobs"), jobs});
    }
    QCOMPARE(run.Status, 1);
    const QStringList lines = run.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for each of the three rows, each reporting the sync failure.
    QCOMPARE(lines.size(), 3);
    for (const QString &line : lines)
        QVERIFY2(line.contains(QStringLiteral("Input/output error")), qPrintable(line));
    // Nothing is delivered, whether one job builds or two.
    QCOMPARE(everything(folder), QStringList());
}

void CliSafetyTest::outputAppearingMeanwhileIsKept_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("outputName");
    QTest::newRow("build") << "build" << "out.docx";
    QTest::newRow("build into rtf") << "build" << "out.rtf";
    QTest::newRow("rtf copy") << "rtf" << "out.rtf";
}

// OUT is free when the build starts, and another program creates it before
// the build is done: without --force that file is kept, and nothing of the
// build is left behind.
void CliSafetyTest::outputAppearingMeanwhileIsKept()
{
    QFETCH(QString, command);
    QFETCH(QString, outputName);
    // A folder for each row, so the listing at the end sees only this row's files.
    const QString folder = FDir.filePath(QStringLiteral("appearing-") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString output = QDir(folder).filePath(outputName);
    TOutputAppears calls;
    calls.Contents = "written meanwhile by another program";
    TRun run;
    {
        const TFileWriteCallsOverride appearing(calls);
        const QStringList args{QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")), QStringLiteral("-o"), output};
        run = command == QLatin1String("rtf") ? runInProcess(&RunRtfCommand, args)
                                              : runInProcess(&RunBuildCommand, args);
    }
    // Shows that the non-replacing move was reached, so the refusal below comes from the file that
    // appeared and not from a check at the start.
    QVERIFY(calls.Appeared);
    QCOMPARE(run.Status, 1);
    // All of standard error is compared: a single refusal line, prefixed with the program name.
    QCOMPARE(run.Err, QStringLiteral("quillform-cli: %1 already exists; add --force to replace it\n").arg(output));
    // The other program's file is kept as written.
    QCOMPARE(readAll(output), calls.Contents);
    // No temporary file of the build remains beside the output.
    QCOMPARE(everything(folder), QStringList{outputName});
}

void CliSafetyTest::refusesOutputOntoTemplate_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("refused");
    // Each row reaches the template by another spelling: the same path, a detour through a
    // subfolder, a symbolic link, a hard link, a link with another extension, and a link given as
    // the template with the real file as the output.
    QTest::newRow("build, same path") << QStringList{"build", "T.docx", "-o", "T.docx"} << "T.docx";
    QTest::newRow("build, spelled with ./") << QStringList{"build", "T.docx", "-o", "./sub/../T.docx"} << "./sub/../T.docx";
    QTest::newRow("build, symbolic link") << QStringList{"build", "T.docx", "-o", "link.docx"} << "link.docx";
    QTest::newRow("build, hard link") << QStringList{"build", "T.docx", "-o", "hard.docx"} << "hard.docx";
    QTest::newRow("build, link named .pdf") << QStringList{"build", "T.docx", "-o", "link.pdf"} << "link.pdf";
    QTest::newRow("build rtf, same path") << QStringList{"build", "T.rtf", "-o", "T.rtf"} << "T.rtf";
    QTest::newRow("rtf copy onto itself") << QStringList{"rtf", "T.rtf", "-o", "./T.rtf"} << "./T.rtf";
    QTest::newRow("link as template") << QStringList{"build", "link.docx", "-o", "T.docx"} << "T.docx";
}

void CliSafetyTest::refusesOutputOntoTemplate()
{
    QFETCH(QStringList, args);
    QFETCH(QString, refused);
    const QString folder = FDir.filePath(QStringLiteral("onto-template"));
    // Every row shares this folder, so it is rebuilt each time and one row's files cannot affect
    // the next.
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    const QByteArray docx = readAll(QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")));
    const QByteArray rtf = readAll(QfTest::fixturePath(QStringLiteral("rtf-pandoc.rtf")));
    writeFile(folder + QStringLiteral("/T.docx"), docx);
    writeFile(folder + QStringLiteral("/T.rtf"), rtf);
    // The link targets are relative to the links' own folder, so link.docx and link.pdf both
    // resolve to T.docx beside them.
    QVERIFY(QFile::link(QStringLiteral("T.docx"), folder + QStringLiteral("/link.docx")));
    QVERIFY(QFile::link(QStringLiteral("T.docx"), folder + QStringLiteral("/link.pdf")));
    // ::link creates a hard link: hard.docx is a second name for the same file as T.docx, with no
    // link to follow.
    QVERIFY(::link(QFile::encodeName(folder + QStringLiteral("/T.docx")).constData(),
                   QFile::encodeName(folder + QStringLiteral("/hard.docx")).constData()) == 0);

    // A separate process started in the folder, so the relative names in args resolve there.
    QProcess process;
    process.setWorkingDirectory(folder);
    // Only build is given --set; the rtf command gets the arguments as they are.
    if (args.first() == QLatin1String("build"))
        args << QStringLiteral("--set") << QStringLiteral("Name=Ann");
    process.start(QStringLiteral(QF_CLI_PATH), args);
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 1);
    // The message quotes the output as it was spelled on the command line.
    QVERIFY2(err.contains(refused + QStringLiteral(": this is the template")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("choose another output file")), qPrintable(err));
    // Both templates must keep their bytes after the refused run.
    QCOMPARE(readAll(folder + QStringLiteral("/T.docx")), docx);
    QCOMPARE(readAll(folder + QStringLiteral("/T.rtf")), rtf);
    // The symbolic link itself must survive rather than be replaced by a regular file.
    QVERIFY(QFileInfo(folder + QStringLiteral("/link.docx")).isSymLink());
}

// A batch into the template's own folder under the template's own name (or
// a link to it) delivers beside it: a batch never replaces a file.
void CliSafetyTest::batchNeverWritesTheTemplate()
{
    // The output folder is the template's own folder.
    const QString folder = FDir.filePath(QStringLiteral("batch-beside"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray docx = readAll(QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")));
    writeFile(folder + QStringLiteral("/T.docx"), docx);
    QVERIFY(QFile::link(QStringLiteral("T.docx"), folder + QStringLiteral("/L.docx")));
    const QString csv = FDir.filePath(QStringLiteral("beside.csv"));
    // Row Ann names its output T and row Bo names it L, so with --name {File} both names are
    // already taken in the folder.
    writeFile(csv, "Name,File\nAnn,T\nBo,L\n");
    const TRun run = runInProcess(&RunBatchCommand, {folder + QStringLiteral("/T.docx"), QStringLiteral("--csv"), csv,
                                              QStringLiteral("-o"), folder, QStringLiteral("--name"),
                                              QStringLiteral("{File}")});
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    QCOMPARE(readAll(folder + QStringLiteral("/T.docx")), docx);
    QVERIFY(QFileInfo(folder + QStringLiteral("/L.docx")).isSymLink());
    // Taken names get " (2)" before the extension. T.docx keeps the template's bytes, and L.docx
    // is still a link.
    QCOMPARE(everything(folder), (QStringList{"L (2).docx", "L.docx", "T (2).docx", "T.docx"}));
}

void CliSafetyTest::valuesKeepTheirCharactersAndDigits_data()
{
    QTest::addColumn<QString>("template_");
    QTest::addColumn<QString>("output");
    QTest::newRow("docx") << "cli-pandoc.docx" << "values.docx";
    QTest::newRow("docx into rtf") << "cli-pandoc.docx" << "values.rtf";
    QTest::newRow("rtf") << "rtf-pandoc.rtf" << "values-rtf.rtf";
}

// A lone surrogate (a JSON escape) becomes U+FFFD in every output; a long
// number keeps the digits the file spells.
void CliSafetyTest::valuesKeepTheirCharactersAndDigits()
{
    QFETCH(QString, template_);
    QFETCH(QString, output);
    const QString values = FDir.filePath(QStringLiteral("values.json"));
    writeFile(values, R"({"Name": "x\ud800y \udc00z", "Big": 12345678901234567890, "Small": -1.50e3})");
    const QString path = FDir.filePath(output);
    const TRun run = runInProcess(&RunBuildCommand, {QfTest::fixturePath(template_), QStringLiteral("-o"), path,
                                   QStringLiteral("--values"), values});
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    const QString text = OpenDocumentBackend(path)->Text();
    QVERIFY2(text.contains(QStringLiteral("x\uFFFDy \uFFFDz")), qPrintable(text));
    if (path.endsWith(QLatin1String(".rtf"))) {
        const QByteArray rtf = readAll(path);
        QVERIFY(!rtf.contains("\\u-10240") && !rtf.contains("\\u-9216"));
        QVERIFY(rtf.contains("x\\u-3?y"));
    }
}

void CliSafetyTest::bigNumbersKeptAsSpelled()
{
    const QString values = FDir.filePath(QStringLiteral("numbers.json"));
    // Other is an array, which no tag value can be, so the whole build fails.
    writeFile(values, R"({"Name": 12345678901234567890, "Other": [1], "Third": "-2"})");
    const QString path = FDir.filePath(QStringLiteral("numbers.docx"));
    TRun run = runInProcess(&RunBuildCommand, {QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")), QStringLiteral("-o"),
                                        path, QStringLiteral("--values"), values});
    QCOMPARE(run.Status, 1); // the array is no text
    QVERIFY2(run.Err.contains(QStringLiteral("tag \"Other\": the value is not text")), qPrintable(run.Err));
    // Without the array, a string holding "-2" and a number in exponent form are accepted, so this
    // build must succeed.
    writeFile(values, R"({"Name": 12345678901234567890, "Third": "-2", "Fourth": 1e2})");
    run = runInProcess(&RunBuildCommand, {QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")), QStringLiteral("-o"), path,
                                   QStringLiteral("--values"), values});
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    // 12345678901234567890 is more than a signed 64-bit integer holds, and a double keeps only
    // about 17 of its digits. The text must show all 20 exactly as the file spells them.
    QVERIFY(OpenDocumentBackend(path)->Text().contains(QStringLiteral("Dear 12345678901234567890,")));
}

QF_TEST(CliSafetyTest)

#include "clisafetytest.moc"
