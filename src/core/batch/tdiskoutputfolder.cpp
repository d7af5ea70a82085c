#include "batch/tdiskoutputfolder.h"

#include "batch/ebatcherror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString TDiskOutputFolder::makeWorkFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw EBatchError(QStringLiteral("%1: the output folder cannot be created").arg(folder));
    // Hidden, and named so that nobody can predict it.
    QTemporaryDir work(QDir(folder).filePath(QStringLiteral(".quillform-batch-XXXXXX")));
    if (!work.isValid())
        throw EBatchError(QStringLiteral("%1: documents cannot be written in this folder (%2)")
                              .arg(folder, work.errorString()));
    work.setAutoRemove(false);
    return work.path();
}

void TDiskOutputFolder::removeWorkFolder(const QString &workFolder)
{
    QDir(workFolder).removeRecursively();
}

IOutputFolder::TMoveResult TDiskOutputFolder::moveNoReplace(const QString &from, const QString &to, QString *error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The check for an existing file and the rename are one step for the
    // kernel, so nothing that appears meanwhile is replaced.
    int result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without that flag: a hard link fails on an existing name too.
        result = ::link(source.constData(), target.constData());
        if (result == 0)
            ::unlink(source.constData());
    }
    if (result == 0)
        return TMoveResult::Moved;
    if (errno == EEXIST)
        return TMoveResult::Exists;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return TMoveResult::Failed;
}
