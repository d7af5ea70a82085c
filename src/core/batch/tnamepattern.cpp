/*
 * Parses a name pattern once into literal, column and row-number parts, checking placeholders
 * against the allowed columns. NameFor then joins the parts for one row, asking valueOf for each
 * column, and passes the result through Sanitize, falling back to the template's base name with
 * the row number when nothing is left.
 */
#include "core/batch/tnamepattern.h"

#include "core/batch/ebatcherror.h"
#include "core/platform/wellformedtext.h"
#include "core/tags/tagvalues.h"

#include <algorithm>

TNamePattern::TNamePattern(const QString &pattern, const QString &templateBaseName, const QStringList &columns)
    : FDefaultBase(templateBaseName)
{
    qsizetype pos = 0;
    while (pos < pattern.size()) {
        // Text before each "{" is a literal part; a "}" with no "{" before it stays literal.
        // Example: "Offer {Customer} {#}" gives "Offer ", the column Customer, " " and the number.
        const qsizetype open = pattern.indexOf(QLatin1Char('{'), pos);
        if (open < 0) {
            FParts.append({pattern.mid(pos)});
            break;
        }
        if (open > pos)
            FParts.append({pattern.mid(pos, open - pos)});
        const qsizetype close = pattern.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            throw EBatchError(QStringLiteral("Name pattern \"%1\": the brace at position %2 is not closed")
                                  .arg(pattern)
                                  .arg(open + 1));
        const QString name = pattern.mid(open + 1, close - open - 1);
        if (name.isEmpty())
            throw EBatchError(QStringLiteral("Name pattern \"%1\": \"{}\" names no column").arg(pattern));
        // "{#}" is never checked against the columns.
        if (name == QLatin1String("#")) {
            FParts.append({name, false, true});
        } else {
            // Checked only when columns are given, with the same matching as tag names.
            if (!columns.isEmpty() && std::none_of(columns.cbegin(), columns.cend(), [&name](const QString &c) {
                    return SameTagName(c, name);
                }))
                throw EBatchError(QStringLiteral("Name pattern \"%1\": there is no column \"%2\"").arg(pattern, name));
            FParts.append({name, true, false});
        }
        pos = close + 1;
    }
}

QString TNamePattern::NameFor(int rowNumber, const std::function<QString(const QString &)> &valueOf) const
{
    QString name;
    for (const TPart &part : FParts) {
        if (part.Number)
            name += QString::number(rowNumber);
        else if (part.Column)
            name += valueOf(part.Text);
        else
            name += part.Text;
    }
    // Sanitized after joining, so literal text is cleaned too.
    name = Sanitize(name);
    // Example: "{Customer}" with an empty value in row 3 of template Offer gives "Offer-3".
    if (name.isEmpty())
        name = Sanitize(FDefaultBase + QLatin1Char('-') + QString::number(rowNumber));
    return name;
}

QString TNamePattern::Sanitize(const QString &text)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    // Each UTF-16 unit takes at least one byte: cut long values early.
    QString name = WellFormedText(text).trimmed().left(MaxNameBytes);
    for (QChar &c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c))
            c = QLatin1Char('_');
    // A leading dot hides the file; trailing dots and spaces vanish on some systems.
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    auto trimEnd = [&name] {
        while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace()))
            name.chop(1);
    };
    trimEnd();
    // A high surrogate left alone by the cut would not be valid text.
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1);
    // Chops whole surrogate pairs until the UTF-8 form fits in MaxNameBytes.
    while (name.toUtf8().size() > MaxNameBytes)
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    // Chopping may leave dots or spaces at the end again.
    trimEnd();
    return name;
}
