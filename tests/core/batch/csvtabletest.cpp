/*
 * Checks the CSV reader and the step that turns its table into batch rows. ParseCsv takes raw
 * bytes and a file name and yields a header plus records, each with its line number and either
 * cells or an error. describe flattens those records to one string apiece, so a data row can state
 * the whole expected table at once. Faults that spoil the whole file, such as empty input or text
 * that is not UTF-8, are thrown as EBatchError with the file name in front, while one bad record
 * stays in the table with its own error. BatchRowsFromCsv then matches header names to template
 * tags and throws on a header it cannot use.
 */
#include "qftest.h"

#include "core/batch/ebatcherror.h"
#include "core/batch/tbatchbuild.h"
#include "core/batch/tcsvtable.h"

#include <QTest>

namespace {

// Records as "Lline:cell|cell" or, for a record that cannot be used, "Lline!error".
QStringList describe(const TCsvTable &table)
{
    QStringList out;
    // A record without an error shows its cells joined by "|", so an empty last cell leaves a
    // trailing bar, as in "L5:1|"; a record with an error shows only that error.
    for (const TCsvRecord &r : table.Records)
        out << (r.Error.isEmpty() ? QStringLiteral("L%1:%2").arg(r.Line).arg(r.Cells.join(QLatin1Char('|')))
                                  : QStringLiteral("L%1!%2").arg(r.Line).arg(r.Error));
    return out;
}

} // namespace

class CsvTableTest : public QObject {
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void rejects_data();
    void rejects();
    void headerMatchesTags();
    void refusesHeader_data();
    void refusesHeader();
};

void CsvTableTest::parses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("records");
    QTest::newRow("comma, CR LF") << QByteArray("A,B\r\n1,2\r\n") << QStringList{"A", "B"} << QStringList{"L2:1|2"};
    // The semicolon is chosen as the delimiter over the comma inside "2,50", which therefore stays
    // one cell, and the byte order mark does not end up in the first name.
    QTest::newRow("semicolon wins, BOM") << QByteArray("\xEF\xBB\xBFName;Price\nAnn;2,50\n")
                                         << QStringList{"Name", "Price"} << QStringList{"L2:Ann|2,50"};
    QTest::newRow("quoted delimiter, quotes, line break")
        << QByteArray("A,B\n\"x, y\",\"say \"\"hi\"\"\r\nthen\"\n3,4")
        << QStringList{"A", "B"} << QStringList{"L2:x, y|say \"hi\"\nthen", "L4:3|4"};
    QTest::newRow("CR line ends, no final break") << QByteArray("A,B\r1,2\r3,4") << QStringList{"A", "B"}
                                                  << QStringList{"L2:1|2", "L3:3|4"};
    QTest::newRow("blank and empty rows left out") << QByteArray("\nA;B\n\n;\n1;\n") << QStringList{"A", "B"}
                                                   << QStringList{"L5:1|"};
    QTest::newRow("UTF-8 names and values") << QByteArray("Město,Zoë\n\xC3\xA9,\xE2\x82\xAC\n")
                                            << QStringList{"Město", "Zoë"} << QStringList{"L2:é|€"};
    // A record with the wrong cell count is kept with an error instead of stopping the parse, so
    // "4,5" after two bad records is still read as L4.
    QTest::newRow("more or fewer cells")
        << QByteArray("A,B\n1\n1,2,3\n4,5\n") << QStringList{"A", "B"}
        << QStringList{"L2!line 2: 1 cells where the header has 2", "L3!line 3: 3 cells where the header has 2",
                       "L4:4|5"};
    // The open quote takes in the rest of the file, so "4,5" is never reported as a record of its
    // own.
    QTest::newRow("quote never closed") << QByteArray("A,B\n1,2\n3,\"oops\n4,5\n") << QStringList{"A", "B"}
                                        << QStringList{"L2:1|2", "L3!line 3: a quoted field is not closed"};
}

void CsvTableTest::parses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, header);
    QFETCH(QStringList, records);
    const TCsvTable table = ParseCsv(bytes, QStringLiteral("t.csv"));
    QCOMPARE(table.Header, header);
    QCOMPARE(describe(table), records);
}

void CsvTableTest::rejects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty file") << QByteArray() << "t.csv: the file is empty";
    // A byte order mark followed only by whitespace counts as empty, just as no bytes at all do.
    QTest::newRow("only a byte order mark and spaces") << QByteArray("\xEF\xBB\xBF \r\n") << "t.csv: the file is empty";
    // The encoding check names the first line that holds bad bytes, here 3 after two valid lines.
    QTest::newRow("Latin-1 on line 3") << QByteArray("A,B\n1,2\nM\xE9sto,3\n") << "t.csv: line 3: the text is not UTF-8";
    // The explicit length 8 keeps the embedded zero bytes; without it the literal would stop at
    // the first zero.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE" "A\0,\0B\0", 8) << "t.csv: line 1: the text is not UTF-8";
    // Unlike a quote left open in a data record, one left open in the header fails the whole file.
    QTest::newRow("header quote never closed") << QByteArray("\"A,B\n1,2\n") << "t.csv: line 1: a quoted field is not closed";
}

void CsvTableTest::rejects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        ParseCsv(bytes, QStringLiteral("t.csv"));
        QFAIL("accepted");
    } catch (const EBatchError &e) {
        // Only the start of the message is fixed, so the parser may add detail after it; the full
        // message is printed when the prefix does not match.
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
    }
}

void CsvTableTest::headerMatchesTags()
{
    // Names match as the grid matches them; spaces around a name are forgiven;
    // a column that names no tag stays for the name pattern.
    const TCsvTable table = ParseCsv("customer ; City;Note\nAnn;Oslo;x\n", QStringLiteral("t.csv"));
    const QList<TBatchRow> rows = BatchRowsFromCsv(table, {"Customer", "City"});
    QCOMPARE(rows.size(), 1);
    const TTagValues values = rows[0].Values();
    QCOMPARE(values.ValueFor(QStringLiteral("Customer")), QStringLiteral("Ann"));
    QCOMPARE(values.ValueFor(QStringLiteral("City")), QStringLiteral("Oslo"));
    QCOMPARE(values.ValueFor(QStringLiteral("Note")), QStringLiteral("x"));
    QCOMPARE(rows[0].Number, 1);
    QCOMPARE(rows[0].Line, 2);

    // As with --set, the exact spelling wins over a looser one, whatever the
    // order: no tag is named twice.
    const TCsvTable both = ParseCsv("customer,Customer, customer \nAnn,Bo,Cy\n", QStringLiteral("t.csv"));
    // Of the three columns only column 2 is spelled exactly "Customer", so its "Bo" wins over
    // "Ann" before it and "Cy" after it.
    QCOMPARE(BatchRowsFromCsv(both, {"Customer"})[0].Values().ValueFor(QStringLiteral("Customer")), QStringLiteral("Bo"));
}

void CsvTableTest::refusesHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("no column names a tag") << QByteArray("\nFoo,Bar\n1,2\n")
                                           << "t.csv: line 2: no column of the header names a tag of the template "
                                              "(its tags: Customer, City)";
    // The blank line below the header is not a row, so a header alone fails even though the file
    // ends in two line breaks.
    QTest::newRow("no rows") << QByteArray("Customer\n\n") << "t.csv: there are no rows below the header";
    // The last of two columns would silently win over the first.
    QTest::newRow("a tag named twice") << QByteArray("City,Customer,Note,Customer\nOslo,Ann,x,Bo\n")
                                       << "t.csv: line 1: the header names the tag \"Customer\" twice (columns 2 and 4)";
    // When no column matches exactly, names that differ only in case or surrounding spaces still
    // name the same tag twice; columns are numbered from 1.
    QTest::newRow("twice in another case") << QByteArray("\ncustomer;CUSTOMER\nAnn;Bo\n")
                                           << "t.csv: line 2: the header names the tag \"Customer\" twice (columns 1 and 2)";
    QTest::newRow("twice with spaces") << QByteArray(" City,City \nOslo,Bergen\n")
                                       << "t.csv: line 1: the header names the tag \"City\" twice (columns 1 and 2)";
}

void CsvTableTest::refusesHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        BatchRowsFromCsv(ParseCsv(bytes, QStringLiteral("t.csv")), {"Customer", "City"});
        QFAIL("accepted");
    } catch (const EBatchError &e) {
        // The whole message must match here, unlike rejects, which checks only its start.
        QCOMPARE(e.message(), message);
    }
}

QF_TEST(CsvTableTest)
#include "csvtabletest.moc"
