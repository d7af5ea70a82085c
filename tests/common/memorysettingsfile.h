/*
 * Stands in for the settings store with a hash of path to bytes, so tests can read back what was
 * saved and make reads throw, writes throw or renames report failure on demand; writes counts only
 * the writes that succeed.
 */
#pragma once

#include "core/exception.h"
#include "core/platform/isettingsfile.h"

#include <QHash>

// Settings files in memory; fails reads, writes or renames on demand.
struct TMemorySettingsFile final : ISettingsFile {
    QHash<QString, QByteArray> files;
    bool failReads = false;
    bool failWrites = false;
    bool failRenames = false;
    int writes = 0;

    std::optional<QByteArray> read(const QString &path) override
    {
        if (!files.contains(path))
            return std::nullopt;
        // Only an existing file can fail to read: a missing path yields nullopt even while
        // failReads is set.
        if (failReads)
            throw Exception(path + QStringLiteral(": Input/output error"));
        return files.value(path);
    }
    void write(const QString &path, const QByteArray &data) override
    {
        if (failWrites)
            throw Exception(path + QStringLiteral(": Read-only file system"));
        files.insert(path, data);
        ++writes;
    }
    bool rename(const QString &from, const QString &to) override
    {
        if (failRenames || !files.contains(from))
            return false;
        files.insert(to, files.take(from));
        return true;
    }
};
