/*
 * Builds the SQL literal with SQLite's %q formatting, which doubles single quotes, going through
 * the code page both ways.
 */
#include "core/db/quotedsqlstr.h"

#include "core/platform/codepage.h"

#include <sqlite3.h>

QString QuotedSQLStr(const QString &value)
{
    const QString empty = QStringLiteral("''");
    if (value.isEmpty())
        return empty;
    char *formatted = sqlite3_mprintf("'%q'", CodePage::fromUnicode(value).constData());
    // A null pointer means the formatter could not allocate, and the result falls back to ''.
    if (!formatted)
        return empty;
    const QString literal = CodePage::toUnicode(QByteArrayView(formatted, qstrlen(formatted)));
    sqlite3_free(formatted);
    return literal.isEmpty() ? empty : literal;
}
