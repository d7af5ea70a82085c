/*
 * Table-driven test of TCliOptions parsing. Each row gives the arguments, the option mark, the
 * positional argument parse should return, the actions that should have run in order, and the
 * EUsage message expected, which is empty when parse should succeed. The test registers a --all
 * flag and a -o/--output value option. The option's action records the value it received and
 * throws EUsage when the value is "bad".
 */
#include "qftest.h"

#include "cli/eusage.h"
#include "cli/tclioptions.h"

#include <QTest>

class TCliOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

void TCliOptionsTest::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("optionMark");
    QTest::addColumn<QString>("positional");
    QTest::addColumn<QStringList>("done"); // the actions that ran, in order
    QTest::addColumn<QString>("error");

    // Each occurrence of an option runs its action again, so both "o=a" and "o=b" are recorded,
    // interleaved with "all" in argument order.
    QTest::newRow("options in any order, repeated")
        << QStringList{"-o", "a", "T", "--all", "--output", "b"} << "-" << "T"
        << QStringList{"o=a", "all", "o=b"} << "";
    QTest::newRow("a value that looks like an option") << QStringList{"-o", "--all", "T"} << "-" << "T"
                                                        << QStringList{"o=--all"} << "";
    QTest::newRow("an empty value") << QStringList{"T", "-o", ""} << "-" << "T" << QStringList{"o="} << "";
    QTest::newRow("no positional argument") << QStringList{"--all"} << "-" << "" << QStringList{"all"} << "";
    // Actions before the failing argument have already run, so "all" is still recorded. The
    // message names the option as it was typed, --output, not -o.
    QTest::newRow("value missing, named as typed") << QStringList{"T", "--all", "--output"} << "-" << ""
                                                    << QStringList{"all"} << "--output needs a value";
    QTest::newRow("unknown option") << QStringList{"T", "--bogus"} << "-" << ""
                                    << QStringList{} << "cmd: unexpected argument '--bogus'";
    QTest::newRow("no --name=value") << QStringList{"--output=a", "T"} << "-" << ""
                                     << QStringList{} << "cmd: unexpected argument '--output=a'";
    // Only one positional argument is accepted, so the second one is reported as unexpected.
    QTest::newRow("second positional argument") << QStringList{"T", "U"} << "-" << "" << QStringList{}
                                                << "cmd: unexpected argument 'U'";
    // With "--" as the mark, "-x" does not begin with the mark and is taken as the positional
    // argument.
    QTest::newRow("a dash is no option under the \"--\" mark") << QStringList{"-x"} << "--" << "-x"
                                                               << QStringList{} << "";
    QTest::newRow("the first bad argument is reported") << QStringList{"--bogus", "-o"} << "-" << ""
                                                        << QStringList{} << "cmd: unexpected argument '--bogus'";
    // The second --all never runs, because the EUsage thrown for "-o bad" stops parsing at that
    // point.
    QTest::newRow("an action's refusal, after the actions before it")
        << QStringList{"--all", "-o", "bad", "--all"} << "-" << "" << QStringList{"all"} << "-o: bad value 'bad'";
}

void TCliOptionsTest::parse()
{
    QFETCH(QStringList, args);
    QFETCH(QString, optionMark);
    QFETCH(QString, positional);
    QFETCH(QStringList, done);
    QFETCH(QString, error);

    QStringList ran;
    // "cmd" is the prefix expected in the unexpected-argument messages of the rows above.
    TCliOptions options(QStringLiteral("cmd"), optionMark);
    options.flag({"--all"}, [&ran] { ran << QStringLiteral("all"); })
        .value({"-o", "--output"}, [&ran](const QString &value) {
            if (value == QLatin1String("bad"))
                throw EUsage(QStringLiteral("-o: bad value '%1'").arg(value));
            ran << QStringLiteral("o=") + value;
        });
    // If parse throws, the comparison of its result is skipped and the message is compared
    // instead. The ran list is checked after either outcome.
    try {
        QCOMPARE(options.parse(args), positional);
        // This fails a row that expected an error when parse returned normally instead.
        QVERIFY2(error.isEmpty(), "no error reported");
    } catch (const EUsage &e) {
        QCOMPARE(e.message(), error);
    }
    QCOMPARE(ran, done);
}

QF_TEST(TCliOptionsTest)
#include "tclioptionstest.moc"
