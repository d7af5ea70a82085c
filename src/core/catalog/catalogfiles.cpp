#include "core/catalog/catalogfiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct DirClose {
    void operator()(DIR *dir) const noexcept { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirClose>;

enum class TEntryKind { Skip, Folder, Template };

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// What a symbolic link inside a catalog is shown as: only a link to a
// regular template file counts; links to folders are never followed.
TEntryKind linkKind(int dirFd, const char *name, const QString &decoded)
{
    if (!IsTemplateFileName(decoded))
        return TEntryKind::Skip;
    struct stat target;
    if (fstatat(dirFd, name, &target, 0) != 0)
        return TEntryKind::Skip; // dangling
    return S_ISREG(target.st_mode) ? TEntryKind::Template : TEntryKind::Skip;
}

// Classifies from the directory entry's type where the file system gives
// one, so that listing a large folder needs no stat call per entry.
TEntryKind entryKind(int dirFd, const dirent *entry, const QString &decoded)
{
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
        struct stat own;
        if (fstatat(dirFd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0)
            return TEntryKind::Skip; // removed while we were listing
        type = S_ISDIR(own.st_mode) ? DT_DIR
            : S_ISREG(own.st_mode)  ? DT_REG
            : S_ISLNK(own.st_mode)  ? DT_LNK
                                    : DT_UNKNOWN;
    }
    switch (type) {
    case DT_DIR: return TEntryKind::Folder;
    case DT_REG: return IsTemplateFileName(decoded) ? TEntryKind::Template : TEntryKind::Skip;
    case DT_LNK: return linkKind(dirFd, entry->d_name, decoded);
    default: return TEntryKind::Skip;
    }
}

DirHandle openFolder(const QString &folder)
{
    return DirHandle(opendir(QFile::encodeName(folder).constData()));
}

// Calls visit(name, kind) for every shown entry until it returns false.
template<typename Visit>
bool forEachShownEntry(const QString &folder, Visit visit)
{
    DirHandle dir = openFolder(folder);
    if (!dir)
        return false;
    const int fd = dirfd(dir.get());
    while (const dirent *entry = readdir(dir.get())) {
        if (isDotOrDotDot(entry->d_name))
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        const TEntryKind kind = entryKind(fd, entry, name);
        if (kind != TEntryKind::Skip && !visit(name, kind))
            break;
    }
    return true;
}

} // namespace

bool IsTemplateFileName(const QString &name)
{
    return name.endsWith(QLatin1String(".doc"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive);
}

bool IsDirectoryPath(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() || info.isDir();
}

QString WithTrailingSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool HasTemplateEntries(const QString &folder)
{
    bool found = false;
    forEachShownEntry(folder, [&found](const QString &, TEntryKind) {
        found = true;
        return false;
    });
    return found;
}

TFolderListing ListTemplateEntries(const QString &folder)
{
    TFolderListing listing;
    const QString prefix = WithTrailingSeparator(folder);
    listing.Opened = forEachShownEntry(folder, [&](const QString &name, TEntryKind kind) {
        listing.Entries.append({name, prefix + name, kind == TEntryKind::Template});
        return true;
    });
    // Linux enumerates in hash order; Windows file systems, where catalogs
    // came from, enumerate by name without case. Keep that order, mixed.
    std::sort(listing.Entries.begin(), listing.Entries.end(), [](const TTemplTreeData &a, const TTemplTreeData &b) {
        const int c = a.Name.compare(b.Name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.Name < b.Name;
    });
    return listing;
}
