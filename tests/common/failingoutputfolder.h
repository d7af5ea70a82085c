#pragma once

#include "core/batch/ebatcherror.h"
#include "core/batch/tdiskoutputfolder.h"

#include <QStringList>

// The real output folder, except that the chosen calls fail.
struct TFailingOutputFolder final : TDiskOutputFolder {
    bool failWorkFolder = false;   // as a folder that cannot be written
    QString failMovesTo;           // moves to a name containing this fail
    QStringList workFolders;       // every work folder made

    QString makeWorkFolder(const QString &folder) override
    {
        if (failWorkFolder)
            throw EBatchError(folder + QStringLiteral(": documents cannot be written in this folder (Read-only file system)"));
        workFolders << TDiskOutputFolder::makeWorkFolder(folder);
        return workFolders.last();
    }
    TMoveResult moveNoReplace(const QString &from, const QString &to, QString *error) override
    {
        if (!failMovesTo.isEmpty() && to.contains(failMovesTo)) {
            *error = QStringLiteral("No space left on device");
            return TMoveResult::Failed;
        }
        return TDiskOutputFolder::moveNoReplace(from, to, error);
    }
};
