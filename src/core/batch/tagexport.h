#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One CSV line of fields separated by commas, without the line break; a
// field with a comma, semicolon, quote, line break, or spaces at either end
// is put in quotes with its quotes doubled.
QString CsvLine(const QStringList &fields);

// Writes bytes to path through a temporary file renamed into place. Throws
// Exception naming the file.
void WriteExportFile(const QString &path, const QByteArray &bytes);
