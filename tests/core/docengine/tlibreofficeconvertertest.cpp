/*
 * Runs the LibreOffice-based conversion of legacy documents end to end: a Word .doc opened through
 * OpenDocumentBackend, a compound file without Word content refused, and
 * TLibreOfficeConverter::Convert failing when soffice can't be found or runs out of time. init
 * points TMPDIR at a private temporary directory before each test function, and cleanup requires
 * it to be empty afterwards, so a file left behind by a conversion fails the test. Where
 * FindSoffice finds no LibreOffice, the test is skipped.
 */
#include "qftest.h"

#include "core/docengine/idocumentbackend.h"
#include "core/docengine/tlibreofficeconverter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TLibreOfficeConverterTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensDocTemplates();
    void refusesOtherCompoundFiles();
    void failures_data();
    void failures();

private:
    // One directory holds TMPDIR for every test function; it can be shared because cleanup
    // requires it to be empty again.
    QTemporaryDir FTemp;
    // TMPDIR as it was before init, put back by cleanup.
    QByteArray FOldTmp;
};

void TLibreOfficeConverterTest::init()
{
    // Every temporary file of the conversion goes here, so leftovers show.
    FOldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
    if (TLibreOfficeConverter::FindSoffice().isEmpty())
        QSKIP("LibreOffice is not installed");
}

void TLibreOfficeConverterTest::cleanup()
{
    // This runs before TMPDIR is restored; any entry is a temporary file that a conversion did not
    // remove.
    QCOMPARE(QDir(FTemp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    qputenv("TMPDIR", FOldTmp);
}

void TLibreOfficeConverterTest::opensDocTemplates()
{
    const QString path = QfTest::fixturePath(QStringLiteral("doc-letter.doc"));
    const auto document = OpenDocumentBackend(path);
    QCOMPARE(document->FileName(), path);
    QCOMPARE(document->NativeExtension(), QStringLiteral("docx"));
    QVERIFY(document->Text().startsWith(QStringLiteral("{{Company}}")));
    // {{Company}} is 11 characters long, so this checks that the whole first tag kept its bold
    // through the conversion.
    QCOMPARE(document->Format(0, 11).Bold, 1);
}

void TLibreOfficeConverterTest::refusesOtherCompoundFiles()
{
    const QString path = QfTest::fixturePath(QStringLiteral("doc-not-word.doc"));
    try {
        OpenDocumentBackend(path);
        QFAIL("a compound file without Word content was opened");
    } catch (const EWordError &e) {
        QVERIFY2(e.message().startsWith(path + QStringLiteral(": not a Word document")), qPrintable(e.message()));
    }
}

void TLibreOfficeConverterTest::failures_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("path");    // PATH while converting
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("message");
    const QString path = qEnvironmentVariable("PATH");
    // An empty PATH leaves soffice unfindable, and the error is expected to mention
    // libreoffice-writer-nogui.
    QTest::newRow("LibreOffice missing") << "doc-letter.doc" << QString() << 120000 << "libreoffice-writer-nogui";
    // A 1 ms limit with the real PATH makes the conversion outlast its time limit.
    QTest::newRow("time limit") << "doc-letter.doc" << path << 1 << "did not finish";
}

void TLibreOfficeConverterTest::failures()
{
    QFETCH(QString, fixture);
    QFETCH(QString, path);
    QFETCH(int, timeoutMs);
    QFETCH(QString, message);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", path.toUtf8());
    const QString source = QfTest::fixturePath(fixture);
    bool consumed = false;
    try {
        TLibreOfficeConverter::Convert(source, QStringLiteral("docx"), [&](const QString &) { consumed = true; },
                                       timeoutMs);
        // PATH is put back in both branches before QFAIL or QVERIFY2, because either of them
        // returns from the function and would otherwise leave PATH changed for later tests.
        qputenv("PATH", oldPath);
        QFAIL("the conversion did not fail");
    } catch (const EWordError &e) {
        qputenv("PATH", oldPath);
        QVERIFY2(e.message().startsWith(source), qPrintable(e.message()));
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // The consumer callback must never run when the conversion fails.
    QVERIFY(!consumed);
}

QF_TEST(TLibreOfficeConverterTest)
#include "tlibreofficeconvertertest.moc"
