// Inputs on which the RTF fuzzer found undefined behaviour, kept as fixtures:
// each must read, edit, write and read again with sound results. The
// sanitizer build (./test.sh --sanitize) turns a relapse into a failure.
#include "rtftestutil.h"

#include "core/docengine/tflowdocument.h"
#include "core/docengine/rtf/rtfwriter.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace RtfTest;

class RtfHostileTest : public QObject {
    Q_OBJECT
private slots:
    void fontsAddedPastTheLargestNumber();
    void measuresBeyondAnInt();
    void binaryDataInTheHeader();
    void paragraphsBeyondTheCeiling();
    void filesBeyondTheSizeCeiling();
};

// \deff2147483647: the next font number after the default is beyond int.
// Two fonts added in one edit get distinct numbers and read back by name.
void RtfHostileTest::fontsAddedPastTheLargestNumber()
{
    const auto doc = parse(fixture(QStringLiteral("rtf-ub-deff-near-2-31.rtf")));
    const QString text = doc->Text();
    const int name = int(text.indexOf(QStringLiteral("{{Name}}")));
    const int city = int(text.indexOf(QStringLiteral("{{City}}")));
    QVERIFY(name >= 0 && city > name);
    TFormatChange first;
    first.Name = QStringLiteral("First Font");
    TFormatChange second;
    second.Name = QStringLiteral("Second Font");
    doc->Apply({TEdit{name, name + 8, first, QStringLiteral("Ann")}, TEdit{city, city + 8, second, QStringLiteral("Rome")}});
    QCOMPARE(formatOf(*doc, QStringLiteral("Ann")).Name, QStringLiteral("First Font"));
    QCOMPARE(formatOf(*doc, QStringLiteral("Rome")).Name, QStringLiteral("Second Font"));
    const auto again = parse(WriteRtf(doc->ExportFlow()));
    QCOMPARE(formatOf(*again, QStringLiteral("Rome")).Name, QStringLiteral("Second Font"));
}

// \cellx with 130 digits: cell edges and their sums beyond int are written as
// the largest measure, never as a wrapped negative one.
void RtfHostileTest::measuresBeyondAnInt()
{
    const auto doc = parse(fixture(QStringLiteral("rtf-ub-cellx-130-digits.rtf")));
    QVERIFY(visible(doc->Text()).contains(QStringLiteral("{{Name}}<cell>B<cell>C<cell>")));
    const QByteArray rtf = WriteRtf(doc->ExportFlow());
    const QRegularExpression cellx(QStringLiteral("\\\\cellx(-?\\d+)"));
    qint64 previous = 0;
    int count = 0;
    for (auto it = cellx.globalMatch(QString::fromLatin1(rtf)); it.hasNext(); ++count) {
        const qint64 edge = it.next().captured(1).toLongLong();
        if (count % 3 == 0) // each row definition (the writer may repeat it) starts at the left
            previous = 0;
        QVERIFY2(edge >= previous && edge < (qint64(1) << 31), qPrintable(QString::number(edge)));
        previous = edge;
    }
    QVERIFY(count >= 3 && count % 3 == 0);
    const auto again = parse(rtf);
    QVERIFY(visible(again->Text()).contains(QStringLiteral("after")));
}

// \bin033 among the header's words: the fonts and colours an edit adds go
// after the 33 bytes of data, not into them (the fuzzer's input, then a tag).
void RtfHostileTest::binaryDataInTheHeader()
{
    TFormatChange look;
    look.Name = QStringLiteral("Added Font");
    look.Color = 0x102030;
    const auto fuzzed = parse(fixture(QStringLiteral("rtf-bin-in-header.rtf")));
    const int length = int(fuzzed->Text().size());
    fuzzed->Apply({TEdit{0, length, look, std::nullopt}});
    QCOMPARE(parse(fuzzed->bytes())->Text(), fuzzed->Text());

    const auto doc = parse("{\\rtf1\\ansi\\bin4 }{}{\\par Dear \\{\\{Name\\}\\},\\par}");
    const int at = int(doc->Text().indexOf(QStringLiteral("{{Name}}")));
    QVERIFY(at >= 0);
    doc->Apply({TEdit{at, at + 8, look, QStringLiteral("Ann")}});
    const auto again = parse(doc->bytes());
    QVERIFY(again->Text().contains(QStringLiteral("Dear Ann,")));
    QCOMPARE(formatOf(*again, QStringLiteral("Ann")).Name, QStringLiteral("Added Font"));
    QCOMPARE(formatOf(*again, QStringLiteral("Ann")).Color, quint32(0x102030));
}

// Four bytes a paragraph: a file of nothing but \par is refused at the
// ceiling instead of growing the index without bound.
void RtfHostileTest::paragraphsBeyondTheCeiling()
{
    const QByteArray rtf = "{\\rtf1\\ansi " + QByteArray("\\par").repeated(TRtfReader::kMaxParagraphs + 1) + "}";
    try {
        parse(rtf);
        QFAIL("a document beyond the paragraph ceiling was read");
    } catch (const EWordError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("holds more than %1 paragraphs").arg(TRtfReader::kMaxParagraphs)),
                 qPrintable(e.message()));
    }
}

// Refused before it is read: a sparse file costs nothing to make.
void RtfHostileTest::filesBeyondTheSizeCeiling()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.rtf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi ");
    QVERIFY(file.resize(TRtfBackend::kMaxFileSize + 1));
    file.close();
    try {
        TRtfBackend::open(path);
        QFAIL("a file beyond the size ceiling was read");
    } catch (const EWordError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("larger than %1 MiB").arg(TRtfBackend::kMaxFileSize >> 20)),
                 qPrintable(e.message()));
    }
}

QF_TEST(RtfHostileTest)

#include "rtfhostiletest.moc"
