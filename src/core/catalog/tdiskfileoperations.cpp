#include "catalog/tdiskfileoperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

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

struct DirClose {
    void operator()(DIR *dir) const noexcept { closedir(dir); }
};

// Copying in pieces keeps a large template from being read into memory whole.
constexpr qint64 CopyChunkSize = 1 << 16;

bool copyBytes(QFile &from, QFileDevice &to)
{
    QByteArray chunk;
    while (!from.atEnd()) {
        chunk = from.read(CopyChunkSize);
        if (chunk.isEmpty() && from.error() != QFileDevice::NoError)
            return false;
        if (to.write(chunk) != chunk.size())
            return false;
    }
    return from.error() == QFileDevice::NoError;
}

} // namespace

std::optional<TFileId> TDiskFileOperations::fileId(const QString &path, bool followLinks)
{
    struct stat info;
    const QByteArray name = encoded(path);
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
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo destInfo(dest);
    QTemporaryFile temp(destInfo.absolutePath() + QStringLiteral("/.") + destInfo.fileName()
                        + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return false;
    if (!copyBytes(from, temp) || !temp.flush())
        return false; // the temporary file removes itself
    temp.setPermissions(from.permissions());
    temp.close();
    if (std::rename(encoded(temp.fileName()).constData(), encoded(dest).constData()) != 0)
        return false;
    temp.setAutoRemove(false); // it has become dest
    return true;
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
