#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <sys/types.h>

// Which entry of the file system a path names: two paths name the same
// entry exactly when device and inode agree, whatever their spelling.
struct TFileId {
    dev_t Device = 0;
    ino_t Inode = 0;

    friend bool operator==(const TFileId &, const TFileId &) = default;
};

// One entry of a folder, as the folder holds it: a symbolic link is a link
// (IsFolder false), never what it points to.
struct TFolderEntry {
    QString Name;
    bool IsFolder = false;
};

// The file work of the catalog operations. The real one acts on the disk;
// tests put one in front of it that fails chosen calls, since permissions
// stop nothing when tests run as root.
class IFileOperations {
public:
    virtual ~IFileOperations() = default;

    // The entry path names; followLinks decides whether a symbolic link is
    // taken for itself or for its target. std::nullopt when there is none.
    virtual std::optional<TFileId> fileId(const QString &path, bool followLinks) = 0;
    // Whether path names a folder, a symbolic link to one counting as one.
    virtual bool isFolder(const QString &path) = 0;
    // The entries of folder without "." and ".."; std::nullopt when it
    // cannot be read.
    virtual std::optional<QList<TFolderEntry>> listFolder(const QString &folder) = 0;
    // Copies source into a new temporary file beside dest and renames that
    // over dest, so dest is either the old file or the complete copy.
    virtual bool copyFile(const QString &source, const QString &dest) = 0;
    // Whether the files a and b hold the same bytes; false when either
    // cannot be read. Checks a copy before its source is removed.
    virtual bool sameContents(const QString &a, const QString &b) = 0;
    // Removes a file or a symbolic link (never its target).
    virtual bool removeFile(const QString &path) = 0;
    // Removes an empty folder.
    virtual bool removeFolder(const QString &path) = 0;
    // Gives an entry a new name or place in the same file system; replaces
    // an existing file at to.
    virtual bool rename(const QString &from, const QString &to) = 0;
    virtual bool makeFolder(const QString &path) = 0;
};
