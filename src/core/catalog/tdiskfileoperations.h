/*
 * Declares the IFileOperations that acts on the real disk: each override goes straight to the file
 * system, and the class holds no state of its own.
 */
#pragma once

#include "core/catalog/ifileoperations.h"

// IFileOperations on the real disk.
class TDiskFileOperations : public IFileOperations {
public:
    std::optional<TFileId> fileId(const QString &path, bool followLinks) override;
    bool isFolder(const QString &path) override;
    std::optional<QList<TFolderEntry>> listFolder(const QString &folder) override;
    bool copyFile(const QString &source, const QString &dest) override;
    bool sameContents(const QString &a, const QString &b) override;
    bool removeFile(const QString &path) override;
    bool removeFolder(const QString &path) override;
    // Replaces an existing file at to without asking.
    bool rename(const QString &from, const QString &to) override;
    bool makeFolder(const QString &path) override;
};
