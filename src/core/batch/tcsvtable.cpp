/*
 * Turns CSV bytes into a TCsvTable. ParseCsv strips a UTF-8 byte order mark, refuses empty or
 * non-UTF-8 text, picks the delimiter from the first line that is not blank, then pulls records
 * from a TCsvParser. The parser keeps a position and a line count across calls to next, so records
 * come out in file order from one parser over text that must outlive it. The first record with a
 * non-empty cell becomes the header; later all-empty records are dropped, and those whose cell
 * count differs from the header's get an Error. ReadCsvFile adds the size limit and the file's
 * read errors.
 */
#include "core/batch/tcsvtable.h"

#include "core/batch/ebatcherror.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

// The first line (1-based) whose bytes are not UTF-8, or 0. Lines are cut at
// LF bytes, which never occur inside a UTF-8 sequence.
int firstLineNotUtf8(const QByteArray &bytes)
{
    int line = 1;
    qsizetype start = 0;
    // The "<=" also decodes the empty piece after a final LF, and lets an empty array count as one
    // good line.
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        // A fresh stateless decoder per line, so hasError speaks of this line only and a broken
        // sequence is not carried into the next one.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(QByteArrayView(bytes).sliced(start, end - start));
        // Only the error flag matters; the decoded text is thrown away.
        Q_UNUSED(text);
        if (decoder.hasError())
            return line;
        start = end + 1;
        ++line;
    }
    return 0;
}

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Comma or semicolon: whichever the first line that is not blank has more
// of outside quotes; the comma when it has neither.
QChar detectDelimiter(const QString &text)
{
    int commas = 0, semicolons = 0;
    bool quoted = false;
    bool blank = true;
    for (const QChar c : text) {
        // A line break inside quotes belongs to a field. Blank lines before any text are skipped;
        // after text, the first unquoted break ends the count. Example: a;b,"c;d" gives one comma
        // and one semicolon, a tie, so the comma.
        if (isLineEnd(c) && !quoted) {
            if (!blank)
                break;
            continue;
        }
        blank = false;
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char(','))
            ++commas;
        else if (c == QLatin1Char(';'))
            ++semicolons;
    }
    return semicolons > commas ? QLatin1Char(';') : QLatin1Char(',');
}

// Splits the text into records one call at a time; FPos and FLine carry over between calls.
class TCsvParser {
public:
    TCsvParser(const QString &text, QChar delimiter) : FText(text), FDelimiter(delimiter) {}

    // The next record, or false at the end of the text.
    bool next(TCsvRecord &record)
    {
        // A text that ends in a line break gives no extra empty record.
        if (FPos >= FText.size())
            return false;
        record = TCsvRecord();
        record.Line = FLine;
        QString field;
        bool quoted = false; // inside a quoted part
        for (;;) {
            // The text ends inside a record: its last field is kept, and an open quote marks the
            // record with an Error instead of dropping it.
            if (FPos >= FText.size()) {
                if (quoted)
                    record.Error = QStringLiteral("line %1: a quoted field is not closed").arg(record.Line);
                record.Cells << field;
                return true;
            }
            const QChar c = FText[FPos++];
            if (quoted) {
                if (c == QLatin1Char('"')) {
                    // A doubled quote inside quotes is one literal quote; a single one ends the
                    // quoted part.
                    if (FPos < FText.size() && FText[FPos] == QLatin1Char('"')) {
                        field += c;
                        ++FPos;
                    } else {
                        quoted = false;
                    }
                } else if (isLineEnd(c)) {
                    // A break inside quotes is stored as LF whatever was written, and still
                    // counted, so later records keep true line numbers.
                    skipLineEnd(c);
                    field += QLatin1Char('\n');
                } else {
                    field += c;
                }
                continue;
            }
            // A quote opens a quoted part only at the start of a field.
            if (c == QLatin1Char('"') && field.isEmpty()) {
                quoted = true;
            } else if (c == FDelimiter) {
                record.Cells << field;
                field.clear();
            } else if (isLineEnd(c)) {
                skipLineEnd(c);
                record.Cells << field;
                return true;
            } else {
                // A quote inside an unquoted field, or text after a closing
                // quote, is kept as written, as spreadsheets read it.
                field += c;
            }
        }
    }

private:
    // Counts the line break just read, taking the LF of a CR LF with it.
    void skipLineEnd(QChar c)
    {
        if (c == QLatin1Char('\r') && FPos < FText.size() && FText[FPos] == QLatin1Char('\n'))
            ++FPos;
        ++FLine;
    }

    // Held by reference: the parsed text must live as long as the parser.
    const QString &FText;
    const QChar FDelimiter;
    qsizetype FPos = 0;
    int FLine = 1;
};

// Also true for an empty list.
bool allEmpty(const QStringList &cells)
{
    return std::all_of(cells.cbegin(), cells.cend(), [](const QString &c) { return c.isEmpty(); });
}

} // namespace

TCsvTable ParseCsv(const QByteArray &bytes, const QString &source)
{
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    // Text of only whitespace counts as empty.
    if (data.trimmed().isEmpty())
        throw EBatchError(QStringLiteral("%1: the file is empty").arg(source));
    // Checked on the raw bytes first, so that the message can name the line.
    if (const int bad = firstLineNotUtf8(data.toByteArray()))
        throw EBatchError(QStringLiteral("%1: line %2: the text is not UTF-8 (save the table as "
                                         "\"CSV UTF-8\")")
                              .arg(source)
                              .arg(bad));
    const QString text = QString::fromUtf8(data);

    TCsvTable table;
    table.Source = source;
    table.Delimiter = detectDelimiter(text);
    TCsvParser parser(text, table.Delimiter);
    TCsvRecord header;
    // Skips leading records whose cells are all empty; stops at the first one with content or an
    // error. When the text runs out, header keeps the last empty record and the next checks throw.
    while (parser.next(header) && allEmpty(header.Cells) && header.Error.isEmpty()) {
    }
    // An unclosed quote in the header makes the whole table unusable.
    if (!header.Error.isEmpty())
        throw EBatchError(source + QStringLiteral(": ") + header.Error);
    if (allEmpty(header.Cells))
        throw EBatchError(QStringLiteral("%1: the file has no header row").arg(source));
    table.Header = header.Cells;
    table.HeaderLine = header.Line;

    TCsvRecord record;
    while (parser.next(record)) {
        // Only usable records are dropped for being empty; an unclosed-quote record is kept with
        // its Error.
        if (record.Error.isEmpty() && allEmpty(record.Cells))
            continue;
        if (record.Error.isEmpty() && record.Cells.size() != table.Header.size())
            record.Error = QStringLiteral("line %1: %2 cells where the header has %3")
                               .arg(record.Line)
                               .arg(record.Cells.size())
                               .arg(table.Header.size());
        table.Records.append(std::move(record));
    }
    return table;
}

TCsvTable ReadCsvFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EBatchError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (file.size() > MaxCsvFileSize)
        throw EBatchError(QStringLiteral("%1: the table is larger than %2 MB").arg(path).arg(MaxCsvFileSize >> 20));
    // Reads at most MaxCsvFileSize + 1 bytes, whatever size was reported above.
    const QByteArray bytes = file.read(MaxCsvFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw EBatchError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return ParseCsv(bytes, path);
}
