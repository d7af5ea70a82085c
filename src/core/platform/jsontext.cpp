/*
 * Scans JSON text without building values, so that what a JSON reader drops survives:
 * QuoteJsonNumbers quotes bare numbers, and FindRepeatedJsonKey keeps a stack of open objects and
 * arrays to spot a key given twice in one object. Both step over whole strings with stringEnd;
 * only key strings are decoded, through decodedString.
 */
#include "core/platform/jsontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QSet>

namespace {

bool startsNumber(char c)
{
    return c == '-' || (c >= '0' && c <= '9');
}

bool inNumber(char c)
{
    return startsNumber(c) || c == '.' || c == 'e' || c == 'E' || c == '+';
}

// The index of the quote that closes the string opening at json[start].
qsizetype stringEnd(const QByteArray &json, qsizetype start)
{
    qsizetype i = start + 1;
    while (i < json.size() && json[i] != '"')
        i += json[i] == '\\' ? 2 : 1;
    return i;
}

// A JSON string (quotes included) as the text it stands for.
QString decodedString(const QByteArray &quoted)
{
    if (!quoted.contains('\\'))
        return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
    return QJsonDocument::fromJson('[' + quoted + ']').array().at(0).toString();
}

} // namespace

QByteArray QuoteJsonNumbers(const QByteArray &json)
{
    QByteArray out;
    out.reserve(json.size() + 64);
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            // The whole string is copied at once, so digits inside it are left alone.
            const qsizetype end = stringEnd(json, i);
            out += json.mid(i, end - i + 1);
            i = end;
            continue;
        }
        if (!startsNumber(c)) {
            out += c;
            continue;
        }
        const qsizetype start = i;
        while (i + 1 < json.size() && inNumber(json[i + 1]))
            ++i;
        out += '"';
        out += json.mid(start, i - start + 1);
        out += '"';
    }
    return out;
}

QStringList FindRepeatedJsonKey(const QByteArray &json)
{
    struct TLevel {
        bool IsObject;
        bool ExpectKey;
        QString Key; // the member being read, for the path
        QSet<QString> Keys;
    };
    QList<TLevel> levels;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '{' || c == '[') {
            // An object expects a key first; an array never expects one.
            levels.append({c == '{', c == '{', {}, {}});
        } else if (c == '}' || c == ']') {
            levels.removeLast();
        } else if (c == ',' && !levels.isEmpty()) {
            // After a comma an object expects its next key, while an array goes on with values.
            levels.last().ExpectKey = levels.last().IsObject;
        } else if (c == '"') {
            const qsizetype end = stringEnd(json, i);
            if (!levels.isEmpty() && levels.last().ExpectKey) {
                TLevel &level = levels.last();
                level.ExpectKey = false;
                level.Key = decodedString(json.mid(i, end - i + 1));
                // Each level has its own key set, so sibling objects in an array may reuse names;
                // the path takes each enclosing object's current key and skips arrays: {"a":
                // [{"b": 1, "b": 2}]} gives ["a", "b"].
                if (level.Keys.contains(level.Key)) {
                    QStringList path;
                    for (const TLevel &outer : levels)
                        if (outer.IsObject)
                            path << outer.Key;
                    return path;
                }
                level.Keys.insert(level.Key);
            }
            i = end;
        }
    }
    return {};
}
