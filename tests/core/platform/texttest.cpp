/*
 * Runs table-driven Qt tests on the text helpers: surrogate repair of QString, its effect on tag
 * export to JSON and CSV, turning JSON number tokens into strings, and finding a key that appears
 * twice in one JSON object. Each _data slot fills the columns that its matching slot fetches, so
 * every row runs the same check.
 */
#include "qftest.h"

#include "core/batch/tagexport.h"
#include "core/platform/jsontext.h"
#include "core/platform/wellformedtext.h"
#include "core/tags/tagentries.h"

#include <QTest>

class TextTest : public QObject {
    Q_OBJECT
private slots:
    void wellFormedText_data();
    void wellFormedText();
    void exportsWellFormed();
    void quoteJsonNumbers_data();
    void quoteJsonNumbers();
    void findRepeatedJsonKey_data();
    void findRepeatedJsonKey();
};

void TextTest::wellFormedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // 0xD83D is in the high-surrogate range and 0xDE00 in the low one, so together they make one
    // valid pair. Alone, each must become the replacement character.
    const QChar high(0xD83D), low(0xDE00), fffd(QChar::ReplacementCharacter);
    QTest::newRow("pair kept") << QString("a") + high + low << QString("a") + high + low;
    QTest::newRow("lone high at the end") << QString("a") + high << QString("a") + fffd;
    QTest::newRow("lone low at the start") << QString(low) + "b" << QString(fffd) + "b";
    // The first high has no low after it, so only it is replaced. The second high pairs with the
    // low.
    QTest::newRow("two highs, then a low") << QString(high) + high + low << QString(fffd) + high + low;
    QTest::newRow("low before high") << QString(low) + high << QString(fffd) + fffd;
}

void TextTest::wellFormedText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(WellFormedText(text), expected);
    // The check must agree with the repair: text counts as well formed exactly when repairing it
    // changes nothing.
    QCOMPARE(IsWellFormedText(text), text == expected);
}

void TextTest::exportsWellFormed()
{
    const QString lone = QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y");
    const QByteArray replaced = "x\xEF\xBF\xBDy";
    // Both the tag key and its value are repaired before JSON is written, so the lone surrogate
    // shows up as the replaced bytes in both places.
    QVERIFY(TagEntriesJson({{lone, TTagEntry{lone, {}}}}).contains("\"" + replaced + "\": {\"value\": \"" + replaced + "\"}"));
    QCOMPARE(CsvLine({lone}).toUtf8(), replaced);
}

void TextTest::quoteJsonNumbers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("long integer") << QByteArray(R"({"a": 12345678901234567890})")
                                  << QByteArray(R"({"a": "12345678901234567890"})");
    QTest::newRow("signed with exponent") << QByteArray(R"({"a":-1.50E+3,"b":0})")
                                          << QByteArray(R"({"a":"-1.50E+3","b":"0"})");
    QTest::newRow("digits inside strings") << QByteArray(R"({"1": "2 \"3\" \\", "x": [4]})")
                                           << QByteArray(R"({"1": "2 \"3\" \\", "x": ["4"]})");
}

void TextTest::quoteJsonNumbers()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);
    QCOMPARE(QuoteJsonNumbers(json), expected);
}

void TextTest::findRepeatedJsonKey_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("path");
    // A key counts as repeated only within one object, and case matters. The keys a and A, and the
    // a keys in separate nested objects, are all distinct.
    QTest::newRow("none") << QByteArray(R"({"a": 1, "A": {"a": 2}, "b": [{"a": 3}, {"a": 4}]})") << QStringList();
    QTest::newRow("top level") << QByteArray(R"({"a": 1, "b": 2, "a": 3})") << QStringList{"a"};
    QTest::newRow("nested") << QByteArray(R"({"a": {"bold": true, "size": 9, "bold": false}})")
                            << QStringList{"a", "bold"};
    QTest::newRow("spelled with an escape") << QByteArray(R"({"Name": "x", "Name": "y"})") << QStringList{"Name"};
    QTest::newRow("key text inside values") << QByteArray(R"({"a": ""a": {", "b": ["a", "a"]})") << QStringList();
    // The reported path lists object keys only. The array position of the object that holds the
    // repeat is left out.
    QTest::newRow("inside an array") << QByteArray(R"([{"k": 1}, {"k": 2, "k": 3}])") << QStringList{"k"};
}

void TextTest::findRepeatedJsonKey()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, path);
    QCOMPARE(FindRepeatedJsonKey(json), path);
}

QF_TEST(TextTest)

#include "texttest.moc"
