/*
 * Keeps the whole settings store in memory as a list of keys with their values, read once from a
 * JSON file at construction and rewritten in full on every change. load parses and checks the file
 * strictly; on any failure it moves the file aside or, when that fails, marks it as kept so that
 * save refuses to write. Every mutator copies FKeys, edits the copy, saves the copy through
 * ISettingsFile and only then assigns it to FKeys, so a throwing save leaves memory as it was.
 * Value operations act on FCurrentKey, which OpenKey sets; until then reads find nothing and
 * writes throw.
 */
#include "core/platform/tregistry.h"

#include "core/platform/isettingsfile.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The file's root must carry this tag with the value 1; serialise writes the same pair.
const QString FormatTag = QStringLiteral("qlform-settings");
const QString TypeString = QStringLiteral("string");
const QString TypeDword = QStringLiteral("dword");

// Thrown inside load for content that breaks the format; caught there with any other Exception and
// turned into the recovery notice.
class EBadFile : public Exception {
    using Exception::Exception;
};

// Key paths and value names match whatever their case, so "\Foo" and "\foo" are one key.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// A null file falls back to a disk-backed ISettingsFile. Loading happens here, so a constructed
// registry already holds the file's keys or is empty with a notice set.
TRegistry::TRegistry(QString filePath, std::shared_ptr<ISettingsFile> file)
    : FFilePath(std::move(filePath)), FFile(file ? std::move(file) : std::make_shared<TDiskSettingsFile>())
{
    load();
}

TRegistry::~TRegistry() = default;

void TRegistry::load()
{
    QString reason;
    try {
        // An empty optional leaves the store empty, with no notice and no rename.
        const std::optional<QByteArray> data = FFile->read(FFilePath);
        if (!data)
            return;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
        // A null document marks a parse failure; the message carries the parser's reason and byte
        // offset.
        if (doc.isNull())
            throw EBadFile(error.errorString() + QStringLiteral(" at byte ") + QString::number(error.offset));
        const QJsonObject root = doc.object();
        // doc.object() of a JSON array is empty, so the tag check also rejects a document whose
        // root is not an object.
        if (root.value(FormatTag).toInt() != 1 || !root.value(QStringLiteral("keys")).isArray())
            throw EBadFile(QStringLiteral("not a Quillform settings file"));
        QList<TKey> keys;
        for (const QJsonValue &k : root.value(QStringLiteral("keys")).toArray()) {
            const QJsonObject keyObject = k.toObject();
            // Paths are normalised on reading too, so "a/b/" in the file becomes "\a\b". A missing
            // key name normalises to the one-character "\" and is rejected; a path repeated in
            // another case counts as a duplicate.
            const QString path = normalisedKey(keyObject.value(QStringLiteral("key")).toString());
            if (path.size() < 2 || indexOfKey(keys, path) >= 0 || !keyObject.value(QStringLiteral("values")).isArray())
                throw EBadFile(QStringLiteral("a key is missing, repeated or malformed"));
            TKey key{path, {}};
            for (const QJsonValue &v : keyObject.value(QStringLiteral("values")).toArray()) {
                const QJsonObject valueObject = v.toObject();
                TValue value;
                value.Name = valueObject.value(QStringLiteral("name")).toString();
                const QString type = valueObject.value(QStringLiteral("type")).toString();
                const QJsonValue data = valueObject.value(QStringLiteral("data"));
                // The raw JSON value must be a string, so a missing or numeric name is rejected
                // rather than read as text; duplicates are found without regard to case.
                if (!valueObject.value(QStringLiteral("name")).isString() || indexOfValue(key, value.Name) >= 0)
                    throw EBadFile(QStringLiteral("a value name under ") + path
                                   + QStringLiteral(" is missing or repeated"));
                // A dword must be a whole number from -2147483648 to 4294967295; the round trip
                // through qint64 rejects fractions such as 1.5.
                if (type == TypeString && data.isString()) {
                    value.Type = TDataType::String;
                    value.Text = data.toString();
                } else if (type == TypeDword && data.isDouble() && data.toDouble() == double(qint64(data.toDouble()))
                           && data.toDouble() >= -2147483648.0 && data.toDouble() <= 4294967295.0) {
                    value.Type = TDataType::Integer;
                    // Numbers above the signed range wrap: 4294967295 becomes quint32 0xFFFFFFFF
                    // and then qint32 -1, the inverse of what serialise writes.
                    value.Number = qint32(quint32(qint64(data.toDouble())));
                } else {
                    throw EBadFile(QStringLiteral("the value '") + value.Name
                                   + QStringLiteral("' has an unknown type or bad data"));
                }
                key.Values.append(value);
            }
            keys.append(key);
        }
        // FKeys is replaced only after the whole file has passed, so a failure midway leaves no
        // partial store.
        FKeys = std::move(keys);
        return;
    } catch (const Exception &e) {
        reason = e.message();
    }

    // Never overwrite what we could not read: keep it aside for the user.
    const QString aside = FFilePath + QStringLiteral(".broken-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The store starts empty whether or not the rename succeeds; the aside name carries the
    // current local time to the second.
    FKeys.clear();
    // After a successful rename nothing sits at FFilePath, so the next save creates a fresh file
    // there.
    if (FFile->rename(FFilePath, aside)) {
        FRecoveryNotice = QStringLiteral(
                              "The settings file %1 could not be read (%2). "
                              "It was kept as %3 and the default settings are used.")
                              .arg(FFilePath, reason, aside);
    } else {
        // With the rename failed, this flag makes every later save throw, so no change overwrites
        // the unreadable file for the life of this object.
        FKeepBrokenFile = true;
        FRecoveryNotice = QStringLiteral(
                              "The settings file %1 could not be read (%2) and could not be "
                              "renamed aside. The default settings are used and no "
                              "setting will be saved until the file is mended or removed.")
                              .arg(FFilePath, reason);
    }
}

// Produces the layout load accepts: the tag, then each key in order with its values in order.
// Numbers go out unsigned, so qint32 -1 is written as 4294967295.
QByteArray TRegistry::serialise(const QList<TKey> &keys) const
{
    QJsonArray keyArray;
    for (const TKey &key : keys) {
        QJsonArray values;
        for (const TValue &value : key.Values) {
            QJsonObject v{{QStringLiteral("name"), value.Name}};
            if (value.Type == TDataType::String) {
                v.insert(QStringLiteral("type"), TypeString);
                v.insert(QStringLiteral("data"), value.Text);
            } else {
                v.insert(QStringLiteral("type"), TypeDword);
                v.insert(QStringLiteral("data"), qint64(quint32(value.Number)));
            }
            values.append(v);
        }
        keyArray.append(QJsonObject{{QStringLiteral("key"), key.Path}, {QStringLiteral("values"), values}});
    }
    const QJsonObject root{{FormatTag, 1}, {QStringLiteral("keys"), keyArray}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Callers pass a candidate list rather than FKeys and adopt it only when this returns, which keeps
// memory and file in step after a failure.
void TRegistry::save(const QList<TKey> &keys)
{
    if (FKeepBrokenFile)
        throw Exception(FFilePath + QStringLiteral(": the unreadable settings file is kept as it is"));
    FFile->write(FFilePath, serialise(keys));
}

// The cause's message follows the caller's message on a second line.
void TRegistry::throwWriteFailure(const QString &message, const Exception &cause) const
{
    throw ERegistryException(message + QLatin1Char('\n') + cause.message());
}

// Forward slashes become backslashes, trailing backslashes are dropped and a leading one is
// ensured: "SOFTWARE/x/" gives "\SOFTWARE\x". Case is kept as given.
QString TRegistry::normalisedKey(const QString &key)
{
    QString path = key;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    if (!path.startsWith(QLatin1Char('\\')))
        path.prepend(QLatin1Char('\\'));
    return path;
}

// Linear scan; returns the first case-insensitive match, or -1.
qsizetype TRegistry::indexOfKey(const QList<TKey> &keys, const QString &path)
{
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (sameName(keys[i].Path, path))
            return i;
    return -1;
}

qsizetype TRegistry::indexOfValue(const TKey &key, const QString &name)
{
    for (qsizetype i = 0; i < key.Values.size(); ++i)
        if (sameName(key.Values[i].Name, name))
            return i;
    return -1;
}

bool TRegistry::KeyExists(const QString &key) const
{
    return indexOfKey(FKeys, normalisedKey(key)) >= 0;
}

// A key that already exists, in any case, is left as it is with no write.
void TRegistry::CreateKey(const QString &key)
{
    const QString path = normalisedKey(key);
    if (indexOfKey(FKeys, path) >= 0)
        return;
    QList<TKey> next = FKeys;
    next.append(TKey{path, {}});
    try {
        save(next);
    } catch (const Exception &e) {
        // The message names the key as the caller spelled it, not its normalised form.
        throwWriteFailure(QStringLiteral("Failed to create key %1").arg(key), e);
    }
    FKeys = std::move(next);
}

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QString path = normalisedKey(key);
    if (indexOfKey(FKeys, path) < 0) {
        if (!canCreate)
            return false;
        // A failed create throws here and leaves the current key unchanged.
        CreateKey(path);
    }
    // Stored normalised, in the caller's case; lookups match it without regard to case.
    FCurrentKey = path;
    return true;
}

// Null when the current key is unset or not in the store, or the name is absent under it.
const TRegistry::TValue *TRegistry::findValue(const QString &name) const
{
    const qsizetype k = indexOfKey(FKeys, FCurrentKey);
    if (k < 0)
        return nullptr;
    const qsizetype v = indexOfValue(FKeys[k], name);
    return v < 0 ? nullptr : &FKeys[k].Values[v];
}

bool TRegistry::ValueExists(const QString &name) const
{
    return findValue(name) != nullptr;
}

QStringList TRegistry::GetValueNames() const
{
    QStringList names;
    const qsizetype k = indexOfKey(FKeys, FCurrentKey);
    if (k >= 0)
        for (const TValue &value : FKeys[k].Values)
            names << value.Name;
    return names;
}

// Unlike ReadInteger, an absent value is not an error here; only a value of the other type throws.
QString TRegistry::ReadString(const QString &name) const
{
    const TValue *value = findValue(name);
    if (!value)
        return {};
    if (value->Type != TDataType::String)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value->Text;
}

qint32 TRegistry::ReadInteger(const QString &name) const
{
    const TValue *value = findValue(name);
    if (!value || value->Type != TDataType::Integer)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value->Number;
}

// Replacing keeps the value's position in its key; a new name goes to the end.
void TRegistry::writeValue(const TValue &value)
{
    const QString failure = QStringLiteral("Failed to set data for '%1'").arg(value.Name);
    const qsizetype k = indexOfKey(FKeys, FCurrentKey);
    if (k < 0)
        throw ERegistryException(failure + QStringLiteral("\nno key is open"));
    QList<TKey> next = FKeys;
    const qsizetype v = indexOfValue(next[k], value.Name);
    if (v >= 0) {
        // The stored name keeps its spelling, as a registry value does.
        TValue replaced = value;
        // Writing "Width" over a stored "width" keeps "width" in the file.
        replaced.Name = next[k].Values[v].Name;
        next[k].Values[v] = replaced;
    } else {
        next[k].Values.append(value);
    }
    try {
        save(next);
    } catch (const Exception &e) {
        throwWriteFailure(failure, e);
    }
    FKeys = std::move(next);
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    writeValue(TValue{name, TDataType::String, value, 0});
}

void TRegistry::WriteInteger(const QString &name, qint32 value)
{
    writeValue(TValue{name, TDataType::Integer, {}, value});
}

// A missing key or value returns false without touching the file.
bool TRegistry::DeleteValue(const QString &name)
{
    const qsizetype k = indexOfKey(FKeys, FCurrentKey);
    if (k < 0)
        return false;
    const qsizetype v = indexOfValue(FKeys[k], name);
    if (v < 0)
        return false;
    QList<TKey> next = FKeys;
    next[k].Values.removeAt(v);
    try {
        save(next);
    } catch (const Exception &e) {
        throwWriteFailure(QStringLiteral("Failed to delete value '%1'").arg(name), e);
    }
    FKeys = std::move(next);
    return true;
}
