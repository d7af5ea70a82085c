/*
 * Checks how TNamePattern turns a pattern of braced column names and {#} into a file name for one
 * numbered row, and which patterns its constructor refuses. Each case builds the pattern with the
 * base "Offer" and the single column "Customer", then asks for the name of row 7 through a lookup
 * from column to value.
 */
#include "qftest.h"

#include "core/batch/ebatcherror.h"
#include "core/batch/tnamepattern.h"
#include "core/tags/tagvalues.h"

#include <QTest>

class NamePatternTest : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void badPatterns_data();
    void badPatterns();
};

void NamePatternTest::names_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("expected");
    // An empty pattern gives the base, a dash and the row number.
    QTest::newRow("default") << "" << "Ann" << "Offer-7";
    // A placeholder finds its column regardless of letter case.
    QTest::newRow("column and number") << "{customer} {#}" << "Ann" << "Ann 7";
    // Each character a file name cannot hold becomes one underscore, one for one.
    QTest::newRow("characters a name cannot hold") << "{Customer}" << "A/B: \"x\"?\t*" << "A_B_ _x____";
    // A leading dot becomes an underscore, while trailing dots and spaces are dropped.
    QTest::newRow("leading dot, trailing dots") << "{Customer}" << "..hidden.. " << "_.hidden";
    QTest::newRow("empty value gives the default") << "{Customer}" << "  " << "Offer-7";
    // The cut counts UTF-8 bytes: each é takes two, so 150 of them (300 bytes) shrink to 100.
    QTest::newRow("long value cut to 200 bytes") << "{Customer}" << QString(150, QChar(0x00E9)) << QString(100, QChar(0x00E9));
}

void NamePatternTest::names()
{
    QFETCH(QString, pattern);
    QFETCH(QString, customer);
    QFETCH(QString, expected);
    const TNamePattern names(pattern, QStringLiteral("Offer"), {"Customer"});
    TTagValues values;
    values.Set(QStringLiteral("Customer"), customer);
    QCOMPARE(names.NameFor(7, [&values](const QString &c) { return values.ValueFor(c); }), expected);
}

void NamePatternTest::badPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("message");
    // Positions count from 1, so the brace after "x-" is at 3.
    QTest::newRow("brace not closed") << "x-{Customer" << "the brace at position 3 is not closed";
    QTest::newRow("no such column") << "{Client}" << "there is no column \"Client\"";
    QTest::newRow("empty placeholder") << "a{}" << "\"{}\" names no column";
}

void NamePatternTest::badPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, message);
    try {
        TNamePattern(pattern, QStringLiteral("Offer"), {"Customer"});
        QFAIL("accepted");
    } catch (const EBatchError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

QF_TEST(NamePatternTest)
#include "namepatterntest.moc"
