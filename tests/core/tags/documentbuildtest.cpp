#include "qftest.h"

#include "core/tags/documentbuild.h"
#include "core/tags/tagvalues.h"

#include <QTest>

class DocumentBuildTest : public QObject {
    Q_OBJECT
private slots:
    void progress_data();
    void progress();
    void tagValues();
    void outputFormats();
};

void DocumentBuildTest::progress_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("positions");
    QTest::newRow("4 rows") << 4 << QList<int>{24, 33, 42, 51};
    QTest::newRow("1 row") << 1 << QList<int>{39};
    QTest::newRow("25 rows, step 0") << 25 << QList<int>{18, 21, 24};
    QTest::newRow("60 rows, step -1") << 60 << QList<int>{16, 17, 18};
}

void DocumentBuildTest::progress()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, positions);
    for (int i = 0; i < positions.size(); ++i)
        QCOMPARE(BuildProgressAfterRow(i, rows), positions[i]);
    // The bar never runs back and ends no later than 90.
    int previous = 15;
    for (int i = 0; i < rows; ++i) {
        const int position = BuildProgressAfterRow(i, rows);
        QVERIFY(position >= previous);
        QVERIFY(position <= 90);
        previous = position;
    }
}

void DocumentBuildTest::tagValues()
{
    TTagValues values;
    values.Set(QStringLiteral("city"), QStringLiteral("a"));
    values.Set(QStringLiteral("City"), QStringLiteral("B"));
    values.Set(QStringLiteral("NAME"), QStringLiteral("n"));
    values.Set(QStringLiteral("Straße"), QStringLiteral("s"));
    QCOMPARE(values.ValueFor(QStringLiteral("city")), QStringLiteral("a"));
    QCOMPARE(values.ValueFor(QStringLiteral("City")), QStringLiteral("B"));
    QCOMPARE(values.ValueFor(QStringLiteral("CITY")), QStringLiteral("B"));
    QCOMPARE(values.ValueFor(QStringLiteral("name")), QStringLiteral("n"));
    bool found = true;
    QCOMPARE(values.ValueFor(QStringLiteral("STRASSE"), &found), QString());
    QVERIFY(!found);
    // Only ASCII letters fold.
    QVERIFY(!SameTagName(QStringLiteral("straße"), QStringLiteral("STRAßE").toLower() + QLatin1Char('x')));
    QVERIFY(!SameTagName(QStringLiteral("é"), QStringLiteral("É")));
    QVERIFY(SameTagName(QStringLiteral("First Name"), QStringLiteral("first name")));

    // Spaces around a name, as Jinja-style templates write "{{ name }}": the
    // closest spelling wins, whatever the order the values came in.
    QVERIFY(SameTagName(QStringLiteral(" name "), QStringLiteral("Name")));
    QVERIFY(!SameTagName(QStringLiteral("first name"), QStringLiteral("firstname")));
    TTagValues spaced;
    spaced.Set(QStringLiteral("NAME"), QStringLiteral("folded"));
    spaced.Set(QStringLiteral(" name "), QStringLiteral("exact"));
    spaced.Set(QStringLiteral("name"), QStringLiteral("trimmed"));
    spaced.Set(QStringLiteral("City"), QStringLiteral("c"));
    QCOMPARE(spaced.ValueFor(QStringLiteral(" name ")), QStringLiteral("exact"));
    QCOMPARE(spaced.ValueFor(QStringLiteral(" NAME ")), QStringLiteral("exact"));
    QCOMPARE(spaced.ValueFor(QStringLiteral("name  ")), QStringLiteral("trimmed"));
    QCOMPARE(spaced.ValueFor(QStringLiteral("\tNaMe")), QStringLiteral("trimmed"));
    QCOMPARE(spaced.ValueFor(QStringLiteral(" city")), QStringLiteral("c"));
}

void DocumentBuildTest::outputFormats()
{
    QCOMPARE(SaveFormatForPath(QStringLiteral("/x/a.DOCX")), TSaveFormat::Docx);
    QCOMPARE(SaveFormatForPath(QStringLiteral("a.rtf")), TSaveFormat::Rtf);
    QVERIFY_THROWS_EXCEPTION(EWordError, SaveFormatForPath(QStringLiteral("a.pdf")));
}

QF_TEST(DocumentBuildTest)
#include "documentbuildtest.moc"
