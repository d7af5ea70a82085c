/*
 * Implements the file work of the catalog operations on the real disk, using POSIX calls on paths
 * in the local file-name encoding and Qt file classes to read contents and make folders. The
 * methods share no state, and a failing system call comes back as false or std::nullopt.
 */
#include "core/catalog/tdiskfileoperations.h"

#include "core/platform/tatomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Deleter that lets unique_ptr call closedir on every return from listFolder.
struct DirClose {
    void operator()(DIR *dir) const noexcept { closedir(dir); }
};

} // namespace

std::optional<TFileId> TDiskFileOperations::fileId(const QString &path, bool followLinks)
{
    struct stat info;
    const QByteArray name = encoded(path);
    // stat describes a link's target and lstat the link itself, so a dangling link has an id only
    // when followLinks is false.
    const int rc = followLinks ? stat(name.constData(), &info) : lstat(name.constData(), &info);
    if (rc != 0)
        return std::nullopt;
    return TFileId{info.st_dev, info.st_ino};
}

bool TDiskFileOperations::isFolder(const QString &path)
{
    struct stat info;
    return stat(encoded(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<QList<TFolderEntry>> TDiskFileOperations::listFolder(const QString &folder)
{
    std::unique_ptr<DIR, DirClose> dir(opendir(encoded(folder).constData()));
    if (!dir)
        return std::nullopt;
    const int fd = dirfd(dir.get());
    QList<TFolderEntry> entries;
    while (const dirent *entry = readdir(dir.get())) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        // Some file systems report DT_UNKNOWN; the entry is then examined by name relative to the
        // open folder without following links, so a link to a folder still counts as a non-folder.
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat own; // without following: a link is never taken for its target
            isFolder = fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(own.st_mode);
        }
        entries.append({QFile::decodeName(name), isFolder});
    }
    return entries;
}

bool TDiskFileOperations::copyFile(const QString &source, const QString &dest)
{
    try {
        // A write failure arrives as EWriteError and is turned into false.
        return CopyFileAtomically(source, dest);
    } catch (const EWriteError &) {
        return false;
    }
}

bool TDiskFileOperations::sameContents(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    // Sizes are compared first, so files of different lengths fail without any read.
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    // In pieces: a template may be large.
    constexpr qint64 Chunk = 1 << 16;
    while (!first.atEnd()) {
        const QByteArray piece = first.read(Chunk);
        // An empty piece before the end means the read failed, and returning here keeps the loop
        // from spinning.
        if (piece.isEmpty() || piece != second.read(Chunk))
            return false;
    }
    return first.error() == QFileDevice::NoError && second.error() == QFileDevice::NoError;
}

bool TDiskFileOperations::removeFile(const QString &path)
{
    return unlink(encoded(path).constData()) == 0;
}

bool TDiskFileOperations::removeFolder(const QString &path)
{
    return rmdir(encoded(path).constData()) == 0;
}

bool TDiskFileOperations::rename(const QString &from, const QString &to)
{
    // QFile::rename would refuse to replace; the callers decided already.
    return std::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}

bool TDiskFileOperations::makeFolder(const QString &path)
{
    return QDir().mkdir(path);
}
