#include "docengine/tlibreofficeconverter.h"

#include "docengine/idocumentbackend.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

QString TLibreOfficeConverter::FindSoffice()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    return found;
}

void TLibreOfficeConverter::Convert(const QString &source, const QString &format,
                                    const TConsumer &consume, int timeoutMs)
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
    const QString outDir = folder.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    // The input goes in under a plain name, so no character of the user's
    // file name can reach LibreOffice's argument parsing.
    const QString input = folder.filePath(QStringLiteral("input.") + QFileInfo(source).suffix().toLower());
    if (!QFile::copy(source, input))
        throw EWordError(WordConst::ErrFileNotFound, QStringLiteral("%1: cannot be read").arg(source));

    QProcess process;
    process.setProgram(soffice);
    process.setArguments({QStringLiteral("-env:UserInstallation=")
                              + QUrl::fromLocalFile(folder.filePath(QStringLiteral("profile"))).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--nologo"), QStringLiteral("--convert-to"), format,
                          QStringLiteral("--outdir"), outDir, input});
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(30000))
        throw EWordError(WordConst::ErrUnsupported,
                         QStringLiteral("%1: LibreOffice could not be started (%2)").arg(source, process.errorString()));
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        throw EWordError(WordConst::ErrBadFile,
                         QStringLiteral("%1: LibreOffice did not finish converting it within %2 seconds")
                             .arg(source)
                             .arg(timeoutMs / 1000));
    }
    const QString converted = outDir + QStringLiteral("/input.") + format;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !QFileInfo(converted).isFile()
        || QFileInfo(converted).size() == 0)
        throw EWordError(WordConst::ErrBadFile,
                         QStringLiteral("%1: LibreOffice could not convert it (is it really a Word document?)")
                             .arg(source));
    consume(converted);
}

QString TLibreOfficeConverter::MissingForOutput(const QString &format)
{
    return QStringLiteral("%1 output needs LibreOffice, which is not installed (on Debian: sudo apt-get "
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

    QProcess process;
    process.setProgram(soffice);
    process.setWorkingDirectory(folder);
    process.setArguments(QStringList{QStringLiteral("-env:UserInstallation=")
                                         + QUrl::fromLocalFile(profile.path()).toString(),
                                     QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                     QStringLiteral("--nologo"), QStringLiteral("--convert-to"), format,
                                     QStringLiteral("--outdir"), outName}
                         + names);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(30000))
        throw EWordError(WordConst::ErrUnsupported,
                         QStringLiteral("LibreOffice could not be started (%1)").arg(process.errorString()));
    const auto stop = [&process] {
        process.kill();
        process.waitForFinished(5000);
    };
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
            throw EWordError(WordConst::ErrBadFile,
                             QStringLiteral("LibreOffice did not finish converting within %1 seconds")
                                 .arg(timeoutMs / 1000));
        }
    }
    if (process.exitStatus() != QProcess::NormalExit)
        throw EWordError(WordConst::ErrBadFile, QStringLiteral("LibreOffice stopped while converting"));
    return true;
}
