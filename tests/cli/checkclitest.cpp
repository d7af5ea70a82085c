/*
 * Runs the built command-line program's check command as a separate process and inspects what it
 * prints. printsFindings parses standard output as JSON and compares the kinds of the findings, in
 * order, and then their positions against each data row. reportsErrors checks the exit status and
 * that standard error holds a given text while standard output stays empty. The data functions
 * create their input files in the temporary folder the test object holds, so those files last as
 * long as the test object.
 */
#include "qftest.h"

#include "docxfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TRun {
    int Status = -1;
    QString Out;
    QString Err;
};

// A crash gives status -1, which no expected exit code matches. Output is decoded as UTF-8 after
// the process has finished.
TRun cli(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(QF_CLI_PATH), args);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Wraps text in one paragraph with a single run. xml:space="preserve" keeps the spaces around the
// text, which the finding positions count.
QByteArray para(const QByteArray &text)
{
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

} // namespace

class CheckCliTest : public QObject {
    Q_OBJECT
private slots:
    void printsFindings_data();
    void printsFindings();
    void reportsErrors_data();
    void reportsErrors();

private:
    QTemporaryDir FDir;
};

void CheckCliTest::printsFindings_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QVariantList>("positions"); // int, or null outside the main text

    // The last part given to the fixture holds {{Date}}. The first row expects that tag to be
    // reported outside the main text, with a null position.
    const QString generated = DocxFixture::writeFile(
        FDir.filePath(QStringLiteral("with header.docx")),
        DocxFixture::docx(DocxFixture::Parts{para("Dear {{Name}}, }} {{Lost}}"), {}, {}, para("{{Date}}")}));
    // Position 15 is where the stray }} starts: "Dear " is 5 characters and "{{Name}}" is 8, which
    // makes 13, and ", " brings it to 15. {{Lost}} is a normal tag and adds no finding.
    QTest::newRow("stray close and a header tag")
        << generated << QStringList() << QStringList{"stray-close", "outside-main-text"}
        << QVariantList{15, QVariant()};
    // With << and >> as the brackets, the braces are plain text, so the same document yields no
    // finding.
    QTest::newRow("other brackets see no finding")
        << generated << QStringList{"--left", "<<", "--right", ">>"} << QStringList() << QVariantList();
    // LibreOffice wrote {{city}} and {{City}}.
    QTest::newRow("LibreOffice document")
        << QfTest::fixturePath(QStringLiteral("cli-libreoffice.docx")) << QStringList()
        << QStringList{"case-clash"} << QVariantList{63};
}

void CheckCliTest::printsFindings()
{
    QFETCH(QString, path);
    QFETCH(QStringList, extra);
    QFETCH(QStringList, kinds);
    QFETCH(QVariantList, positions);
    // Extra options follow the template path, as in "check FILE --left << --right >>".
    const TRun run = cli(QStringList{QStringLiteral("check"), path} + extra);
    QCOMPARE(run.Status, 0);
    QVERIFY2(run.Err.isEmpty(), qPrintable(run.Err));
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(run.Out.toUtf8(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(run.Out));
    QCOMPARE(root.value(QStringLiteral("template")).toString(), path);
    const QJsonArray findings = root.value(QStringLiteral("findings")).toArray();
    QStringList seen;
    for (const QJsonValue &finding : findings)
        seen << finding.toObject().value(QStringLiteral("kind")).toString();
    // Kinds are compared as one ordered list, so a missing, extra or reordered finding fails here.
    // Passing this check also makes findings as long as positions, which the loop below indexes.
    QVERIFY2(seen == kinds, qPrintable(run.Out));
    for (qsizetype i = 0; i < findings.size(); ++i) {
        const QJsonObject finding = findings[i].toObject();
        QVERIFY(!finding.value(QStringLiteral("message")).toString().isEmpty());
        const QJsonValue position = finding.value(QStringLiteral("position"));
        // toInt(-1) gives -1 for an absent or non-numeric position, so it cannot match any
        // expected index.
        if (positions[i].isNull())
            QVERIFY2(position.isNull(), qPrintable(run.Out));
        else
            QCOMPARE(position.toInt(-1), positions[i].toInt());
    }
}

void CheckCliTest::reportsErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString broken = QfTest::fixturePath(QStringLiteral("cli-not-a-document.docx"));
    // In these rows, status 1 means the named file cannot be checked and status 2 means the
    // command line is wrong.
    QTest::newRow("missing file") << QStringList{"check", FDir.filePath(QStringLiteral("gone.docx"))} << 1
                                  << "gone.docx: the file does not exist";
    // Each link leads to the other: there is something, but no file.
    QFile::link(FDir.filePath(QStringLiteral("loop-b.docx")), FDir.filePath(QStringLiteral("loop-a.docx")));
    QFile::link(FDir.filePath(QStringLiteral("loop-a.docx")), FDir.filePath(QStringLiteral("loop-b.docx")));
    QTest::newRow("link loop") << QStringList{"check", FDir.filePath(QStringLiteral("loop-a.docx"))} << 1
                               << "loop-a.docx: too many levels of symbolic links";
    QFile::link(FDir.filePath(QStringLiteral("gone.docx")), FDir.filePath(QStringLiteral("dangling.docx")));
    QTest::newRow("dangling link") << QStringList{"check", FDir.filePath(QStringLiteral("dangling.docx"))} << 1
                                   << "dangling.docx: the file does not exist";
    // Only the file name needs to appear in the message for a file that is not a document.
    QTest::newRow("not a document") << QStringList{"check", broken} << 1 << "cli-not-a-document.docx";
    QTest::newRow("no template") << QStringList{"check"} << 2 << "check needs a template";
    QTest::newRow("blank bracket") << QStringList{"check", broken, "--left", ""} << 2
                                   << "brackets can not be blank";
    QTest::newRow("unknown option") << QStringList{"check", broken, "--all"} << 2 << "'--all'";
}

void CheckCliTest::reportsErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const TRun run = cli(args);
    QCOMPARE(run.Status, status);
    // Errors go to standard error alone, so a failed run leaves no partial JSON for a reader of
    // standard output.
    QVERIFY(run.Out.isEmpty());
    QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
}

QF_TEST(CheckCliTest)

#include "checkclitest.moc"
