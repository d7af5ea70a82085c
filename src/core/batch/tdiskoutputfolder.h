#pragma once

#include "core/batch/ioutputfolder.h"

#include <QHash>
#include <QMutex>

// Work folders are named ".quillform-batch-XXXXXX" and hold a lock while
// their batch runs; one without its lock was left by a batch that was killed,
// and the next batch into that folder removes it.
class TDiskOutputFolder : public IOutputFolder {
public:
    ~TDiskOutputFolder() override;
    QString makeWorkFolder(const QString &folder) override;
    void removeWorkFolder(const QString &workFolder) override;
    TMoveResult moveNoReplace(const QString &from, const QString &to, QString *error) override;

    static inline const QString WorkFolderPrefix = QStringLiteral(".quillform-batch-");
    static inline const QString LockName = QStringLiteral(".lock");

private:
    QMutex FMutex;
    QHash<QString, int> FLocks; // work folder -> its locked descriptor
};
