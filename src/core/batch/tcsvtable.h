#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One record of a table after the header.
struct TCsvRecord {
    int Line = 0; // the file's line (1-based) where the record starts
    QStringList Cells;
    QString Error; // why the record cannot be used ("" when it can)
};

// A table read from CSV: a header row of column names and the records below
// it. Records whose cells are all empty (blank lines, ";;;" rows that
// spreadsheets write) are left out.
struct TCsvTable {
    QString Source;  // the file name, for messages
    QChar Delimiter; // ',' or ';'
    int HeaderLine = 1;
    QStringList Header;
    QList<TCsvRecord> Records;
};

// Reads CSV text: UTF-8 with or without a byte order mark; the delimiter is
// the comma or the semicolon, whichever the header line has more of outside
// quotes; a field in double quotes may hold delimiters, line breaks and
// doubled quotes; lines end in LF, CR LF or CR. A record with more or fewer
// cells than the header, or whose quote is never closed, gets an Error; the
// others are usable. Throws EBatchError naming source and line when the text
// is empty, is not UTF-8, or its header has no column name.
TCsvTable ParseCsv(const QByteArray &bytes, const QString &source);

// ParseCsv on a file's contents; throws EBatchError when it cannot be read or
// is larger than MaxCsvFileSize.
TCsvTable ReadCsvFile(const QString &path);

// A table far larger than any batch of documents would be read whole into
// memory; refuse it instead.
inline constexpr qint64 MaxCsvFileSize = 256LL * 1024 * 1024;
