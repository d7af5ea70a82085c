/*
 * Tests TAtomicFile and the helpers built on it: a write either completes, or it leaves the target
 * as it was with no other entry left behind. TFailingWriteCalls, given a byte budget and flags for
 * sync, close and rename, is made active for a scope by TFileWriteCallsOverride. Each test then
 * checks the EWriteError message, the folder listing from everything() and the old contents. The
 * last test drives each of the program's file writers through the same failing calls.
 */
#include "qftest.h"
#include "testfiles.h"

#include "failingwritecalls.h"

#include "core/batch/tagexport.h"
#include "core/catalog/tdiskfileoperations.h"
#include "core/platform/isettingsfile.h"
#include "core/platform/tatomicfile.h"
#include "core/tags/documentbuild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using QfTest::readAll;
using QfTest::writeFile;
using QfTest::everything;

namespace {

// One value per writer under test. Q_DECLARE_METATYPE below lets it be a QTest data column.
enum class TWriter { Docx, Rtf, DocxAsRtf, RtfCopy, TagExport, Settings, CatalogCopy };

} // namespace

Q_DECLARE_METATYPE(TWriter)

class TAtomicFileTest : public QObject {
    Q_OBJECT
private slots:
    void failureKeepsWhatWasThere_data();
    void failureKeepsWhatWasThere();
    void keepsPermissionsAndLinks();
    void noReplace();
    void movesToAFreeName_data();
    void movesToAFreeName();
    void freeNameFailures();
    void everyWriterFailsCleanly_data();
    void everyWriterFailsCleanly();

private:
    QTemporaryDir FDir;
};

void TAtomicFileTest::failureKeepsWhatWasThere_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<int>("failing"); // 1 sync, 2 close, 3 rename
    QTest::addColumn<QString>("reason");
    const QString full = QStringLiteral("No space left on device");
    // A budget of 0 fails the first write. A budget of 5000 falls inside the 8192 bytes written in
    // two 4096-byte chunks, so the disk fills midway. The -1 rows expect no full-disk reason, only
    // the reason of the failing step.
    QTest::newRow("full at once, replacing") << true << qint64(0) << 0 << full;
    QTest::newRow("full midway, replacing") << true << qint64(5000) << 0 << full;
    QTest::newRow("full midway, new file") << false << qint64(5000) << 0 << full;
    QTest::newRow("sync fails") << true << qint64(-1) << 1 << QStringLiteral("Input/output error");
    QTest::newRow("close fails") << true << qint64(-1) << 2 << QStringLiteral("Disk quota exceeded");
    QTest::newRow("rename fails, new file") << false << qint64(-1) << 3 << QStringLiteral("Input/output error");
}

void TAtomicFileTest::failureKeepsWhatWasThere()
{
    QFETCH(bool, existing);
    QFETCH(qint64, budget);
    QFETCH(int, failing);
    QFETCH(QString, reason);
    // Each row gets its own folder, named after its data tag, so one row's leftovers cannot hide
    // or cause another's.
    const QString folder = FDir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/file.bin");
    if (existing)
        writeFile(path, "old");

    TFailingWriteCalls calls(budget);
    calls.FailSync = failing == 1;
    calls.FailClose = failing == 2;
    calls.FailRename = failing == 3;
    const TFileWriteCallsOverride failingCalls(calls);
    try {
        TAtomicFile file(path);
        file.write(QByteArray(4096, 'x'));
        file.write(QByteArray(4096, 'y'));
        file.commit();
        // Reached only if both writes and the commit returned normally. Any failure must surface
        // as an exception.
        QFAIL("the failure went unnoticed");
    } catch (const EWriteError &e) {
        QCOMPARE(e.message(), path + QStringLiteral(": cannot be written (") + reason + QLatin1Char(')'));
    }
    // After a failure the folder holds the original file or nothing, with no temporary file left,
    // in the new-file rows too.
    QCOMPARE(everything(folder), existing ? QStringList{QStringLiteral("file.bin")} : QStringList());
    if (existing)
        QCOMPARE(readAll(path), QByteArray("old"));
}

void TAtomicFileTest::keepsPermissionsAndLinks()
{
    const QString folder = FDir.filePath(QStringLiteral("links"));
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/settings.json");
    writeFile(target, "old");
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    const QString link = folder + QStringLiteral("/link.json");
    // A relative link target. After the atomic write the link must still be a link, the target
    // must hold the new content, and the owner-only permissions set above must not be widened to
    // group or others.
    QVERIFY(QFile::link(QStringLiteral("settings.json"), link));

    WriteFileAtomically(link, "new");
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(target), QByteArray("new"));
    QVERIFY(!(QFile::permissions(target) & (QFile::ReadGroup | QFile::ReadOther)));
    QCOMPARE(everything(folder), (QStringList{"link.json", "settings.json"}));
}

void TAtomicFileTest::noReplace()
{
    const QString path = FDir.filePath(QStringLiteral("taken.txt"));
    writeFile(path, "first");
    TAtomicFile file(path);
    file.write("second");
    // commitNoReplace returns false when the target exists. The old content stays, and no other
    // entry with "taken" in its name is left. The filter matters because FDir is shared by every
    // test in this class.
    QVERIFY(!file.commitNoReplace());
    QCOMPARE(readAll(path), QByteArray("first"));
    QCOMPARE(everything(FDir.path()).filter(QStringLiteral("taken")), QStringList{QStringLiteral("taken.txt")});
}

void TAtomicFileTest::movesToAFreeName_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList() << "A.txt";
    QTest::newRow("taken") << QStringList{"A.txt"} << "A (2).txt";
    // Numbering starts at 2 and takes the lowest free number, so A (3) is chosen even though A (4)
    // exists.
    QTest::newRow("first gap") << QStringList{"A.txt", "A (2).txt", "A (4).txt"} << "A (3).txt";
    // A name counts as taken whatever entry holds it, a folder or even a link whose target does
    // not exist.
    QTest::newRow("a folder of that name") << QStringList{"A.txt/"} << "A (2).txt";
    QTest::newRow("a dangling link of that name") << QStringList{"A.txt->gone"} << "A (2).txt";
}

void TAtomicFileTest::movesToAFreeName()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    const QString folder = FDir.filePath(QStringLiteral("free-") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    QfTest::makeEntries(folder, taken);
    const QString from = FDir.filePath(QStringLiteral("finished.tmp"));
    writeFile(from, "new");
    const QString path = MoveToFreeName(from, folder, QStringLiteral("A"), QStringLiteral("txt"));
    QCOMPARE(path, QDir(folder).filePath(expected));
    QCOMPARE(readAll(path), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(from));
    // Exactly one entry is added. Existing files are expected to still hold their own name as
    // contents, so none was overwritten.
    QCOMPARE(everything(folder).size(), taken.size() + 1);
    for (const QString &name : taken)
        if (QFileInfo(QDir(folder).filePath(name)).isFile())
            QCOMPARE(readAll(QDir(folder).filePath(name)), name.toUtf8());
}

// A failing move names the file it tried and keeps the document where it was.
void TAtomicFileTest::freeNameFailures()
{
    const QString folder = FDir.filePath(QStringLiteral("free-failures"));
    QVERIFY(QDir().mkpath(folder));
    const QString from = FDir.filePath(QStringLiteral("kept.tmp"));
    writeFile(from, "new");
    TFailingWriteCalls calls;
    // Only the rename fails. The message must name the first candidate it tried.
    calls.FailRename = true;
    {
        const TFileWriteCallsOverride failing(calls);
        try {
            MoveToFreeName(from, folder, QStringLiteral("A"), QStringLiteral("txt"));
            QFAIL("the failure went unnoticed");
        } catch (const EWriteError &e) {
            QCOMPARE(e.message(), folder + QStringLiteral("/A.txt: cannot be written (Input/output error)"));
        }
    }
    try {
        MoveToFreeName(from, folder, QStringLiteral("A"), QStringLiteral("txt"), nullptr,
                       [](const QString &, const QString &, QString *) { return TMoveResult::Exists; });
        QFAIL("a name was taken");
    } catch (const EWriteError &e) {
        QCOMPARE(e.message(), folder + QStringLiteral(": every name from \"A.txt\" to \"A.txt (9999)\" is taken"));
    }
    // After both failures the source file is still in place and the target folder is empty.
    QCOMPARE(readAll(from), QByteArray("new"));
    QCOMPARE(everything(folder), QStringList());
}

// Every file the program writes goes through the same helper: each, on a
// disk that fills, reports the file, keeps the old one and leaves nothing.
void TAtomicFileTest::everyWriterFailsCleanly_data()
{
    QTest::addColumn<TWriter>("writer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("budget");
    // Budgets are set per writer so each one runs out of space while writing. A budget of 0 fails
    // the .docx-built-as-.rtf row at its first write.
    QTest::newRow("built .docx") << TWriter::Docx << "out.docx" << qint64(300);
    QTest::newRow("built .rtf") << TWriter::Rtf << "out.rtf" << qint64(20);
    QTest::newRow(".docx built as .rtf") << TWriter::DocxAsRtf << "out.rtf" << qint64(0);
    QTest::newRow("RTF copy") << TWriter::RtfCopy << "copy.rtf" << qint64(100);
    QTest::newRow("tag export") << TWriter::TagExport << "tags.json" << qint64(1);
    QTest::newRow("settings") << TWriter::Settings << "settings.json" << qint64(2);
    QTest::newRow("catalog copy") << TWriter::CatalogCopy << "copy.docx" << qint64(1000);
}

void TAtomicFileTest::everyWriterFailsCleanly()
{
    QFETCH(TWriter, writer);
    QFETCH(QString, name);
    QFETCH(qint64, budget);
    const QString folder = FDir.filePath(QStringLiteral("writer-") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(name);
    writeFile(path, "old");
    const QString docx = QfTest::fixturePath(QStringLiteral("cli-pandoc.docx"));
    const QString rtf = QfTest::fixturePath(QStringLiteral("rtf-pandoc.rtf"));

    TFailingWriteCalls calls(budget);
    const TFileWriteCallsOverride failing(calls);
    QString message;
    try {
        switch (writer) {
        case TWriter::Docx:
        case TWriter::Rtf:
        case TWriter::DocxAsRtf: {
            TBuildOptions options;
            // The Rtf row uses the RTF template, while DocxAsRtf builds from the .docx template
            // into an .rtf output path.
            options.TemplateFileName = writer == TWriter::Rtf ? rtf : docx;
            options.OutputPath = path;
            BuildDocument(options, {});
            break;
        }
        case TWriter::RtfCopy: {
            TWordReport word;
            word.OpenDocument(docx, false);
            word.SaveAsRTF(path);
            break;
        }
        case TWriter::TagExport:
            WriteExportFile(path, QByteArray(100, 'x'));
            break;
        case TWriter::Settings:
            TDiskSettingsFile().write(path, QByteArray(100, 'x'));
            break;
        case TWriter::CatalogCopy:
            // copyFile reports failure only as a bool, so it is turned into an exception for the
            // catch. That message is the test's own, which is why the check below skips this row.
            if (!TDiskFileOperations().copyFile(docx, path))
                throw Exception(QStringLiteral("copy failed"));
            break;
        }
        QFAIL("the failure went unnoticed");
    } catch (const Exception &e) {
        message = e.message();
    }
    if (writer != TWriter::CatalogCopy)
        QVERIFY2(message.startsWith(path + QStringLiteral(": ")) && message.contains(QStringLiteral("No space left")),
                 qPrintable(message));
    // Failures greater than zero proves the failing calls were actually reached, so the old
    // contents below are not just the result of a writer that never wrote.
    QVERIFY(calls.Failures > 0);
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(everything(folder), QStringList{name});
}

QF_TEST(TAtomicFileTest)

#include "tatomicfiletest.moc"
