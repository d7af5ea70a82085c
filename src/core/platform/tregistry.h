#pragma once

#include "core/exception.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class ISettingsFile;

class ERegistryException : public Exception {
    using Exception::Exception;
};

// A small registry: keys named by absolute paths ("\SOFTWARE\qlform"), each
// holding typed values (string or 32-bit number) in insertion order. Key and
// value names compare without regard to case. The whole store lives in one
// JSON file that is rewritten atomically on every change, so a crash never
// leaves it half-written and a failed write leaves memory and disk unchanged.
class TRegistry {
public:
    enum class TDataType { String, Integer };

    // Loads the file. A file that cannot be read or parsed is renamed aside
    // (see recoveryNotice()) and the store starts empty; it never throws.
    explicit TRegistry(QString filePath, std::shared_ptr<ISettingsFile> file = {});
    ~TRegistry();

    const QString &filePath() const { return FFilePath; }
    // Non-empty after the constructor met a broken file: what happened, for the user.
    const QString &recoveryNotice() const { return FRecoveryNotice; }

    bool KeyExists(const QString &key) const;
    // Throws ERegistryException "Failed to create key %s" when the file cannot be written.
    void CreateKey(const QString &key);
    // Makes the key current; false when it does not exist and canCreate is false.
    bool OpenKey(const QString &key, bool canCreate);
    const QString &CurrentPath() const { return FCurrentKey; }

    // The operations below work on the current key.
    bool ValueExists(const QString &name) const;
    QStringList GetValueNames() const;
    // An absent value reads as empty text. A number stored under the name throws
    // "Invalid data type for '%s'".
    QString ReadString(const QString &name) const;
    // An absent value or a string stored under the name throws "Invalid data type for '%s'".
    qint32 ReadInteger(const QString &name) const;
    // Throw "Failed to set data for '%s'" when the file cannot be written.
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, qint32 value);
    // False when there was no such value. Throws when the file cannot be written.
    bool DeleteValue(const QString &name);

private:
    struct TValue {
        QString Name;
        TDataType Type = TDataType::String;
        QString Text;
        qint32 Number = 0;
    };
    struct TKey {
        QString Path;
        QList<TValue> Values;
    };

    void load();
    void save(const QList<TKey> &keys);
    QByteArray serialise(const QList<TKey> &keys) const;
    static QString normalisedKey(const QString &key);
    static qsizetype indexOfKey(const QList<TKey> &keys, const QString &path);
    static qsizetype indexOfValue(const TKey &key, const QString &name);
    const TValue *findValue(const QString &name) const;
    void writeValue(const TValue &value);
    [[noreturn]] void throwWriteFailure(const QString &message, const Exception &cause) const;

    QString FFilePath;
    std::shared_ptr<ISettingsFile> FFile;
    QList<TKey> FKeys;
    QString FCurrentKey;
    QString FRecoveryNotice;
    bool FKeepBrokenFile = false; // the broken file could not be moved aside: never overwrite it
};
