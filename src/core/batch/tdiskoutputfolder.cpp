#include "core/batch/tdiskoutputfolder.h"

#include "core/batch/ebatcherror.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A work folder without a lock file is one whose batch was killed before it
// took the lock (or a batch of an older version): left alone while it may
// still be starting.
constexpr qint64 UnlockedWorkFolderAgeSecs = 600;
// A batch makes its folder and its lock file a moment before it takes the
// lock; a folder this young is not judged by its lock.
constexpr qint64 StartingWorkFolderAgeSecs = 60;

qint64 ageSecs(const QString &path)
{
    const QDateTime changed = QFileInfo(path).lastModified();
    return changed.isValid() ? changed.secsTo(QDateTime::currentDateTime()) : 0;
}

// Whether the work folder at path belongs to no running batch.
bool isStale(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path + QLatin1Char('/') + TDiskOutputFolder::LockName).constData(),
                          O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ageSecs(path) > UnlockedWorkFolderAgeSecs;
    // Where the file system cannot lock, the folder is never taken for stale.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free && ageSecs(path) > StartingWorkFolderAgeSecs;
}

void removeStaleWorkFolders(const QString &folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({TDiskOutputFolder::WorkFolderPrefix + QLatin1Char('*')},
                                            QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        if (isStale(dir.filePath(name)))
            QDir(dir.filePath(name)).removeRecursively();
}

} // namespace

TDiskOutputFolder::~TDiskOutputFolder()
{
    for (const int fd : std::as_const(FLocks))
        ::close(fd);
}

QString TDiskOutputFolder::makeWorkFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw EBatchError(QStringLiteral("%1: the output folder cannot be created").arg(folder));
    removeStaleWorkFolders(folder);
    // Hidden, and named so that nobody can predict it.
    QTemporaryDir work(QDir(folder).filePath(WorkFolderPrefix + QStringLiteral("XXXXXX")));
    if (!work.isValid())
        throw EBatchError(
            QStringLiteral("%1: documents cannot be written in this folder (%2)").arg(folder, work.errorString()));
    // Held until the folder is removed: the lock tells a later batch that
    // this folder is in use.
    const int fd = ::open(QFile::encodeName(work.filePath(LockName)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Some network and cluster file systems cannot lock (ENOLCK, EOPNOTSUPP):
    // the batch still runs, and a later one leaves this folder alone.
    if (fd < 0 || (::flock(fd, LOCK_EX) != 0 && errno != ENOLCK && errno != EOPNOTSUPP && errno != ENOSYS)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        throw EBatchError(QStringLiteral("%1: documents cannot be written in this folder (%2)").arg(folder, reason));
    }
    work.setAutoRemove(false);
    const QMutexLocker lock(&FMutex);
    FLocks.insert(work.path(), fd);
    return work.path();
}

void TDiskOutputFolder::removeWorkFolder(const QString &workFolder)
{
    QDir(workFolder).removeRecursively();
    const QMutexLocker lock(&FMutex);
    const int fd = FLocks.take(workFolder);
    if (fd > 0)
        ::close(fd);
}

IOutputFolder::TMoveResult TDiskOutputFolder::moveNoReplace(const QString &from, const QString &to, QString *error)
{
    return MoveNoReplace(from, to, error);
}
