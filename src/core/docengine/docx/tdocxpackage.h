#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// A .docx package (a zip archive) held in memory. The file is read once, so
// later saves never depend on it and it is never written. Entries are only
// decompressed on request, all of them together under a size bound.
//
// Every failure throws EWordError whose message names the file.
class TDocxPackage {
public:
    // Reads and checks the archive; throws on a missing, empty, oversized or
    // corrupt file.
    static TDocxPackage fromFile(const QString &path);
    // displayName names the document in error messages.
    static TDocxPackage fromBytes(QByteArray bytes, const QString &displayName);
    // A new archive holding the given entries, in that order.
    static QByteArray build(const std::vector<std::pair<QString, QByteArray>> &entries);

    const QString &displayName() const { return FDisplayName; }
    const QByteArray &bytes() const { return FBytes; }
    bool contains(const QString &entry) const;
    // The decompressed entry; throws when it is missing or unreadable, or
    // when the entries read so far and this one unpack to more than the
    // bound allows.
    QByteArray read(const QString &entry) const;
    // The archive's bytes with one entry's data replaced (added when
    // missing); every other entry is copied as it is, still compressed.
    QByteArray withEntry(const QString &entry, const QByteArray &data) const;
    // The same for several entries at once, in one pass over the archive.
    QByteArray withEntries(const std::vector<std::pair<QString, QByteArray>> &entries) const;

private:
    TDocxPackage(QByteArray bytes, QString displayName);
    [[noreturn]] void fail(const QString &problem) const;

    QByteArray FBytes;
    QString FDisplayName;
    QStringList FEntries;
    // What read() has unpacked so far, by entry.
    mutable QSet<QString> FCounted;
    mutable qint64 FUnpacked = 0;
};
