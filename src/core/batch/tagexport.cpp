#include "batch/tagexport.h"

#include "exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

namespace {

bool needsQuotes(const QString &field)
{
    for (const QChar c : field)
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('"') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r'))
            return true;
    return !field.isEmpty() && (field.front().isSpace() || field.back().isSpace());
}

QString jsonString(const QString &text)
{
    // QJsonDocument escapes exactly as JSON wants; take the value out of an object.
    const QByteArray object = QJsonDocument(QJsonObject{{QStringLiteral("v"), text}}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(object.mid(5, object.size() - 6));
}

} // namespace

QString CsvLine(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields) {
        if (!needsQuotes(field)) {
            quoted << field;
            continue;
        }
        QString f = field;
        f.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        quoted << QLatin1Char('"') + f + QLatin1Char('"');
    }
    return quoted.join(QLatin1Char(','));
}

QByteArray TagValuesJson(const QList<QPair<QString, QString>> &values)
{
    // Written by hand: QJsonObject sorts its keys, and the tags read best in
    // the template's order.
    QString text = QStringLiteral("{");
    QSet<QString> seen;
    for (const auto &[name, value] : values) {
        if (seen.contains(name))
            continue;
        seen.insert(name);
        text += (seen.size() == 1 ? QStringLiteral("\n  ") : QStringLiteral(",\n  ")) + jsonString(name)
            + QStringLiteral(": ") + jsonString(value);
    }
    text += seen.isEmpty() ? QStringLiteral("}\n") : QStringLiteral("\n}\n");
    return text.toUtf8();
}

void WriteExportFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("%1: cannot be written (%2)").arg(path, file.errorString()));
}
