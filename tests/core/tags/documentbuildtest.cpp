#include "qftest.h"
#include "testfiles.h"

#include "core/platform/ifilewritecalls.h"
#include "core/tags/documentbuild.h"
#include "core/tags/tagvalues.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The real write calls, except at the rename that gives a document its own
// (visible) name: it waits there until Gate renames have come, so that builds
// running at once all choose a name before any takes one; with Intrude, the
// first finds a file that another program put at that name a moment before.
struct TRacingWriteCalls final : IFileWriteCalls {
    int Gate = 1;
    bool Intrude = false;
    QString IntruderPath;

    qint64 write(int fd, const char *data, qint64 size) override { return RealFileWriteCalls().write(fd, data, size); }
    int sync(int fd) override { return RealFileWriteCalls().sync(fd); }
    int close(int fd) override { return RealFileWriteCalls().close(fd); }
    int rename(const char *from, const char *to, bool replace) override
    {
        const QString target = QFile::decodeName(to);
        if (!QFileInfo(target).fileName().startsWith(QLatin1Char('.'))) {
            std::unique_lock lock(FMutex);
            if (Intrude && IntruderPath.isEmpty()) {
                IntruderPath = target;
                QfTest::writeFile(target, "another program's file");
            }
            ++FArrived;
            FChanged.notify_all();
            // Bounded, so that a build that failed before its rename cannot hang the test.
            FChanged.wait_for(lock, std::chrono::seconds(20), [this] { return FArrived >= Gate; });
        }
        return RealFileWriteCalls().rename(from, to, replace);
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    int FArrived = 0;
};

} // namespace

class DocumentBuildTest : public QObject {
    Q_OBJECT
private slots:
    void progress_data();
    void progress();
    void tagValues();
    void outputFormats();
    void newDocumentNeverReplacesAFile_data();
    void newDocumentNeverReplacesAFile();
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

void DocumentBuildTest::newDocumentNeverReplacesAFile_data()
{
    QTest::addColumn<int>("builds");
    QTest::addColumn<bool>("intrude");
    QTest::newRow("another program takes the name") << 1 << true;
    QTest::newRow("two builds at once") << 2 << false;
}

// A name found free can be taken by someone else before the document gets
// it: the document then takes the next free name, and the file that got
// there first is kept.
void DocumentBuildTest::newDocumentNeverReplacesAFile()
{
    QFETCH(int, builds);
    QFETCH(bool, intrude);
    QTemporaryDir dir;
    TRacingWriteCalls calls;
    calls.Gate = builds;
    calls.Intrude = intrude;
    std::vector<QString> written(builds);
    std::vector<QString> errors(builds);
    {
        const TFileWriteCallsOverride racing(calls);
        std::vector<std::thread> threads;
        for (int i = 0; i < builds; ++i)
            threads.emplace_back([&, i] {
                TBuildOptions options;
                options.TemplateFileName = QfTest::fixturePath(QStringLiteral("cli-pandoc.docx"));
                options.HandOver.OutputFolder = dir.path();
                try {
                    written[i] = BuildDocument(options, {}).OutputPath;
                } catch (const std::exception &e) {
                    errors[i] = QString::fromUtf8(e.what());
                }
            });
        for (std::thread &thread : threads)
            thread.join();
    }
    for (const QString &error : errors)
        QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList expected(written.cbegin(), written.cend());
    if (intrude) {
        QCOMPARE(QfTest::readAll(calls.IntruderPath), QByteArray("another program's file"));
        QCOMPARE(written[0], QString(calls.IntruderPath).replace(QStringLiteral(".docx"), QStringLiteral(" (2).docx")));
        expected << calls.IntruderPath;
    }
    for (QString &path : expected)
        path = QFileInfo(path).fileName();
    expected.sort();
    expected.removeDuplicates();
    QCOMPARE(expected.size(), builds + (intrude ? 1 : 0));
    QCOMPARE(QfTest::everything(dir.path()), expected); // nothing else, no temporary left
    for (const QString &path : written)
        QVERIFY2(OpenDocumentBackend(path)->Text().contains(QStringLiteral("{{")), qPrintable(path));
}

QF_TEST(DocumentBuildTest)
#include "documentbuildtest.moc"
