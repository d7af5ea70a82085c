/*
 * Wraps the real disk file operations so that a test can make chosen calls fail. Each override
 * checks its own switch first and returns false without touching the disk; otherwise it forwards
 * to the base class and returns its result.
 */
#pragma once

#include "catalog/tdiskfileoperations.h"

#include <QFileInfo>
#include <QStringList>

// The real file operations, except that the chosen calls fail.
struct TFailingFileOperations final : TDiskFileOperations {
    QStringList failRemovalOf; // file names whose removal fails
    bool failRenames = false;
    bool failCopies = false;
    bool failMakeFolder = false;

    bool removeFile(const QString &path) override
    {
        // The match is on the bare file name, so a listed name fails in any folder.
        if (failRemovalOf.contains(QFileInfo(path).fileName()))
            return false;
        return TDiskFileOperations::removeFile(path);
    }
    bool rename(const QString &from, const QString &to) override
    {
        return !failRenames && TDiskFileOperations::rename(from, to);
    }
    bool copyFile(const QString &source, const QString &dest) override
    {
        return !failCopies && TDiskFileOperations::copyFile(source, dest);
    }
    bool makeFolder(const QString &path) override
    {
        return !failMakeFolder && TDiskFileOperations::makeFolder(path);
    }
};
