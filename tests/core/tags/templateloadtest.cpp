/*
 * Tests LoadTemplate, which opens a template file, scans it for tags and, when the options ask,
 * also builds a preview flow and runs a check, reporting progress through an optional callback.
 * The data rows try each mix of Preview and Check and confirm that only the requested results
 * exist, that the check and the taken-over document read the same text as the scan, and that other
 * brackets find nothing. An unreadable file leaves its exception in Failure and no other results.
 * A converter that never finishes is cut off after the caller's ConverterTimeoutMs, both by
 * LoadTemplate and by BuildDocument.
 */
#include "qftest.h"
#include "testfiles.h"

#include "core/docengine/idocumentbackend.h"
#include "core/tags/templateload.h"
#include "core/tags/twordlabel.h"

#include <QTest>

// The load that the work page and the command-line tool share.
class TemplateLoadTest : public QObject {
    Q_OBJECT
private slots:
    void loadsWhatIsAskedFor_data();
    void loadsWhatIsAskedFor();
    void keepsTheFailureInsteadOfThrowing();
    void converterTimeLimitIsTheCallers_data();
    void converterTimeLimitIsTheCallers();
};

void TemplateLoadTest::loadsWhatIsAskedFor_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("check");
    // The four rows cover every combination of the two options; the tag scan runs in all of them.
    QTest::newRow("scan only") << false << false;
    QTest::newRow("with preview") << true << false;
    QTest::newRow("with check") << false << true;
    QTest::newRow("everything") << true << true;
}

void TemplateLoadTest::loadsWhatIsAskedFor()
{
    QFETCH(bool, preview);
    QFETCH(bool, check);
    TTemplateLoadOptions options;
    options.Preview = preview;
    options.Check = check;
    QList<int> progress;
    TLoadedTemplate loaded = LoadTemplate(QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")), options,
                                          [&](int p) { progress << p; });
    QVERIFY(!loaded.Failure);
    QVERIFY(loaded.Found);
    QVERIFY(loaded.Labels->Count() > 0);
    // The callback sees exactly 5 and then 15 in every row, so the preview and the check add no
    // progress steps of their own.
    QCOMPARE(progress, (QList<int>{5, 15}));
    QCOMPARE(loaded.PreviewFlow.has_value(), preview);
    // Check behaves like a future: valid() is true only when a check was requested, and get() then
    // yields its result.
    QCOMPARE(loaded.Check.valid(), check);
    const QString text = loaded.Report->WordDoc()->Range().Text();
    if (check) {
        const TTemplateCheckResult result = loaded.Check.get();
        QVERIFY(result.Done);
        QCOMPARE(result.Text, text);
    }
    // The document goes on to other work with the text the scan read.
    const std::unique_ptr<IDocumentBackend> document = loaded.TakeDocument();
    // TakeDocument hands over the back end the report had open, so its text must still be the text
    // the scan and the check read.
    QVERIFY(document);
    QCOMPARE(document->Text(), text);
    QVERIFY(text.contains((*loaded.Labels)[0]->TagText));

    // Other brackets find none of these tags.
    options.Brackets = {QStringLiteral("<<"), QStringLiteral(">>")};
    // The same file loads without failure under other brackets; Found is false because none of its
    // tags use them.
    TLoadedTemplate other = LoadTemplate(QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")), options);
    QVERIFY(!other.Failure);
    QVERIFY(!other.Found);
}

void TemplateLoadTest::keepsTheFailureInsteadOfThrowing()
{
    TTemplateLoadOptions options;
    options.Preview = true;
    options.Check = true;
    // The fixture is not a readable document, and every optional step is requested so that the
    // test can see each one is skipped.
    TLoadedTemplate loaded = LoadTemplate(QfTest::fixturePath(QStringLiteral("cli-not-a-document.docx")), options);
    QVERIFY(loaded.Failure);
    // The stored exception pointer rethrows as the EWordError that the load caught.
    QVERIFY_THROWS_EXCEPTION(EWordError, std::rethrow_exception(loaded.Failure));
    QVERIFY(!loaded.Found);
    QVERIFY(!loaded.PreviewFlow);
    QVERIFY(!loaded.Check.valid()); // nothing to check
    QVERIFY(!loaded.TakeDocument());
}

void TemplateLoadTest::converterTimeLimitIsTheCallers_data()
{
    QTest::addColumn<bool>("build");
    QTest::newRow("load") << false;
    QTest::newRow("build") << true;
}

// A .doc template gets the time the options give LibreOffice (the program's
// setting), not the engine's default.
void TemplateLoadTest::converterTimeLimitIsTheCallers()
{
    QFETCH(bool, build);
    // While this object lives, a conversion started by the code under test does not finish on its
    // own, so only the time limit ends it.
    const QfTest::THangingLibreOffice hanging;
    const QString doc = QfTest::fixturePath(QStringLiteral("doc-letter.doc"));
    QString message;
    try {
        if (build) {
            TBuildOptions options;
            options.TemplateFileName = doc;
            // 1000 ms is reported in the message as "1 seconds", which the check below relies on.
            options.ConverterTimeoutMs = 1000;
            BuildDocument(options, {});
        } else {
            TTemplateLoadOptions options;
            options.ConverterTimeoutMs = 1000;
            const TLoadedTemplate loaded = LoadTemplate(doc, options);
            // LoadTemplate keeps its error rather than throwing, so it is rethrown here to reach
            // the same catch as BuildDocument's exception.
            if (loaded.Failure)
                std::rethrow_exception(loaded.Failure);
        }
    } catch (const EWordError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QStringLiteral("did not finish converting it within 1 seconds")), qPrintable(message));
}

QF_TEST(TemplateLoadTest)
#include "templateloadtest.moc"
