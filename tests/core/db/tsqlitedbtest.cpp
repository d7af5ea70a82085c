/*
 * Checks TSQLiteDB and its query results against temporary copies of the shipped database and
 * against hand-made files. Opening refuses missing paths, and unusable, locked or read-only files
 * raise ESQLiteError with a readable message. A query result holds only its last statement's
 * columns and rows, and values convert to text and int by set rules. init gives every test
 * function, and every data row, a new empty directory, so files from one case never reach another.
 * A VFS wrapper, registered once, opens the main database file read-only, which tests the refusal
 * to write without changing file permissions.
 */
#include "qftest.h"

#include "core/db/esqliteerror.h"
#include "core/db/quotedsqlstr.h"
#include "core/db/tsqlitedb.h"
#include "core/db/tsqliteresult.h"
#include "dbtestfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <memory>

using namespace DbTestFiles;

namespace {

// Open hook of the wrapping VFS. pAppData holds the default VFS, stored there by readOnlyVfs, and
// the real open is delegated to it.
int openReadOnly(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *real = static_cast<sqlite3_vfs *>(vfs->pAppData);
    // Only the main database file is changed: READWRITE and CREATE are cleared and READONLY is
    // set, so READWRITE|CREATE|MAIN_DB becomes READONLY|MAIN_DB. Journals and other files open
    // with the flags they asked for.
    if (flags & SQLITE_OPEN_MAIN_DB)
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    return real->xOpen(real, name, file, flags, outFlags);
}

// The default VFS, except that database files open read-only, as a file
// without write permission does for anyone but root. Returns its name.
const char *readOnlyVfs()
{
    // Built once as a copy of the default VFS. It gets its own name and no list link, keeps the
    // default VFS in pAppData for openReadOnly, and replaces xOpen only. Every other member is
    // copied unchanged.
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs *real = sqlite3_vfs_find(nullptr);
        sqlite3_vfs wrapper = *real;
        wrapper.pNext = nullptr;
        wrapper.zName = "qf-read-only";
        wrapper.pAppData = real;
        wrapper.xOpen = openReadOnly;
        return wrapper;
    }();
    // Passing 0 registers the wrapper without making it the default for other connections. The
    // function-local static runs the registration once, and callers get nullptr if it failed.
    static const int registered = sqlite3_vfs_register(&vfs, 0);
    return registered == SQLITE_OK ? vfs.zName : nullptr;
}

} // namespace

class TSQLiteDBTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void missingFileIsNotCreated_data();
    void missingFileIsNotCreated();
    void emptyPathIsRefused();
    void unusableFiles_data();
    void unusableFiles();
    void lockedDatabase();
    void readOnlyFile();
    void failingPragmaLeavesConnectionUsable();
    void emptyResult();
    void values_data();
    void values();
    void lastStatementWins();
    void callerResultRefilledAndClearedOnError();
    void lastInsertRowIdLow32Bits_data();
    void lastInsertRowIdLow32Bits();
    void quoting_data();
    void quoting();
    void textRoundTripsAsCodePageBytes();

private:
    // Recreated by init before each test function and data row. The previous directory and its
    // files go away when the old QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> FDir;
};

void TSQLiteDBTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

void TSQLiteDBTest::missingFileIsNotCreated_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "no such.db";
    QTest::newRow("missing folder") << "no/such/folder/x.db";
    QTest::newRow("a folder") << "";
}

void TSQLiteDBTest::missingFileIsNotCreated()
{
    QFETCH(QString, name);
    // An empty name stands for the temporary directory itself, a path that exists but is a folder,
    // not a database file.
    const QString path = name.isEmpty() ? FDir->path() : FDir->filePath(name);
    try {
        TSQLiteDB db(path, true);
        QFAIL("a missing database opened");
    } catch (const ESQLiteError &e) {
        // The message quotes the full path exactly as it was passed.
        QCOMPARE(e.message(), QStringLiteral("error opening database \"%1\"").arg(path));
    }
    // The folder row is excluded because its path exists. For the other rows the failed open must
    // not create the file.
    QVERIFY(name.isEmpty() || !QFileInfo::exists(path));
    // Nothing at all may appear in the directory: no database, no journal and no intermediate
    // folders from the missing-folder row.
    QCOMPARE(QDir(FDir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TSQLiteDBTest::emptyPathIsRefused()
{
    try {
        // SQLite itself would open a private temporary database for an empty name. TSQLiteDB must
        // refuse it, with an empty pair of quotes in the message.
        TSQLiteDB db(QString(), true);
        QFAIL("an empty path opened");
    } catch (const ESQLiteError &e) {
        QCOMPARE(e.message(), QStringLiteral("error opening database \"\""));
    }
}

void TSQLiteDBTest::unusableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // An empty file opens as an empty database, so the failure shows only at the query, as a
    // missing table.
    QTest::newRow("no tables (empty file)") << QByteArray() << "no such table: qf_profiles";
    // 22 bytes repeated 100 times make 2200 bytes, more than a database header. SQLite therefore
    // reads the header and rejects it instead of treating the file as an empty database.
    QTest::newRow("not SQLite") << QByteArray("{\\rtf1 not a database}").repeated(100)
                                << "file is not a database";
}

void TSQLiteDBTest::unusableFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = writeFile(*FDir, QStringLiteral("bad.db"), bytes);
    {
        // Opening succeeds for both rows; the error comes from the first query.
        TSQLiteDB db(path, true);
        try {
            db.Query(QStringLiteral("SELECT COUNT(*) as cnt FROM qf_profiles;"));
            QFAIL("query on an unusable file succeeded");
        } catch (const ESQLiteError &e) {
            // The expected message layout: the path and a colon first, advice mentioning Restore
            // somewhere, and SQLite's own error text in parentheses at the end.
            QVERIFY2(e.message().startsWith(path + QStringLiteral(": ")), qPrintable(e.message()));
            QVERIFY2(e.message().endsWith(QLatin1Char('(') + message + QLatin1Char(')')), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("Restore")), qPrintable(e.message()));
        }
    }
    // The failed query must leave the file's bytes exactly as written, with no truncation and no
    // new header.
    QCOMPARE(readFile(path), bytes);
}

void TSQLiteDBTest::lockedDatabase()
{
    const QString path = copyShippedDb(*FDir);
    // Two connections to one copy. holder takes the lock and writes, and db only reads.
    TSQLiteDB holder(path, false);
    TSQLiteDB db(path, true);
    // BEGIN EXCLUSIVE with an uncommitted insert keeps every other connection from reading until
    // ROLLBACK. db's query therefore fails with "database is locked" after whatever wait it
    // allows.
    holder.Exec(QStringLiteral("BEGIN EXCLUSIVE; INSERT INTO qf_profiles (name) VALUES ('x');"));
    try {
        db.Query(QStringLiteral("SELECT name FROM qf_profiles;"));
        QFAIL("read a database that another connection holds exclusively");
    } catch (const ESQLiteError &e) {
        QVERIFY2(e.message().startsWith(path + QStringLiteral(": the profile database is in use by another program"))
                     && e.message().endsWith(QStringLiteral("(database is locked)")),
                 qPrintable(e.message()));
    }
    // Releases the first lock so the second part starts from an unlocked file.
    holder.Exec(QStringLiteral("ROLLBACK;"));
    // A lock released within the wait is no failure.
    holder.Exec(QStringLiteral("BEGIN EXCLUSIVE; INSERT INTO qf_profiles (name) VALUES ('y');"));
    // holder releases the lock 300 ms later from another thread. db's read must block through that
    // time and then succeed, which means its wait lasts longer than 300 ms. COUNT is 0 because
    // both inserts were rolled back.
    std::unique_ptr<QThread> release(QThread::create([&holder] {
        QThread::msleep(300);
        holder.Exec(QStringLiteral("ROLLBACK;"));
    }));
    release->start();
    QCOMPARE(db.Query(QStringLiteral("SELECT COUNT(*) AS n FROM qf_profiles;"))->IntByName(QStringLiteral("n"), 0), 0);
    // Joins the thread, so holder is no longer in use when the second query runs and when holder
    // goes out of scope.
    release->wait();
    QCOMPARE(db.Query(QStringLiteral("SELECT COUNT(*) AS n FROM qf_profiles;"))->IntByName(QStringLiteral("n"), 0), 0);
}

void TSQLiteDBTest::readOnlyFile()
{
    const QString path = copyShippedDb(*FDir);
    const QByteArray before = readFile(path);
    // The third argument names the VFS. With the wrapper, this connection sees the database as
    // read-only although the file itself stays writable.
    TSQLiteDB db(path, true, readOnlyVfs());
    try {
        db.Exec(QStringLiteral("INSERT INTO qf_profiles (name) VALUES ('x');"));
        QFAIL("wrote to a read-only database");
    } catch (const ESQLiteError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("readonly")), qPrintable(e.message()));
        // The full message: the path, advice to check write permission on the file and its folder,
        // then SQLite's text in parentheses.
        QCOMPARE(e.message(), path + QStringLiteral(": the profile database cannot be written. Check that the "
                                                    "file and its folder may be written (attempt to write a "
                                                    "readonly database)"));
    }
    // The refused insert must leave the file's bytes unchanged.
    QCOMPARE(readFile(path), before);
}

void TSQLiteDBTest::failingPragmaLeavesConnectionUsable()
{
    // While another connection holds the file exclusively, the pragmas that
    // must read the schema fail at open.
    const QString path = copyShippedDb(*FDir);
    TSQLiteDB holder(path, false);
    holder.Exec(QStringLiteral("BEGIN EXCLUSIVE; INSERT INTO qf_profiles (name) VALUES ('x');"));
    TSQLiteDB db(path, true);
    holder.Exec(QStringLiteral("COMMIT;"));
    // After COMMIT the same connection must read the committed row. The failed setup therefore
    // left it working.
    QCOMPARE(db.Query(QStringLiteral("SELECT name FROM qf_profiles;"))->ValueByName(QStringLiteral("name"), 0),
             QStringLiteral("x"));
}

void TSQLiteDBTest::emptyResult()
{
    TSQLiteDB db(copyShippedDb(*FDir), true);
    const auto result = db.Query(QStringLiteral("SELECT id, name FROM qf_profiles;"));
    // With no rows the result keeps no column names either, so ColumnIndex gives -1. Out-of-range
    // reads give an empty string or 0 instead of throwing.
    QCOMPARE(result->RowCount(), 0);
    QCOMPARE(result->ColumnIndex(QStringLiteral("id")), -1);
    QCOMPARE(result->GetValue(0, 0), QString());
    QCOMPARE(result->GetInt(0, 0), 0);
    QCOMPARE(result->ValueByName(QStringLiteral("name"), 0), QString());
}

void TSQLiteDBTest::values_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    // number is what IntByName makes of the text. NULL gives "" and 0, and a real gives 0 because
    // only whole integer text converts.
    QTest::newRow("NULL") << "NULL" << "" << 0;
    QTest::newRow("integer") << "42" << "42" << 42;
    QTest::newRow("real") << "1.5" << "1.5" << 0;
    QTest::newRow("digits then letters") << "'12abc'" << "12abc" << 0;
    // Leading blanks and a sign are accepted. A trailing blank or trailing letters make the whole
    // value 0.
    QTest::newRow("leading blanks and sign") << "'  -17'" << "  -17" << -17;
    QTest::newRow("trailing blank") << "'17 '" << "17 " << 0;
    // The prefixes $, 0x and x all read hex, and a sign may come before them.
    QTest::newRow("hex with $") << "'$1F'" << "$1F" << 31;
    QTest::newRow("hex with 0x") << "'0x10'" << "0x10" << 16;
    QTest::newRow("hex with x") << "'-x10'" << "-x10" << -16;
    // Hex reads as a 32-bit pattern, so all bits set gives -1.
    QTest::newRow("hex wraps") << "'$FFFFFFFF'" << "$FFFFFFFF" << -1;
    QTest::newRow("largest") << "2147483647" << "2147483647" << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << "-2147483648" << int(-2147483647 - 1);
    // Decimal text beyond the int range gives 0 instead of wrapping.
    QTest::newRow("too large") << "2147483648" << "2147483648" << 0;
    QTest::newRow("sign alone") << "'-'" << "-" << 0;
}

void TSQLiteDBTest::values()
{
    QFETCH(QString, expression);
    QFETCH(QString, text);
    QFETCH(int, number);
    TSQLiteDB db(copyShippedDb(*FDir), true);
    const auto result = db.Query(QStringLiteral("SELECT %1 AS cnt;").arg(expression));
    // A single SELECT gives one row with one column named cnt.
    QCOMPARE(result->RowCount(), 1);
    // Column lookup ignores case: CNT, Cnt and cnt all find column 0.
    QCOMPARE(result->ColumnIndex(QStringLiteral("CNT")), 0);
    QCOMPARE(result->ValueByName(QStringLiteral("Cnt"), 0), text);
    QCOMPARE(result->IntByName(QStringLiteral("cnt"), 0), number);
    // Index 1 in either position, and -1, fall outside the one-row, one-column result. Each of
    // them reads as an empty string.
    QCOMPARE(result->GetValue(1, 0), QString());
    QCOMPARE(result->GetValue(0, 1), QString());
    QCOMPARE(result->GetValue(-1, 0), QString());
}

void TSQLiteDBTest::lastStatementWins()
{
    TSQLiteDB db(copyShippedDb(*FDir), true);
    // Both statements run, but the result keeps only the last one's columns and rows. The trailing
    // comment is no statement and does not empty the result.
    auto result = db.Query(QStringLiteral("SELECT 1 AS a; SELECT 2 AS b; -- trailing comment"));
    QCOMPARE(result->RowCount(), 1);
    QCOMPARE(result->ColumnIndex(QStringLiteral("a")), -1);
    QCOMPARE(result->ValueByName(QStringLiteral("b"), 0), QStringLiteral("2"));

    // A last statement without rows leaves no columns either.
    result = db.Query(QStringLiteral("SELECT 1 AS a; SELECT id FROM qf_profiles;"));
    QCOMPARE(result->RowCount(), 0);
    QCOMPARE(result->ColumnIndex(QStringLiteral("a")), -1);

    // A column declared blob in lower case is text; only BLOB is raw bytes.
    db.Exec(QStringLiteral("CREATE TABLE t (x blob, y BLOB); INSERT INTO t VALUES ('ab', X'E4');"));
    result = db.Query(QStringLiteral("SELECT x, y FROM t;"));
    QCOMPARE(result->ValueByName(QStringLiteral("x"), 0), QStringLiteral("ab"));
    // The single byte E4 in the BLOB column comes back as the code-page character ä: one byte, one
    // character.
    QCOMPARE(result->ValueByName(QStringLiteral("y"), 0), QStringLiteral("ä"));
}

void TSQLiteDBTest::callerResultRefilledAndClearedOnError()
{
    TSQLiteDB db(copyShippedDb(*FDir), true);
    TSQLiteResult result;
    // This overload fills the caller's object and returns that same object. It also records db as
    // the result's database.
    QCOMPARE(&db.Query(QStringLiteral("SELECT 1 AS a UNION SELECT 2;"), result), &result);
    QCOMPARE(result.Db(), &db);
    QCOMPARE(result.RowCount(), 2);
    // Refilling replaces the earlier columns and rows instead of adding to them.
    db.Query(QStringLiteral("SELECT 3 AS b;"), result);
    QCOMPARE(result.RowCount(), 1);
    QCOMPARE(result.ColumnIndex(QStringLiteral("a")), -1);

    // The first statement's effect stays; the result is emptied.
    try {
        // The insert runs before the parser reaches SELEC, so its row stays, yet the caller's
        // result is emptied.
        db.Query(QStringLiteral("INSERT INTO qf_profiles (name) VALUES ('kept'); SELEC 1;"), result);
        QFAIL("a syntax error passed");
    } catch (const ESQLiteError &e) {
        // A syntax error carries SQLite's text alone, without the path prefix that file-level
        // failures get.
        QCOMPARE(e.message(), QStringLiteral("near \"SELEC\": syntax error"));
    }
    QCOMPARE(result.RowCount(), 0);
    QCOMPARE(db.Query(QStringLiteral("SELECT name FROM qf_profiles;"))->ValueByName(QStringLiteral("name"), 0),
             QStringLiteral("kept"));

    try {
        db.Exec(QStringLiteral("INSERT INTO nowhere VALUES (1);"));
        QFAIL("an insert into a missing table passed");
    } catch (const ESQLiteError &e) {
        // Exec failures end with SQLite's text in parentheses, like Query's.
        QVERIFY2(e.message().endsWith(QStringLiteral("(no such table: nowhere)")), qPrintable(e.message()));
    }
}

void TSQLiteDBTest::lastInsertRowIdLow32Bits_data()
{
    // LastInsertRowId returns an int holding the low 32 bits of SQLite's 64-bit rowid. 2^31
    // becomes INT_MIN, and 2^32 + 1 becomes 1.
    QTest::addColumn<qint64>("rowid");
    QTest::addColumn<int>("reported");
    QTest::newRow("small") << qint64(7) << 7;
    QTest::newRow("2^31 wraps negative") << qint64(2147483648LL) << int(-2147483647 - 1);
    QTest::newRow("2^32 + 1") << qint64(4294967297LL) << 1;
}

void TSQLiteDBTest::lastInsertRowIdLow32Bits()
{
    QFETCH(qint64, rowid);
    QFETCH(int, reported);
    TSQLiteDB db(copyShippedDb(*FDir), true);
    // The test relies on id being the rowid of qf_profile_custom, so the explicit value becomes
    // the last insert rowid.
    db.Exec(QStringLiteral("INSERT INTO qf_profile_custom (id, id_profile) VALUES (%1, 1);").arg(rowid));
    QCOMPARE(db.LastInsertRowId(), reported);
}

void TSQLiteDBTest::quoting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("literal");
    // QuotedSQLStr wraps the value in single quotes and doubles each quote inside it. An empty
    // value gives '' and two quotes give six.
    QTest::newRow("empty") << "" << "''";
    QTest::newRow("apostrophe") << "it's" << "'it''s'";
    QTest::newRow("only quotes") << "''" << "''''''";
    // Percent signs, backslashes and placeholder-like text pass through untouched; no format
    // expansion or escaping is applied.
    QTest::newRow("percent and backslash kept") << "100% \\n %1 %q" << "'100% \\n %1 %q'";
    QTest::newRow("code page text") << QStringLiteral("Müller €") << QStringLiteral("'Müller €'");
    // Characters without a code-page byte, here Ō and 名, become ?.
    QTest::newRow("outside the code page") << QStringLiteral("Ōsaka 名") << QStringLiteral("'?saka ?'");
}

void TSQLiteDBTest::quoting()
{
    QFETCH(QString, value);
    QFETCH(QString, literal);
    QCOMPARE(QuotedSQLStr(value), literal);

    TSQLiteDB db(copyShippedDb(*FDir), true);
    // The quoted literal is then stored and read back. Stripping the outer quotes and undoing the
    // doubling gives what the database must hold, so 'it''s' reads back as it's.
    db.Exec(QStringLiteral("INSERT INTO qf_profiles (name) VALUES (") + QuotedSQLStr(value) + QStringLiteral(");"));
    QCOMPARE(db.Query(QStringLiteral("SELECT name FROM qf_profiles;"))->ValueByName(QStringLiteral("name"), 0),
             literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")));
}

void TSQLiteDBTest::textRoundTripsAsCodePageBytes()
{
    // All 255 non-NUL characters of the code page, inserted as one quoted literal, must come back
    // unchanged and must be stored one byte each.
    TSQLiteDB db(copyShippedDb(*FDir), true);
    // Every byte but NUL: 0x80..0x9F hold the code page's own characters and
    // the five undefined bytes as C1 controls.
    const QString high = QStringLiteral("€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ");
    QString every;
    // Byte b maps to character b below 0x80 and from 0xA0 up. Bytes 0x80 to 0x9F take their
    // character from high, at index b - 0x80.
    for (int b = 1; b < 256; ++b)
        every.append(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : QChar(b));
    db.Exec(QStringLiteral("INSERT INTO qf_profiles (name) VALUES (") + QuotedSQLStr(every) + QStringLiteral(");"));
    const auto result = db.Query(QStringLiteral("SELECT name, hex(name) AS raw, length(CAST(name AS BLOB)) AS size FROM qf_profiles;"));
    QCOMPARE(result->ValueByName(QStringLiteral("name"), 0), every);
    QCOMPARE(result->IntByName(QStringLiteral("size"), 0), 255); // one byte per character
    // The stored bytes run straight from 7F to 80, 81, 82, 83. The high characters were therefore
    // written as single bytes, not multi-byte sequences.
    QVERIFY(result->ValueByName(QStringLiteral("raw"), 0).contains(QStringLiteral("7F80818283")));
}

QF_TEST(TSQLiteDBTest)
#include "tsqlitedbtest.moc"
