/*
 * Writes each file into a temporary beside its target that is renamed over it only after all data
 * is written, synced and closed, so the target is never left half written. Every write, sync,
 * close and rename goes through FileWriteCalls, which a TFileWriteCallsOverride can swap for the
 * whole process, and each temporary is registered with InterruptCleanup while it exists. A
 * TAtomicFile is used as write, then commit or commitNoReplace; a failure discards the temporary
 * and throws EWriteError, and the destructor discards whatever was not committed.
 */
#include "core/platform/tatomicfile.h"

#include "core/platform/ifilewritecalls.h"
#include "core/platform/interruptcleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TRealFileWriteCalls final : public IFileWriteCalls {
public:
    qint64 write(int fd, const char *data, qint64 size) override { return ::write(fd, data, size_t(size)); }
    int sync(int fd) override { return ::fsync(fd); }
    int close(int fd) override { return ::close(fd); }
    int rename(const char *from, const char *to, bool replace) override
    {
        if (replace)
            return ::rename(from, to);
        // RENAME_NOREPLACE makes the check and the move one step, failing with EEXIST when to
        // exists.
        int result = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // File systems without that flag: a hard link fails on an existing name too.
            result = ::link(from, to);
            // Once linked, the data has both names, and the temporary name is removed.
            if (result == 0)
                ::unlink(from);
        }
        return result;
    }
};

std::atomic<IFileWriteCalls *> &currentCalls()
{
    // Atomic because the threads of a batch load it while a test may be swapping it.
    static std::atomic<IFileWriteCalls *> current{&RealFileWriteCalls()};
    return current;
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Temporary files carry the program's name so that a leftover after a crash
// is recognisable; hidden so that the folder's listing stays clean.
QString temporaryName(const QString &target)
{
    const QFileInfo info(target);
    // /a/b.txt gives /a/.b.txt.quillform-<random base 36>.tmp, in the target's own folder so the
    // final rename stays on one file system.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".quillform-")
        + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
}

// How many names are tried before creating the temporary gives up; a clash
// of 64 random bits is already beyond belief.
constexpr int TemporaryNameAttempts = 16;

// Set while a TDeferredSync lives on this thread.
thread_local bool syncDeferred = false;

} // namespace

IFileWriteCalls &FileWriteCalls()
{
    return *currentCalls().load();
}

IFileWriteCalls &RealFileWriteCalls()
{
    static TRealFileWriteCalls real;
    return real;
}

// The previous calls are put back on destruction, so nested overrides unwind in reverse order.
TFileWriteCallsOverride::TFileWriteCallsOverride(IFileWriteCalls &calls) : FPrevious(currentCalls().exchange(&calls)) {}

TFileWriteCallsOverride::~TFileWriteCallsOverride()
{
    currentCalls().store(FPrevious);
}

TAtomicFile::TAtomicFile(const QString &path) : FPath(path), FTarget(path)
{
    const QFileInfo info(path);
    // Through a symbolic link the file it points to is replaced and the link is kept; a dangling
    // link has no canonical path, so its target as written is used. FPath stays as given, for
    // messages.
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        FTarget = resolved.isEmpty() ? info.symLinkTarget() : resolved;
    }
}

TAtomicFile::~TAtomicFile()
{
    discard();
}

void TAtomicFile::discard() noexcept
{
    // Can run more than once: each part is reset after it is undone, and remove(-1) is ignored.
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    if (!FTempPath.isEmpty()) {
        ::unlink(QFile::encodeName(FTempPath).constData());
        FTempPath.clear();
    }
    InterruptCleanup::remove(FCleanupSlot);
    FCleanupSlot = -1;
}

void TAtomicFile::fail(const QString &what, int error)
{
    discard();
    throw EWriteError(QStringLiteral("%1: %2 (%3)").arg(FPath, what, reason(error)));
}

void TAtomicFile::open()
{
    if (!FTempPath.isEmpty())
        return;
    // A file replaced keeps its permissions; a new one gets the usual ones.
    struct stat existing;
    const bool replacing = ::stat(QFile::encodeName(FTarget).constData(), &existing) == 0;
    // An explicit mode wins; otherwise a replaced file's permission bits (07777 keeps setuid,
    // setgid and sticky), or 0666 for a new file, which the umask narrows.
    const mode_t mode = FMode >= 0 ? mode_t(FMode) : replacing ? (existing.st_mode & 07777) : 0666;
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        const QString name = temporaryName(FTarget);
        // O_EXCL makes each name new: an existing one fails with EEXIST and another name is tried,
        // while any other error throws.
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            FFd = fd;
            FTempPath = name;
            FCleanupSlot = InterruptCleanup::addPath(name);
            if (replacing || FMode >= 0)
                ::fchmod(fd, mode); // the umask narrowed it
            return;
        }
        if (errno != EEXIST)
            fail(QStringLiteral("cannot be created"), errno);
    }
    fail(QStringLiteral("cannot be created"), EEXIST);
}

void TAtomicFile::write(const char *data, qint64 size)
{
    open();
    IFileWriteCalls &calls = FileWriteCalls();
    while (size > 0) {
        const qint64 written = calls.write(FFd, data, size);
        // An interrupted call is retried; a call that writes nothing counts as a full disk
        // (ENOSPC), so the loop cannot spin.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(QStringLiteral("cannot be written"), written < 0 ? errno : ENOSPC);
        data += written;
        size -= written;
    }
}

void TAtomicFile::finish()
{
    open();
    // Inside a TDeferredSync the sync below is skipped, left to a later SyncWrittenFile.
    IFileWriteCalls &calls = FileWriteCalls();
    // Some file systems report a full disk only when the data reaches it.
    if (!syncDeferred && calls.sync(FFd) != 0)
        fail(QStringLiteral("cannot be written"), errno);
    // FFd is cleared before close so that the discard inside fail does not close the descriptor a
    // second time.
    const int fd = FFd;
    FFd = -1;
    if (calls.close(fd) != 0)
        fail(QStringLiteral("cannot be written"), errno);
}

void TAtomicFile::commit()
{
    finish();
    // After the rename the temporary's name no longer exists, so neither discard nor the signal
    // handler should remove it.
    if (FileWriteCalls().rename(QFile::encodeName(FTempPath).constData(), QFile::encodeName(FTarget).constData(), true)
        != 0)
        fail(QStringLiteral("cannot be written"), errno);
    FTempPath.clear();
    InterruptCleanup::remove(FCleanupSlot);
    FCleanupSlot = -1;
}

bool TAtomicFile::commitNoReplace()
{
    finish();
    if (FileWriteCalls().rename(QFile::encodeName(FTempPath).constData(), QFile::encodeName(FTarget).constData(), false)
        != 0) {
        // Only an existing target gives false, after the temporary is removed; any other failure
        // throws.
        if (errno == EEXIST) {
            discard();
            return false;
        }
        fail(QStringLiteral("cannot be written"), errno);
    }
    FTempPath.clear();
    return true;
}

// Keeps the thread's earlier flag, so nested deferrals restore it in order.
TDeferredSync::TDeferredSync() : FOuter(std::exchange(syncDeferred, true)) {}

TDeferredSync::~TDeferredSync()
{
    syncDeferred = FOuter;
}

void SyncWrittenFile(const QString &path)
{
    // A read-only descriptor is enough for fsync; an open failure and a sync failure are reported
    // alike.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (FileWriteCalls().sync(fd) != 0)
            error = errno;
        ::close(fd);
    }
    if (error != 0)
        throw EWriteError(QStringLiteral("%1: cannot be written (%2)").arg(path, reason(error)));
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    // If write or commit throws, the destructor removes the temporary and the target keeps its old
    // content.
    TAtomicFile file(path);
    file.write(bytes);
    file.commit();
}

namespace {

// Copying in pieces keeps a large file from being read into memory whole.
constexpr qint64 CopyChunkSize = 1 << 16;

} // namespace

bool CopyFileAtomically(const QString &source, const QString &target, bool noReplace)
{
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        throw EWriteError(QStringLiteral("%1: cannot be read (%2)").arg(source, from.errorString()));
    TAtomicFile to(target);
    struct stat info;
    // The copy takes the source's permissions; if fstat fails it gets the mode of a new or
    // replaced file.
    if (::fstat(from.handle(), &info) == 0)
        to.setPermissions(info.st_mode);
    QByteArray chunk(CopyChunkSize, Qt::Uninitialized);
    for (;;) {
        // If a read or a write throws, the destructor of to removes its temporary.
        const qint64 got = from.read(chunk.data(), chunk.size());
        if (got < 0)
            throw EWriteError(QStringLiteral("%1: cannot be read (%2)").arg(source, from.errorString()));
        if (got == 0)
            break;
        to.write(chunk.constData(), got);
    }
    if (noReplace)
        return to.commitNoReplace();
    to.commit();
    return true;
}

QString TemporaryPathIn(const QString &folder, const QString &extension)
{
    // Only a name is made, nothing is created: folder/.quillform-<random base 36>.extension.
    return QDir(folder).filePath(QStringLiteral(".quillform-")
                                 + QString::number(QRandomGenerator::global()->generate64(), 36) + QLatin1Char('.')
                                 + extension);
}

TMoveResult MoveNoReplace(const QString &from, const QString &to, QString *error)
{
    if (FileWriteCalls().rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), false) == 0)
        return TMoveResult::Moved;
    if (errno == EEXIST)
        return TMoveResult::Exists;
    if (error)
        *error = reason(errno);
    return TMoveResult::Failed;
}

QString MoveToFreeName(const QString &from, const QString &folder, const QString &base, const QString &extension,
                       int *next, const TMoveNoReplaceFn &move)
{
    const QDir dir(folder);
    // Number 1 is base itself, then base (2), base (3): Report and pdf give Report.pdf, then
    // Report (2).pdf. A *next below 1 starts at 1; a move at n stores n + 1, so the next file
    // starts at the following number.
    for (int n = next ? qMax(*next, 1) : 1; n <= MaxClashNumber; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
        const QString target = dir.filePath(name + QLatin1Char('.') + extension);
        QString error;
        // A given move function replaces MoveNoReplace; Exists tries the next number, Failed
        // throws with the reason it reported.
        switch (move ? move(from, target, &error) : MoveNoReplace(from, target, &error)) {
        case TMoveResult::Moved:
            if (next)
                *next = n + 1;
            return target;
        case TMoveResult::Exists: continue;
        case TMoveResult::Failed: throw EWriteError(QStringLiteral("%1: cannot be written (%2)").arg(target, error));
        }
    }
    throw EWriteError(QStringLiteral("%1: every name from \"%2\" to \"%2 (%3)\" is taken")
                          .arg(folder, base + QLatin1Char('.') + extension)
                          .arg(MaxClashNumber));
}
