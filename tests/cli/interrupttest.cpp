// Runs that end by SIGINT or SIGTERM leave nothing of their own behind, and
// a batch's lines tell exactly what was delivered.
#include "qftest.h"
#include "testfiles.h"

#include "clicommands.h"

#include "core/docengine/idocumentbackend.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using QfTest::writeFile;
using QfTest::everything;

class InterruptTest : public QObject {
    Q_OBJECT
private slots:
    void interruptedBatch_data();
    void interruptedBatch();
    void interruptedConversion();
    void staleWorkFoldersCleared();

private:
    // Temporary directory shared by every slot; each slot and data row writes under its own names
    // in it (many.csv, interrupted-<tag>, stale, one.csv), so one run leaves nothing that
    // another's folder listing would count.
    QTemporaryDir FDir;
};

// Each row runs interruptedBatch once with its signal number in the "signal" column, so SIGINT and
// SIGTERM are held to the same expectations.
void InterruptTest::interruptedBatch_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void InterruptTest::interruptedBatch()
{
    QFETCH(int, signal);
    const QString csv = FDir.filePath(QStringLiteral("many.csv"));
    QByteArray rows = "Name\n";
    // Five thousand rows keep the batch busy long after its first five lines, so the signal lands
    // in the middle of the work rather than after it ends.
    for (int i = 0; i < 5000; ++i)
        rows += "Row" + QByteArray::number(i) + '\n';
    writeFile(csv, rows);
    // Named after the data tag so the SIGINT and SIGTERM rows fill separate folders and the
    // listing at the end sees only this row's files.
    const QString folder = FDir.filePath(QStringLiteral("interrupted-") + QString::fromLatin1(QTest::currentDataTag()));

    QProcess process;
    process.start(QStringLiteral(QF_CLI_PATH), {QStringLiteral("batch"), QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")),
                                                QStringLiteral("--csv"), csv, QStringLiteral("-o"), folder});
    QByteArray out;
    // Lines arrive row by row, not at the end.
    while (out.count('\n') < 5 && process.state() != QProcess::NotRunning) {
        // Each wait lasts at most ten seconds; if the program stops before five lines, the loop
        // ends and the check below fails, printing what was read.
        process.waitForReadyRead(10000);
        out += process.readAllStandardOutput();
    }
    QVERIFY2(out.count('\n') >= 5, out.constData());
    ::kill(pid_t(process.processId()), signal);
    // The signal is sent with ::kill because QProcess has no call that sends SIGINT; thirty
    // seconds leave room for the program's clean-up before it dies.
    QVERIFY(process.waitForFinished(30000));
    out += process.readAllStandardOutput();
    // QProcess gives CrashExit only when the child ended by a signal, so a program that cleaned up
    // and then returned a normal exit status would fail here.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit); // ended by the signal

    // Output read after the kill was appended above, so a line flushed during clean-up is checked
    // too; the empty piece after the last newline is skipped below.
    const QList<QByteArray> lines = out.split('\n');
    QStringList reported;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        // Every line must carry an "output" path whose document opens and holds a "Row" value, so
        // no line may announce a half-written file.
        const QString output = QJsonDocument::fromJson(line).object().value(QStringLiteral("output")).toString();
        QVERIFY2(!output.isEmpty(), line.constData());
        QVERIFY(OpenDocumentBackend(output)->Text().contains(QStringLiteral("Row")));
        reported << QFileInfo(output).fileName();
    }
    // Nothing hidden is left; what is there was reported, but for the one
    // document that may have arrived just as the signal did.
    const QStringList left = everything(folder);
    // A name starting with a dot would be a work folder or hidden partial file that the
    // interrupted run left.
    for (const QString &name : left)
        QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));
    for (const QString &name : reported)
        QVERIFY(left.contains(name));
    // For example, with 7 reported documents the folder may hold 7 or 8 files, never 9.
    QVERIFY2(left.size() <= reported.size() + 1, qPrintable(QString::number(left.size() - reported.size())));
}

void InterruptTest::interruptedConversion()
{
    QTemporaryDir bin;
    QTemporaryDir tmp;
    const QString pidFile = bin.filePath(QStringLiteral("converter.pid"));
    // QfTest::writeHangingSoffice writes into bin a program found as soffice once bin leads PATH
    // below; the test then waits for pidFile to hold its process id.
    QfTest::writeHangingSoffice(bin.path(), pidFile);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin.path() + QStringLiteral(":/usr/bin:/bin"));
    // TMPDIR pointing into tmp lets the test see the program's private temporary folder and check
    // afterwards that it is gone.
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QF_CLI_PATH), {QStringLiteral("scan"), QfTest::fixturePath(QStringLiteral("doc-letter.doc"))});
    // Polls for up to 500 × 20 ms = 10 s until the converter has written its pid, so the signal
    // arrives while the conversion is under way.
    for (int i = 0; i < 500 && QFileInfo(pidFile).size() == 0; ++i)
        QThread::msleep(20);
    QVERIFY(QFileInfo(pidFile).size() > 0);
    // The private folder with the template's copy exists while LibreOffice works.
    QVERIFY(!everything(tmp.path()).isEmpty());
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(30000));

    // After the interrupt, tmp must be empty: the private folder and its template copy are
    // removed.
    QCOMPARE(everything(tmp.path()), QStringList());
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const qint64 converter = pid.readAll().trimmed().toLongLong();
    // The converter may end a moment after the program; it gets up to 50 × 20 ms = 1 s before it
    // counts as outliving it.
    for (int i = 0; i < 50 && !QfTest::processEnded(converter); ++i)
        QThread::msleep(20);
    QVERIFY2(QfTest::processEnded(converter), "the converter outlived the interrupted program");
}

// Work folders of killed batches go at the next batch into that folder; one
// that a running batch holds stays.
void InterruptTest::staleWorkFoldersCleared()
{
    const QString folder = FDir.filePath(QStringLiteral("stale"));
    // Both names take the .quillform-batch- form of work folders; the first stands for a killed
    // batch, the second for one still running.
    const QString killed = folder + QStringLiteral("/.quillform-batch-AbC123");
    const QString running = folder + QStringLiteral("/.quillform-batch-XyZ789");
    QVERIFY(QDir().mkpath(killed) && QDir().mkpath(running));
    writeFile(killed + QStringLiteral("/.lock"), {});
    writeFile(killed + QStringLiteral("/row-1.docx"), "half a document");
    // Killed some minutes ago: a folder just made may be a batch taking its lock.
    const timespec minutesAgo[2] = {{::time(nullptr) - 300, 0}, {::time(nullptr) - 300, 0}};
    // utimensat takes the access time then the modification time; both are set 300 s back so the
    // killed folder is five minutes old.
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(killed).constData(), minutesAgo, 0) == 0);
    writeFile(running + QStringLiteral("/.lock"), {});
    // The exclusive flock stays held on this open descriptor until ::close after the batch, so
    // throughout the run the folder looks like a live batch's.
    const int fd = ::open(QFile::encodeName(running + QStringLiteral("/.lock")).constData(), O_RDWR);
    QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX) == 0);
    const QString csv = FDir.filePath(QStringLiteral("one.csv"));
    writeFile(csv, "Name\nAnn\n");

    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // RunBatchCommand runs in this process with string streams in place of the terminal; its
    // arguments start at the template, without the command word, and it returns the exit status.
    const int status = RunBatchCommand({QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")), QStringLiteral("--csv"), csv,
                                 QStringLiteral("-o"), folder},
                                out, err);
    ::close(fd);
    QCOMPARE(status, 0);
    // Only the locked folder and the new row document remain; the old unlocked folder went with
    // its .lock and half document.
    QCOMPARE(everything(folder), (QStringList{".quillform-batch-XyZ789", "cli-pandoc-1.docx"}));
}

QF_TEST(InterruptTest)

#include "interrupttest.moc"
