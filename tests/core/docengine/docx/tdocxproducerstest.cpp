/*
 * Runs the DOCX backend against fixtures from three other producers. For each fixture it compares
 * the whole story text with an expected string. It also reads the character format found at chosen
 * tags. Finally it fills every {{...}} tag, saves the result as DOCX, and has LibreOffice convert
 * it to plain text to show the file still opens and holds the values. Each data function gives one
 * row per fixture or tag, and its test fetches the columns by the same names.
 */
#include "core/docengine/idocumentbackend.h"
#include "qftest.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Documents written by other producers (pandoc, LibreOffice, python-docx
// with Word's default template), made by tests/data/docx-make-fixtures.sh.
class TDocxProducersTest : public QObject {
    Q_OBJECT

private slots:
    void readsStoryText_data();
    void readsStoryText();
    void readsTagFormat_data();
    void readsTagFormat();
    void filledDocumentOpensInLibreOffice_data();
    void filledDocumentOpensInLibreOffice();
};

namespace {

// Resolves a bare fixture name through QfTest::fixturePath and opens it with OpenDocumentBackend.
std::unique_ptr<IDocumentBackend> openFixture(const QString &name)
{
    return OpenDocumentBackend(QfTest::fixturePath(name));
}

// Every {{...}} of the text with a value derived from its name.
std::vector<TEdit> fillAllTags(const QString &text, QStringList *values)
{
    std::vector<TEdit> edits;
    // Group 1 takes everything between the braces; an empty {{}} still matches, with an empty
    // name.
    static const QRegularExpression tag(QStringLiteral("\\{\\{([^}]*)\\}\\}"));
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The edit spans the whole tag, braces included, at offsets into the text passed in; for a
        // text starting "Dear {{Name}}" that is 5 to 13.
        TEdit edit{int(m.capturedStart()), int(m.capturedEnd()), {}, {}};
        const QString name = m.captured(1);
        // One value over two paragraphs, one with XML's special characters.
        const QString value = name == QStringLiteral("Name") || name == QStringLiteral("Client")
            ? QStringLiteral("V-%1 first\r\nV-%1 second").arg(name)
            : QStringLiteral("V-%1 <&> \u00e9").arg(name);
        // Every value gets the same bold, colour and highlight, so the edit's format is written
        // out too.
        edit.Text = value;
        edit.Format.Bold = true;
        edit.Format.Color = 0x0000FF;
        edit.Format.HighlightColorIndex = 7;
        edits.push_back(edit);
        *values << value.split(QStringLiteral("\r\n"));
    }
    return edits;
}

} // namespace

void TDocxProducersTest::readsStoryText_data()
{
    QTest::addColumn<QString>("fixture");
    // In the expected strings \r ends a paragraph and \v is a line break inside one. Each table
    // cell ends in \r\a, and one more \r\a closes each row.
    QTest::addColumn<QString>("text");
    // Header tags ({{HeaderTag}}) are not part of the story.
    QTest::newRow("pandoc") << "docx-pandoc.docx"
        << "Offer for {{Customer}}\rDear {{Name}}, the total of {{Total}} is due on {{Date}}.\v"
           "Second line with {{Line}}.\rItem\r\aPrice\r\a\r\a{{Item}}\r\a{{Price}}\r\a\r\aClosing {{Sign}}\r";
    QTest::newRow("LibreOffice") << "docx-libreoffice.docx"
        << "To {{Customer}} at\t{{Address}}\vCity: {{City}} {{Zip}}\rSmall {{Small}} and {{Red}}\r"
           "{{A1}}\r\a{{B1}}\rmore\r\a\r\aEnd {{End}}\r";
    // The python-docx table reads as cell {{R1C1}}, an empty cell, row end, an empty cell, cell
    // {{R2C2}}, row end.
    QTest::newRow("python-docx") << "docx-python-docx.docx"
        << "Report {{Title}}\rClient: {{Client}} {{Marked}}\r{{R1C1}}\r\a\r\a\r\a\r\a{{R2C2}}\r\a\r\a"
           "After the table {{After}}\r";
}

void TDocxProducersTest::readsStoryText()
{
    QFETCH(QString, fixture);
    QFETCH(QString, text);
    QCOMPARE(openFixture(fixture)->Text(), text);
}

void TDocxProducersTest::readsTagFormat_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("size");
    QTest::addColumn<QList<int>>("flags"); // bold, italic, underline, highlight, name mixed
    QTest::addColumn<quint32>("color");
    // Colour rows expect wdColorAutomatic where the tag carries no explicit colour, and a flag
    // expects wdUndefined where the tag's runs disagree, as with the bold middle of {{Client}}.
    const quint32 automatic = WordConst::wdColorAutomatic;
    const int mixed = WordConst::wdUndefined;
    QTest::newRow("pandoc heading: theme major font, style colour")
        << "docx-pandoc.docx" << "{{Customer}}" << "Calibri" << 16.0 << QList<int>{1, 0, 0, 0, 0}
        << quint32(0xBD814F);
    QTest::newRow("pandoc strong") << "docx-pandoc.docx" << "{{Total}}" << "Cambria" << 12.0
                                   << QList<int>{1, 0, 0, 0, 0} << automatic;
    QTest::newRow("pandoc emphasis in a table-less paragraph")
        << "docx-pandoc.docx" << "{{Date}}" << "Cambria" << 12.0 << QList<int>{0, 1, 0, 0, 0} << automatic;
    QTest::newRow("LibreOffice tag with another font inside")
        << "docx-libreoffice.docx" << "{{Customer}}" << "Liberation Serif" << 12.0
        << QList<int>{0, 0, 0, 0, 1} << automatic;
    QTest::newRow("LibreOffice 10.5 pt paragraph") << "docx-libreoffice.docx" << "{{Small}}"
        << "Liberation Serif" << 10.5 << QList<int>{0, 0, 0, 0, 0} << automatic;
    QTest::newRow("LibreOffice coloured tag, background as shading")
        << "docx-libreoffice.docx" << "{{Red}}" << "Liberation Serif" << 10.5
        << QList<int>{0, 0, 0, 0, 0} << quint32(0x0000FF);
    QTest::newRow("LibreOffice table cell") << "docx-libreoffice.docx" << "{{B1}}" << "Liberation Serif"
        << 12.0 << QList<int>{0, 0, 0, 0, 0} << automatic;
    QTest::newRow("python-docx heading") << "docx-python-docx.docx" << "{{Title}}" << "Calibri" << 14.0
        << QList<int>{1, 0, 0, 0, 0} << quint32(0x915F36);
    QTest::newRow("python-docx tag split with a bold middle")
        << "docx-python-docx.docx" << "{{Client}}" << "Cambria" << 11.0
        << QList<int>{mixed, 0, 0, 0, 0} << automatic;
    QTest::newRow("python-docx direct formatting") << "docx-python-docx.docx" << "{{Marked}}"
        << "Cambria" << 10.5 << QList<int>{0, 1, 0, 7, 0} << quint32(0x563412);
}

void TDocxProducersTest::readsTagFormat()
{
    QFETCH(QString, fixture);
    QFETCH(QString, tag);
    QFETCH(QString, name);
    QFETCH(double, size);
    QFETCH(QList<int>, flags);
    QFETCH(quint32, color);
    auto doc = openFixture(fixture);
    const int start = int(doc->Text().indexOf(tag));
    QVERIFY(start >= 0);
    // tag.size() makes the range exactly the tag, e.g. 12 characters for {{Customer}}.
    const TCharFormat f = doc->Format(start, start + int(tag.size()));
    QCOMPARE(f.Name, name);
    QCOMPARE(f.Size, size);
    // Packs the flags in the column's order, turning NameMixed into 0 or 1 so one list comparison
    // checks all five.
    QCOMPARE((QList<int>{f.Bold, f.Italic, f.Underline, f.HighlightColorIndex, f.NameMixed ? 1 : 0}),
             flags);
    QCOMPARE(f.Color, color);
}

void TDocxProducersTest::filledDocumentOpensInLibreOffice_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("pandoc") << "docx-pandoc.docx";
    QTest::newRow("LibreOffice") << "docx-libreoffice.docx";
    QTest::newRow("python-docx") << "docx-python-docx.docx";
}

void TDocxProducersTest::filledDocumentOpensInLibreOffice()
{
    QFETCH(QString, fixture);
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");

    QTemporaryDir dir;
    auto doc = openFixture(fixture);
    QStringList values;
    // All offsets come from the text before any edit and go to Apply in a single batch.
    doc->Apply(fillAllTags(doc->Text(), &values));
    const QString filled = dir.filePath(QStringLiteral("filled.docx"));
    doc->SaveAs(filled, TSaveFormat::Docx);

    QProcess process;
    // -env:UserInstallation points LibreOffice at a new profile inside the temporary directory, so
    // the run does not use the user's own profile.
    process.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                            dir.path(), filled});
    QVERIFY(process.waitForStarted());
    // 180000 ms is three minutes; on timeout the process is killed and waited for before the test
    // fails.
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        QFAIL("LibreOffice did not finish within three minutes");
    }
    // The conversion writes filled.txt, named after the input, into --outdir; if it is missing,
    // LibreOffice's standard error becomes the failure message.
    QFile text(dir.filePath(QStringLiteral("filled.txt")));
    QVERIFY2(text.open(QIODevice::ReadOnly), qPrintable(QString::fromUtf8(process.readAllStandardError())));
    const QString converted = QString::fromUtf8(text.readAll());
    // A leftover "{{" means some tag text survived the fill and the save.
    QVERIFY2(!converted.contains(QStringLiteral("{{")), qPrintable(converted));
    for (const QString &value : values)
        QVERIFY2(converted.contains(value), qPrintable(value + QStringLiteral(" missing from:\n") + converted));
}

QF_TEST(TDocxProducersTest)
#include "tdocxproducerstest.moc"
