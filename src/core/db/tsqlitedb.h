#pragma once

#include <QString>

#include <memory>

class TSQLiteResult;
struct sqlite3;
struct sqlite3_stmt;

// One connection to a profile database. Text crosses the engine boundary in
// the Windows-1252 code page (platform/codepage.h), which is how existing
// database files store it. Every engine failure is thrown as ESQLiteError.
class TSQLiteDB {
public:
    // Opens an existing database file; a missing file is an error and is not
    // created. With registerFunctions the connection gets the custom SQL
    // functions and collation (sqlfunctions.h). vfs names the SQLite VFS
    // that reaches the file, null for the default one; tests name one that
    // fails on demand, since file permissions stop nothing when they run as
    // root. Throws ESQLiteError "error opening database \"PATH\"".
    TSQLiteDB(const QString &fileName, bool registerFunctions, const char *vfs = nullptr);
    // Closes the connection; a failure to close is logged, never thrown.
    virtual ~TSQLiteDB();

    TSQLiteDB(const TSQLiteDB &) = delete;
    TSQLiteDB &operator=(const TSQLiteDB &) = delete;

    const QString &FileName() const { return FFileName; }

    // Runs every statement of the text and discards the rows.
    void Exec(const QString &sql);
    // Runs every statement of the text; the result holds the rows of the last
    // statement that compiled to one. Throws ESQLiteError with the engine's
    // message; statements already run keep their effect.
    std::unique_ptr<TSQLiteResult> Query(const QString &sql);
    // As above, refilling the caller's result (cleared on failure).
    TSQLiteResult &Query(const QString &sql, TSQLiteResult &result);

    // Low 32 bits of the rowid of the last successful insert.
    int LastInsertRowId() const;
    QString ErrorMessage() const;

protected:
    // Runs the fixed pragma list; a failing pragma is ignored. Called once by
    // the constructor (so, as in any C++ constructor, this class's version).
    virtual void ApplyPragmas();

private:
    void run(const QString &sql, TSQLiteResult &result);
    void readRows(sqlite3_stmt *statement, TSQLiteResult &result);
    QString stepError(int code) const;

    sqlite3 *FHandle = nullptr;
    QString FFileName;
};
