/*
 * Formats fields as one CSV line, quoting only the fields that need quotes, and writes export
 * bytes to a file through a temporary file that is renamed into place.
 */
#include "core/batch/tagexport.h"

#include "core/exception.h"

#include "core/platform/tatomicfile.h"
#include "core/platform/wellformedtext.h"

namespace {

bool needsQuotes(const QString &field)
{
    for (const QChar c : field)
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('"') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r'))
            return true;
    // A field that starts or ends with a space is also quoted, so " Ann" is written as "\" Ann\"".
    return !field.isEmpty() && (field.front().isSpace() || field.back().isSpace());
}

} // namespace

QString CsvLine(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &raw : fields) {
        // The quoting test runs on the WellFormedText result, not on raw.
        const QString field = WellFormedText(raw);
        if (!needsQuotes(field)) {
            quoted << field;
            continue;
        }
        QString f = field;
        // Quotes inside the field are doubled before the field is wrapped, so a"b becomes "a""b".
        f.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        quoted << QLatin1Char('"') + f + QLatin1Char('"');
    }
    return quoted.join(QLatin1Char(','));
}

void WriteExportFile(const QString &path, const QByteArray &bytes)
{
    WriteFileAtomically(path, bytes);
}
