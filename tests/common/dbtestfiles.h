#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace DbTestFiles {

// A fresh copy of the profile database the build ships.
inline QString copyShippedDb(const QTemporaryDir &dir, const QString &name = QStringLiteral("profiles.db"))
{
    const QString path = dir.filePath(name);
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(QF_SHIPPED_DB), path))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// A file with the given bytes; an empty file is an SQLite database without tables.
inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes = {})
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace DbTestFiles
