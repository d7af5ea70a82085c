#include "core/db/tsqlitedb.h"

#include "core/db/esqliteerror.h"
#include "core/db/sqlfunctions.h"
#include "core/db/tsqliteresult.h"
#include "core/platform/codepage.h"

#include <QFile>
#include <QtDebug>

#include <sqlite3.h>

namespace {

struct StatementFinalizer {
    void operator()(sqlite3_stmt *statement) const noexcept { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

QString fromAnsi(const char *text)
{
    return text ? CodePage::toUnicode(QByteArrayView(text, qstrlen(text))) : QString();
}

QString quotedPath(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// Another program (a second Quillform, a database browser) may hold the file
// for a moment: waited for this long before the lock is reported.
constexpr int BusyWaitMs = 3000;

// The engine's message, which only names the symptom, with the file, what is
// wrong and what to do in front of it.
QString explained(const QString &fileName, int code, const QString &engine)
{
    QString what;
    switch (code & 0xFF) {
    case SQLITE_NOTADB:
        what = QStringLiteral(
            "this file is not a profile database. Restore the one that came with "
            "Quillform (qlform_db.db)");
        break;
    case SQLITE_CORRUPT:
        what = QStringLiteral(
            "the profile database is damaged. Restore it from a backup or from the one "
            "that came with Quillform");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        what = QStringLiteral(
            "the profile database is in use by another program. Close that program "
            "(or the other Quillform window) and try again");
        break;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        what = QStringLiteral(
            "the profile database cannot be written. Check that the file and its "
            "folder may be written");
        break;
    case SQLITE_FULL: what = QStringLiteral("the disk is full. Make room, then try again"); break;
    case SQLITE_IOERR: what = QStringLiteral("the profile database could not be read or written"); break;
    default:
        if (engine.startsWith(QLatin1String("no such table: ")))
            what = QStringLiteral(
                "the file lacks a table of the profile database: it is damaged or not "
                "Quillform's. Restore the database that came with Quillform");
        break;
    }
    if (what.isEmpty())
        return engine;
    return QStringLiteral("%1: %2 (%3)").arg(fileName, what, engine);
}

} // namespace

TSQLiteDB::TSQLiteDB(const QString &fileName, bool registerFunctions, const char *vfs) : FFileName(fileName)
{
    // Without the create flag a wrong path is reported instead of leaving an
    // empty file behind that would fail on every later start. An empty name
    // would open a private temporary database, which is no profile store.
    const int rc = fileName.isEmpty()
        ? SQLITE_CANTOPEN
        : sqlite3_open_v2(QFile::encodeName(fileName).constData(), &FHandle, SQLITE_OPEN_READWRITE, vfs);
    if (rc != SQLITE_OK) {
        if (FHandle)
            sqlite3_close(FHandle);
        FHandle = nullptr;
        throw ESQLiteError(QStringLiteral("error opening database ") + quotedPath(fileName));
    }
    sqlite3_busy_timeout(FHandle, BusyWaitMs);
    try {
        if (registerFunctions)
            RegisterSQLFunctions(FHandle);
        ApplyPragmas();
    } catch (...) {
        // No destructor runs for an object whose constructor throws.
        sqlite3_close_v2(FHandle);
        FHandle = nullptr;
        throw;
    }
}

TSQLiteDB::~TSQLiteDB()
{
    if (!FHandle)
        return;
    // close_v2 defers the close while statements are alive rather than refuse.
    if (sqlite3_close_v2(FHandle) != SQLITE_OK) {
        qWarning("error closing database %s: %s", qUtf8Printable(quotedPath(FFileName)),
                 qUtf8Printable(ErrorMessage()));
    }
}

void TSQLiteDB::Exec(const QString &sql)
{
    Query(sql);
}

std::unique_ptr<TSQLiteResult> TSQLiteDB::Query(const QString &sql)
{
    auto result = std::make_unique<TSQLiteResult>(this);
    run(sql, *result);
    return result;
}

TSQLiteResult &TSQLiteDB::Query(const QString &sql, TSQLiteResult &result)
{
    result.FDb = this;
    result.Clear();
    try {
        run(sql, result);
    } catch (...) {
        result.Clear();
        throw;
    }
    return result;
}

int TSQLiteDB::LastInsertRowId() const
{
    return int(qint32(quint32(sqlite3_last_insert_rowid(FHandle))));
}

QString TSQLiteDB::ErrorMessage() const
{
    return fromAnsi(sqlite3_errmsg(FHandle));
}

void TSQLiteDB::ApplyPragmas()
{
    static const char *const pragmas[] = {
        "PRAGMA auto_vacuum=0;",         "PRAGMA count_changes=0;", "PRAGMA encoding=\"UTF-8\";",
        "PRAGMA full_column_names=0;", // result columns carry the bare names the managers look up
        "PRAGMA legacy_file_format=ON;", "PRAGMA synchronous=1",    "PRAGMA temp_store=2",
    };
    for (const char *pragma : pragmas) {
        try {
            Exec(QString::fromLatin1(pragma));
        } catch (const std::exception &) {
            // A pragma the engine does not know or refuses changes nothing
            // that the connection needs.
        }
    }
}

void TSQLiteDB::run(const QString &sql, TSQLiteResult &result)
{
    const QByteArray text = CodePage::fromUnicode(sql);
    const char *next = text.constData();
    while (*next) {
        sqlite3_stmt *raw = nullptr;
        const char *tail = nullptr;
        // prepare_v2: the legacy call reports every failing step as a generic
        // "SQL logic error", hiding the engine's and our functions' messages.
        if (const int rc = sqlite3_prepare_v2(FHandle, next, -1, &raw, &tail); rc != SQLITE_OK)
            throw ESQLiteError(explained(FFileName, sqlite3_extended_errcode(FHandle), ErrorMessage()));
        StatementHandle statement(raw);
        next = tail;
        if (statement)
            readRows(statement.get(), result);
    }
}

void TSQLiteDB::readRows(sqlite3_stmt *statement, TSQLiteResult &result)
{
    result.Clear();
    int rowCount = 0;
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            throw ESQLiteError(stepError(rc)); // read before the statement is finalized

        const int columns = sqlite3_data_count(statement);
        if (rowCount == 0) {
            for (int c = 0; c < columns; ++c)
                result.AddColumn(fromAnsi(sqlite3_column_name(statement, c)));
        }
        result.AddRow();
        for (int c = 0; c < columns; ++c) {
            const char *declared = sqlite3_column_decltype(statement, c);
            if (declared && qstrcmp(declared, "BLOB") == 0) {
                const void *bytes = sqlite3_column_blob(statement, c);
                const int size = sqlite3_column_bytes(statement, c);
                result.AddValue(
                    CodePage::toUnicode(QByteArrayView(static_cast<const char *>(bytes), bytes ? size : 0)));
            } else {
                result.AddValue(fromAnsi(reinterpret_cast<const char *>(sqlite3_column_text(statement, c))));
            }
        }
        ++rowCount;
    }
}

QString TSQLiteDB::stepError(int code) const
{
    // The messages keep the forms that the engine's older interface gave:
    // there every failure but busy and misuse came as the generic error code
    // and was reported by the engine's message alone.
    if (code == SQLITE_MISUSE)
        return QStringLiteral("misuse: ") + ErrorMessage();
    return explained(FFileName, code, ErrorMessage());
}
