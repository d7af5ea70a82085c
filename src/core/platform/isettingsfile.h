#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The file under the settings store. Tests replace it to make reads and writes
// fail on demand (they run as root, so permissions cannot).
class ISettingsFile {
public:
    virtual ~ISettingsFile() = default;

    // The file's bytes; std::nullopt when it does not exist.
    // Throws Exception with the path and the reason when it exists but cannot be read.
    virtual std::optional<QByteArray> read(const QString &path) = 0;
    // Replaces the file as a whole, atomically. Throws Exception with the reason.
    virtual void write(const QString &path, const QByteArray &data) = 0;
    // Renames the file; false when that failed.
    virtual bool rename(const QString &from, const QString &to) = 0;
};

// The real file system: TAtomicFile for writes, creating the folder when missing.
class TDiskSettingsFile final : public ISettingsFile {
public:
    std::optional<QByteArray> read(const QString &path) override;
    void write(const QString &path, const QByteArray &data) override;
    bool rename(const QString &from, const QString &to) override;
};
