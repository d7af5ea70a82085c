#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TSQLiteDB;

// Every row of one statement's result, each value as text (NULL as the empty
// string). Lives on independently of the connection once filled.
class TSQLiteResult {
public:
    explicit TSQLiteResult(TSQLiteDB *db = nullptr) : FDb(db) {}
    virtual ~TSQLiteResult() = default;

    TSQLiteDB *Db() const { return FDb; }

    int RowCount() const { return int(FRows.size()); }
    // Position of the column, ignoring case; -1 when there is none.
    int ColumnIndex(const QString &name) const;
    // The empty string (GetInt: 0) when either index is out of range; GetInt
    // also gives 0 for text that is not an integer.
    QString GetValue(int column, int row) const;
    int GetInt(int column, int row) const;
    QString ValueByName(const QString &name, int row) const;
    int IntByName(const QString &name, int row) const;

    virtual void Clear();

private:
    friend class TSQLiteDB; // fills the result

    void AddColumn(const QString &name);
    void AddRow();
    void AddValue(const QString &value);

    TSQLiteDB *FDb;
    QStringList FColumns;
    QList<QStringList> FRows;
};
