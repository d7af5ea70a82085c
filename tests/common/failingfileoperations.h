#pragma once

#include "core/catalog/tdiskfileoperations.h"

#include <QFileInfo>
#include <QStringList>

// The real file operations, except that the chosen calls fail.
struct TFailingFileOperations final : TDiskFileOperations {
    QStringList failRemovalOf; // file names whose removal fails
    QStringList failCopyOf;    // file names whose copy fails
    bool failRenames = false;
    QString failRenameFrom;    // renames of exactly this path fail
    bool failCopies = false;
    bool failMakeFolder = false;
    bool corruptCopies = false; // copies whose bytes differ from their source
    // Everything under this folder counts as another file system: its entries
    // report another device, and a rename into or out of it fails as the
    // kernel's does (EXDEV).
    QString otherFileSystem;

    std::optional<TFileId> fileId(const QString &path, bool followLinks) override
    {
        std::optional<TFileId> id = TDiskFileOperations::fileId(path, followLinks);
        if (id && onOther(path))
            id->Device = ~id->Device;
        return id;
    }
    bool removeFile(const QString &path) override
    {
        if (failRemovalOf.contains(QFileInfo(path).fileName()))
            return false;
        return TDiskFileOperations::removeFile(path);
    }
    bool rename(const QString &from, const QString &to) override
    {
        return !failRenames && from != failRenameFrom && onOther(from) == onOther(to)
            && TDiskFileOperations::rename(from, to);
    }
    bool copyFile(const QString &source, const QString &dest) override
    {
        return !failCopies && !failCopyOf.contains(QFileInfo(source).fileName())
            && TDiskFileOperations::copyFile(source, dest);
    }
    bool sameContents(const QString &a, const QString &b) override
    {
        return !corruptCopies && TDiskFileOperations::sameContents(a, b);
    }
    bool makeFolder(const QString &path) override
    {
        return !failMakeFolder && TDiskFileOperations::makeFolder(path);
    }

private:
    bool onOther(const QString &path) const
    {
        return !otherFileSystem.isEmpty()
            && (path + QLatin1Char('/')).startsWith(otherFileSystem + QLatin1Char('/'));
    }
};
