/*
 * Reads and writes the settings file on disk: a missing file reads as std::nullopt, a present but
 * unreadable or oversized one throws Exception naming the path, and a write creates the folder and
 * then goes through WriteFileAtomically.
 */
#include "core/platform/isettingsfile.h"

#include "core/exception.h"

#include "core/platform/tatomicfile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

// A settings file is a few kilobytes; anything this large is not ours.
static constexpr qint64 MaxSettingsFileSize = 16 * 1024 * 1024;

std::optional<QByteArray> TDiskSettingsFile::read(const QString &path)
{
    const QFileInfo info(path);
    // A dangling symbolic link does not exist for QFileInfo but is not missing either: it falls
    // through to the regular-file check and throws.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    if (!info.isFile())
        throw Exception(path + QStringLiteral(": not a regular file"));
    if (info.size() > MaxSettingsFileSize)
        throw Exception(path + QStringLiteral(": file is too large to be a settings file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(path + QStringLiteral(": ") + file.errorString());
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(path + QStringLiteral(": ") + file.errorString());
    return data;
}

void TDiskSettingsFile::write(const QString &path, const QByteArray &data)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Exception(folder + QStringLiteral(": cannot create the folder"));
    WriteFileAtomically(path, data);
}

bool TDiskSettingsFile::rename(const QString &from, const QString &to)
{
    // QFile::rename also returns false when a file named to already exists.
    return QFile::rename(from, to);
}
