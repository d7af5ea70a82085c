#include "docengine/tlibreofficeconverter.h"

#include "docengine/idocumentbackend.h"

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
