/*
 * Builds a DOCX from a one-paragraph fixture and adds one extra archive entry, named by each data
 * row. Names that reach outside the package must make OpenDocumentBackend throw EWordError with a
 * fixed message naming the file and the entry. Names that only contain dots must open normally.
 */
#include "core/docengine/idocumentbackend.h"
#include "docxfixture.h"
#include "qftest.h"

#include <QTemporaryDir>
#include <QTest>

using namespace DocxFixture;

// Packages that are hostile as archives rather than as documents.
class TDocxPackageTest : public QObject {
    Q_OBJECT
private slots:
    void refusesEntriesOutsideThePackage_data();
    void refusesEntriesOutsideThePackage();

private:
    QTemporaryDir FDir;
};

void TDocxPackageTest::refusesEntriesOutsideThePackage_data()
{
    // The refused rows cover parent climbs with either slash, climbs that start inside a folder,
    // absolute paths with either slash, and a drive letter.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("refused");
    QTest::newRow("climbing out") << "../../x" << true;
    QTest::newRow("absolute") << "/abs/x" << true;
    QTest::newRow("backslash climbing") << "..\\x" << true;
    QTest::newRow("climbing from inside") << "word/../../x" << true;
    QTest::newRow("backslash absolute") << "\\abs\\x" << true;
    QTest::newRow("drive") << "C:\\x" << true;
    // Dots inside a name are ordinary.
    QTest::newRow("dots in a name") << "word/media/image..png" << false;
    QTest::newRow("dot step") << "word/./x.xml" << false;
}

void TDocxPackageTest::refusesEntriesOutsideThePackage()
{
    QFETCH(QString, entry);
    QFETCH(bool, refused);
    // The base package holds the single paragraph {{A}}, so an accepted document reads "{{A}}\r".
    Entries entries = unzip(docx("<w:p><w:r><w:t>{{A}}</w:t></w:r></w:p>"));
    entries.emplace_back(entry, QByteArray("payload"));
    // Every row writes to the same file name in FDir, replacing the previous row's package.
    const QString path = writeFile(FDir.filePath(QStringLiteral("hostile.docx")), zip(entries));
    try {
        const auto doc = OpenDocumentBackend(path);
        // Reaching this line means opening succeeded, which only rows not marked refused may do.
        QVERIFY2(!refused, "a package with an entry outside it was accepted");
        QCOMPARE(doc->Text(), QStringLiteral("{{A}}\r"));
    } catch (const EWordError &e) {
        QVERIFY2(refused, qPrintable(e.message()));
        QCOMPARE(e.message(), path + QStringLiteral(": the package holds an entry named \"") + entry
                     + QStringLiteral("\" that points outside the document; such a file is refused as unsafe"));
    }
}

QF_TEST(TDocxPackageTest)

#include "tdocxpackagetest.moc"
