/*
 * Checks the flow export of a DOCX and an RTF round trip. ExportFlow turns a pandoc fixture into
 * paragraphs whose runs carry text and character format, and a table hangs off a paragraph through
 * its Table member. Saving a LibreOffice fixture as RTF and reopening it must keep the story text
 * and the format of its tags.
 */
#include "qftest.h"

#include "core/docengine/idocumentbackend.h"
#include "core/docengine/savedocument.h"
#include "core/docengine/tflowdocument.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// Joins a paragraph's runs in order, so a tag split across several runs still reads whole; a
// paragraph with no runs gives an empty string.
QString textOf(const TFlowParagraph &p)
{
    QString text;
    for (const TFlowRun &run : p.Runs)
        text += run.Text;
    return text;
}
} // namespace

class TDocxFlowTest : public QObject {
    Q_OBJECT
private slots:
    void paragraphsRunsAndTables();
    void rtfCopyOfADocx();
};

void TDocxFlowTest::paragraphsRunsAndTables()
{
    // pandoc: "Dear **{{Name}}**," ... and a 2x2 table.
    const auto doc = OpenDocumentBackend(QfTest::fixturePath(QStringLiteral("cli-pandoc.docx")));
    const TFlowDocument flow = doc->ExportFlow();
    QVERIFY(flow.Blocks.size() >= 3);
    const TFlowParagraph &dear = flow.Blocks[0];
    QCOMPARE(textOf(dear), QStringLiteral("Dear {{Name}},"));
    // "Dear ", "{{Name}}" and "," come out as three runs because only the middle one is bold.
    QCOMPARE(dear.Runs.size(), size_t(3));
    QCOMPARE(dear.Runs[1].Text, QStringLiteral("{{Name}}"));
    QCOMPARE(dear.Runs[1].Format.Bold, 1);
    QCOMPARE(dear.Runs[0].Format.Bold, 0);

    const TFlowParagraph *holder = nullptr;
    // Keeps the last paragraph that holds a table, not the first.
    for (const TFlowParagraph &p : flow.Blocks)
        if (p.Table)
            holder = &p;
    QVERIFY(holder);
    const TFlowTable &table = *holder->Table;
    QCOMPARE(table.Rows.size(), size_t(2));
    QCOMPARE(table.Rows[0].Cells.size(), size_t(2));
    QCOMPARE(table.Rows[1].Cells.size(), size_t(2));
    QCOMPARE(textOf(table.Rows[0].Cells[0].Blocks.front()), QStringLiteral("A"));
    QCOMPARE(textOf(table.Rows[1].Cells[1].Blocks.front()), QStringLiteral("{{Total}}"));
}

void TDocxFlowTest::rtfCopyOfADocx()
{
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("copy.rtf"));
    const auto doc = OpenDocumentBackend(QfTest::fixturePath(QStringLiteral("cli-libreoffice.docx")));
    SaveDocumentAs(*doc, rtf, TSaveFormat::Rtf);
    const auto copy = OpenDocumentBackend(rtf);
    QCOMPARE(copy->NativeExtension(), QStringLiteral("rtf"));
    QCOMPARE(copy->Text(), doc->Text());
    // The red {{Customer}} stays red, the 10.5 pt tag stays 10.5 pt.
    const int customer = int(copy->Text().indexOf(QStringLiteral("{{Customer}}")));
    // 12 is the length of "{{Customer}}", so the range covers exactly the tag and nothing after
    // it.
    QCOMPARE(copy->Format(customer, customer + 12).Color, quint32(0x0000C0));
    const int small = int(copy->Text().indexOf(QStringLiteral("{{Small}}")));
    // 9 is the length of "{{Small}}".
    QCOMPARE(copy->Format(small, small + 9).Size, 10.5);
}

QF_TEST(TDocxFlowTest)
#include "tdocxflowtest.moc"
