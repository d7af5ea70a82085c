#pragma once

#include "batch/ioutputfolder.h"

class TDiskOutputFolder : public IOutputFolder {
public:
    QString makeWorkFolder(const QString &folder) override;
    void removeWorkFolder(const QString &workFolder) override;
    TMoveResult moveNoReplace(const QString &from, const QString &to, QString *error) override;
};
