/*
 * Holds one statement's result as a list of column names and rows of text values. TSQLiteDB fills
 * it through AddColumn, AddRow and AddValue. Callers read values by position or by
 * case-insensitive column name, and a missing column or row gives empty text or 0.
 */
#include "core/db/tsqliteresult.h"

#include "core/db/parseint.h"

int TSQLiteResult::ColumnIndex(const QString &name) const
{
    for (int i = 0; i < FColumns.size(); ++i) {
        if (FColumns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TSQLiteResult::GetValue(int column, int row) const
{
    // Checks against the column list, not the row, so an unknown name (index -1) ends up here as
    // empty text.
    if (row < 0 || row >= FRows.size() || column < 0 || column >= FColumns.size())
        return QString();
    // value() also gives empty text when this row holds fewer values than there are columns.
    return FRows[row].value(column);
}

int TSQLiteResult::GetInt(int column, int row) const
{
    return parseInt32(QStringView(GetValue(column, row))).value_or(0);
}

QString TSQLiteResult::ValueByName(const QString &name, int row) const
{
    return GetValue(ColumnIndex(name), row);
}

int TSQLiteResult::IntByName(const QString &name, int row) const
{
    return GetInt(ColumnIndex(name), row);
}

void TSQLiteResult::Clear()
{
    FRows.clear();
    FColumns.clear();
}

void TSQLiteResult::AddColumn(const QString &name)
{
    FColumns.append(name);
}

void TSQLiteResult::AddRow()
{
    FRows.append(QStringList());
}

void TSQLiteResult::AddValue(const QString &value)
{
    // A value added before any AddRow opens the first row itself.
    if (FRows.isEmpty())
        AddRow();
    FRows.last().append(value);
}
