#include "core/docengine/tlibreofficeconverter.h"

#include "core/docengine/idocumentbackend.h"
#include "core/platform/interruptcleanup.h"
#include "core/platform/tatomicfile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <signal.h>
#include <unistd.h>

namespace {

// One LibreOffice run converting inputs to format into outDir, with a
// private profile so that it neither waits for nor disturbs the user's own
// LibreOffice. Its launcher starts the real converter (soffice.bin) as its
// child; in a group of their own both can be ended together. The group is
// registered for the interrupt handler while this object lives.
class TConverterProcess {
public:
    // Throws EWordError when LibreOffice does not start; the message begins
    // with subject when one is given.
    TConverterProcess(const QString &soffice, const QString &profileFolder, const QString &format,
                      const QString &outDir, const QStringList &inputs, const QString &subject,
                      const QString &workingFolder = {})
    {
        FProcess.setProgram(soffice);
        if (!workingFolder.isEmpty())
            FProcess.setWorkingDirectory(workingFolder);
        FProcess.setArguments(
            QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profileFolder).toString(),
                        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                        QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir}
            + inputs);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.setChildProcessModifier([] { ::setpgid(0, 0); });
        FProcess.start();
        FSlot = InterruptCleanup::addProcessGroup(pid_t(FProcess.processId()));
        if (!FProcess.waitForStarted(30000)) {
            InterruptCleanup::remove(FSlot);
            const QString problem = QStringLiteral("LibreOffice could not be started (%1)").arg(FProcess.errorString());
            throw EWordError(WordConst::ErrUnsupported,
                             subject.isEmpty() ? problem : subject + QStringLiteral(": ") + problem);
        }
    }
    ~TConverterProcess() { InterruptCleanup::remove(FSlot); }
    TConverterProcess(const TConverterProcess &) = delete;
    TConverterProcess &operator=(const TConverterProcess &) = delete;

    QProcess &process() { return FProcess; }

    // Ends the whole group while its leader is not yet reaped, so its number
    // still names this group and no other.
    void end()
    {
        const qint64 pid = FProcess.processId();
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }

private:
    QProcess FProcess;
    int FSlot = -1;
};

} // namespace

QString TLibreOfficeConverter::FindSoffice()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    return found;
}

void TLibreOfficeConverter::Convert(const QString &source, const QString &format, const TConsumer &consume,
                                    int timeoutMs)
{
    const QString soffice = FindSoffice();
    if (soffice.isEmpty())
        throw EWordError(WordConst::ErrUnsupported,
                         QStringLiteral("%1: opening this kind of document needs LibreOffice, which is "
                                        "not installed (on Debian: sudo apt-get install "
                                        "libreoffice-writer-nogui)")
                             .arg(source));
    QTemporaryDir folder;
    if (!folder.isValid())
        throw EWordError(WordConst::ErrWriteFailed,
                         QStringLiteral("%1: cannot create a temporary folder (%2)").arg(source, folder.errorString()));
    // It holds a copy of the user's template: gone also when the run is interrupted.
    const TInterruptCleanupPath cleanFolder(folder.path());
    const QString outDir = folder.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    // The input goes in under a plain name, so no character of the user's
    // file name can reach LibreOffice's argument parsing.
    const QString input = folder.filePath(QStringLiteral("input.") + QFileInfo(source).suffix().toLower());
    try {
        CopyFileAtomically(source, input);
    } catch (const EWriteError &e) {
        // Either the template cannot be read or the temporary folder is full;
        // the message names which file.
        throw EWordError(e.message().startsWith(source) ? WordConst::ErrFileNotFound : WordConst::ErrWriteFailed,
                         e.message());
    }

    // QProcess waits forever on a negative time: a limit always ends.
    timeoutMs = qMax(1, timeoutMs);
    TConverterProcess converter(soffice, folder.filePath(QStringLiteral("profile")), format, outDir, {input}, source);
    QProcess &process = converter.process();
    if (!process.waitForFinished(timeoutMs)) {
        converter.end();
        throw EWordError(WordConst::ErrBadFile,
                         QStringLiteral("%1: LibreOffice did not finish converting it within %2 seconds")
                             .arg(source)
                             .arg(timeoutMs / 1000));
    }
    const QString converted = outDir + QStringLiteral("/input.") + format;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !QFileInfo(converted).isFile()
        || QFileInfo(converted).size() == 0)
        throw EWordError(
            WordConst::ErrBadFile,
            QStringLiteral("%1: LibreOffice could not convert it (is it really a Word document?)").arg(source));
    consume(converted);
}

QString TLibreOfficeConverter::MissingForOutput(const QString &format)
{
    return QStringLiteral(
               "%1 output needs LibreOffice, which is not installed (on Debian: sudo apt-get "
               "install libreoffice-writer-nogui)")
        .arg(format.toUpper());
}

bool TLibreOfficeConverter::ConvertAll(const QString &folder, const QStringList &names, const QString &format,
                                       const QString &outName, const TBatchProgress &progress, int timeoutMs)
{
    if (names.isEmpty())
        return true;
    const QString soffice = FindSoffice();
    if (soffice.isEmpty())
        throw EWordError(WordConst::ErrUnsupported, MissingForOutput(format));
    QTemporaryDir profile;
    if (!profile.isValid())
        throw EWordError(WordConst::ErrWriteFailed,
                         QStringLiteral("Cannot create a temporary folder (%1)").arg(profile.errorString()));
    const TInterruptCleanupPath cleanProfile(profile.path());

    TConverterProcess converter(soffice, profile.path(), format, outName, names, {}, folder);
    QProcess &process = converter.process();
    const auto stop = [&converter] { converter.end(); };
    int reported = 0;
    QByteArray pending;
    QDeadlineTimer deadline(timeoutMs);
    while (process.state() != QProcess::NotRunning) {
        // Short waits, so that a request to stop is answered quickly.
        process.waitForReadyRead(100);
        pending += process.readAll();
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            if (!pending.startsWith("convert "))
                continue;
            ++reported;
            deadline.setRemainingTime(timeoutMs);
        }
        if (progress && !progress(reported)) {
            stop();
            return false;
        }
        if (deadline.hasExpired()) {
            stop();
            throw EWordError(
                WordConst::ErrBadFile,
                QStringLiteral("LibreOffice did not finish converting within %1 seconds").arg(timeoutMs / 1000));
        }
    }
    if (process.exitStatus() != QProcess::NormalExit)
        throw EWordError(WordConst::ErrBadFile, QStringLiteral("LibreOffice stopped while converting"));
    return true;
}
