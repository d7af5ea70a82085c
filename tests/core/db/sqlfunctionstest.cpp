/*
 * Tests the SQL functions, the GLOB override and the ANSICmp collation that TSQLiteDB registers
 * when it is opened with true as its second argument. All tests in the case share one connection.
 * Each functions row is an expression run as SELECT expression AS v and compared with either the
 * text of v or the exact ESQLiteError message. A second connection opened with false shows that
 * none of this exists without registration.
 */
#include "qftest.h"

#include "core/db/esqliteerror.h"
#include "core/db/tsqlitedb.h"
#include "core/db/tsqliteresult.h"
#include "dbtestfiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace DbTestFiles;

class SQLFunctionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void functions_data();
    void functions();
    void collationOrdersWithoutCase();
    void unregisteredConnectionHasNone();

private:
    // Shared by the whole test case: initTestCase opens the connection once, and cleanupTestCase
    // closes it before the directory is destroyed.
    QTemporaryDir FDir;
    std::unique_ptr<TSQLiteDB> FDb;
};

void SQLFunctionsTest::initTestCase()
{
    QVERIFY(FDir.isValid());
    FDb = std::make_unique<TSQLiteDB>(writeFile(FDir, QStringLiteral("functions.db")), true);
}

void SQLFunctionsTest::cleanupTestCase()
{
    FDb.reset();
}

void SQLFunctionsTest::functions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("result"); // or the error text
    // fails decides whether result holds the value of v or the whole error message.
    QTest::addColumn<bool>("fails");

    auto ok = [](const char *name, const QString &expr, const QString &result) {
        QTest::newRow(name) << expr << result << false;
    };
    auto error = [](const char *name, const QString &expr, const QString &message) {
        QTest::newRow(name) << expr << message << true;
    };

    // Going by these rows, a range such as [c-a] matches in either order, a leading ! in brackets
    // negates, a backquote quotes the next character, and a NULL text counts as empty.
    ok("MatchMask a*c", "MatchMask('a*c', 'abc')", "1");
    ok("MatchMask with case", "MatchMask('A*', 'abc')", "0");
    ok("MatchMaskText without case", "MatchMaskText('A*', 'abc')", "1");
    ok("MatchMaskEx ! ignores case", "MatchMaskEx('!A*', 'abc')", "1");
    ok("MatchMaskEx with case", "MatchMaskEx('A*', 'abc')", "0");
    ok("MatchMask a+c ac", "MatchMask('a+c', 'ac')", "1");
    ok("MatchMask a+c abbc", "MatchMask('a+c', 'abbc')", "0");
    ok("MatchMask [c-a]x", "MatchMask('[c-a]x', 'bx')", "1");
    ok("MatchMask [!a-c]x", "MatchMask('[!a-c]x', 'bx')", "0");
    ok("MatchMask []a", "MatchMask('[]a', 'a')", "0");
    ok("MatchMask quoted star", "MatchMask('`*', '*')", "1");
    ok("MatchMask NULL text is empty", "MatchMask('*', NULL)", "1");
    ok("MatchMaskText code page case", "MatchMaskText('MÜ*', 'müller')", "1");
    // An empty or NULL mask is an error, not a non-match; GLOB's message names SQMatchMaskEx, the
    // same as MatchMaskEx's.
    error("MatchMask empty mask", "MatchMask('', 'a')", "empty MatchMask() mask");
    error("MatchMask NULL mask", "MatchMask(NULL, 'a')", "empty MatchMask() mask");
    error("MatchMaskText empty mask", "MatchMaskText('', 'a')", "empty MatchMaskText() mask");
    error("MatchMaskEx only !", "MatchMaskEx('!', 'a')", "empty SQMatchMaskEx() mask");
    // On this connection GLOB uses the mask grammar and the ! prefix instead of the engine's own
    // pattern rules.
    ok("GLOB uses the mask grammar", "'ac' GLOB 'a+c'", "1");
    ok("GLOB with case", "'abc' GLOB 'A*'", "0");
    ok("GLOB ! ignores case", "'abc' GLOB '!A*'", "1");
    error("GLOB empty pattern", "'abc' GLOB ''", "empty SQMatchMaskEx() mask");

    ok("StrLeft 2", "StrLeft('abcdef', 2)", "ab");
    ok("StrLeft 0", "StrLeft('abcdef', 0)", "");
    ok("StrLeft beyond", "StrLeft('abcdef', 10)", "abcdef");
    // Counts are parsed from text: ' $3' gives 3, while '1a' and NULL raise an error instead of
    // reading as 0.
    ok("StrLeft hex count", "StrLeft('abcdef', ' $3')", "abc");
    ok("StrLeft NULL text", "StrLeft(NULL, 2)", "");
    error("StrLeft 1a", "StrLeft('abcdef', '1a')", "StrLeft: number expected");
    error("StrLeft NULL count", "StrLeft('abcdef', NULL)", "StrLeft: number expected");
    ok("StrRight 2", "StrRight('abcdef', 2)", "ef");
    ok("StrRight 0", "StrRight('abcdef', 0)", "");
    ok("StrRight beyond", "StrRight('abcdef', 10)", "abcdef");
    error("StrRight word", "StrRight('abcdef', 'two')", "StrRight: number expected");
    // Start is 1-based, as 3 giving cd shows, yet 0 still yields ab; a count past the end, even
    // 2147483647, is cut at the end.
    ok("StrMid start 0", "StrMid('abcdef', 0, 2)", "ab");
    ok("StrMid inside", "StrMid('abcdef', 3, 2)", "cd");
    ok("StrMid cut at end", "StrMid('abcdef', 5, 10)", "ef");
    ok("StrMid past end", "StrMid('abcdef', 7, 1)", "");
    ok("StrMid count 0", "StrMid('abcdef', 2, 0)", "");
    ok("StrMid huge count", "StrMid('abcdef', 2, 2147483647)", "bcdef");
    error("StrMid bad start", "StrMid('abcdef', 'x', 'y')", "StrMid: number expected");
    error("StrMid bad count", "StrMid('abcdef', 1, 'y')", "StrMid: two numbers expected");
    // StrPos takes the part first and ignores case: CD in abcd gives 3, no match gives 0, and an
    // empty part gives 1.
    ok("StrPos", "StrPos('CD', 'abcd')", "3");
    ok("StrPos absent", "StrPos('x', 'abcd')", "0");
    ok("StrPos part longer", "StrPos('abcde', 'abcd')", "0");
    ok("StrPos empty part", "StrPos('', 'abcd')", "1");
    ok("StrPos NULL", "StrPos(NULL, 'abcd')", "0");
    // StrEqu ignores case and returns -1, 0 or 1, with NULL sorting before any text.
    ok("StrEqu case", "StrEqu('abc', 'ABC')", "0");
    ok("StrEqu NULL first", "StrEqu(NULL, 'abc')", "-1");
    ok("StrEqu NULL second", "StrEqu('abc', NULL)", "1");
    ok("StrEqu both NULL", "StrEqu(NULL, NULL)", "0");
    ok("StrEqu alphabetic", "StrEqu('a', 'B')", "-1");
    // HasText takes the text first, unlike StrPos, and an empty part gives 0 here where StrPos
    // gives 1.
    ok("HasText", "HasText('Hello World', 'WORLD')", "1");
    ok("HasText code page", "HasText('Grüße', 'GRÜ')", "1");
    ok("HasText empty part", "HasText('Hello', '')", "0");
    ok("HasText NULL text", "HasText(NULL, 'a')", "0");
    ok("HasText missing", "HasText('Hello', 'x')", "0");
    ok("StrLen", "StrLen('abc')", "3");
    // Grüße gives 5, one per code-page byte, where its UTF-8 form would take 7.
    ok("StrLen counts code-page bytes", "StrLen('Grüße')", "5");
    ok("StrLen NULL", "StrLen(NULL)", "0");
    // Tab and line feed are trimmed as well as spaces.
    ok("StrTrim", "StrTrim(char(9) || ' a b ' || char(10))", "a b");
    ok("StrTrimLeft", "StrTrimLeft(char(9) || ' a b ' || char(10))", "a b \n");
    ok("StrTrimRight", "StrTrimRight(char(9) || ' a b ' || char(10))", "\t a b");
    ok("StrTrim NULL", "StrTrim(NULL)", "");
    // Only the two-argument forms are added; ß and µ pass through upper unchanged.
    ok("lower two arguments", "lower('ÄBC', 0)", QStringLiteral("äbc"));
    ok("upper two arguments", "upper('straße µ', 0)", QStringLiteral("STRAßE µ"));
    ok("upper NULL", "upper(NULL, 0)", "");
    ok("engine's one-argument lower stays", "lower('ABC')", "abc");
}

void SQLFunctionsTest::functions()
{
    QFETCH(QString, expression);
    QFETCH(QString, result);
    QFETCH(bool, fails);
    try {
        // The expression is pasted into the SELECT, so each row's text becomes the single column
        // v.
        const auto rows = FDb->Query(QStringLiteral("SELECT %1 AS v;").arg(expression));
        QVERIFY2(!fails, "no error");
        QCOMPARE(rows->ValueByName(QStringLiteral("v"), 0), result);
    } catch (const ESQLiteError &e) {
        QVERIFY2(fails, qPrintable(e.message()));
        QCOMPARE(e.message(), result);
    }
}

void SQLFunctionsTest::collationOrdersWithoutCase()
{
    FDb->Exec(QStringLiteral("CREATE TEMP TABLE words (w TEXT); "
                             "INSERT INTO words VALUES ('b'), ('C'), ('a'), ('Ä');"));
    // ANSICmp orders without case, with Ä placed right after a; the plain second key settles rows
    // that differ only in case.
    const auto rows = FDb->Query(QStringLiteral("SELECT w FROM words ORDER BY w COLLATE ANSICmp, w;"));
    QStringList order;
    for (int i = 0; i < rows->RowCount(); ++i)
        order << rows->ValueByName(QStringLiteral("w"), i);
    QCOMPARE(order, QStringList({"a", QStringLiteral("Ä"), "b", "C"}));
    QCOMPARE(FDb->Query(QStringLiteral("SELECT 'abc' = 'ABC' COLLATE ANSICmp AS v;"))->ValueByName(QStringLiteral("v"), 0),
             QStringLiteral("1"));
}

void SQLFunctionsTest::unregisteredConnectionHasNone()
{
    // false opens the file without registering the functions, so the engine does not know StrLen.
    TSQLiteDB plain(writeFile(FDir, QStringLiteral("plain.db")), false);
    try {
        plain.Query(QStringLiteral("SELECT StrLen('a');"));
        QFAIL("function present without registration");
    } catch (const ESQLiteError &e) {
        QCOMPARE(e.message(), QStringLiteral("no such function: StrLen"));
    }
}

QF_TEST(SQLFunctionsTest)
#include "sqlfunctionstest.moc"
