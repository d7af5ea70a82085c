/*
 * Checks the catalog helpers that decide which file names are templates, list the templates and
 * sub-folders of a folder, tell whether a folder holds any, and tell whether a path counts as a
 * folder. QfTest::makeEntries builds each scene inside a QTemporaryDir from short specs; in them a
 * trailing "/" makes a folder, "name->target" a symbolic link and a trailing "|" a FIFO, and a
 * bare name a plain file. The listings are flattened by names and compared with the expected
 * entries.
 */
#include "qftest.h"
#include "testfiles.h"

#include "core/catalog/catalogfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Folders get a trailing "/" so one list shows both the name and the kind, in the same form as the
// specs given to makeEntries.
QStringList names(const QList<TTemplTreeData> &entries)
{
    QStringList result;
    for (const TTemplTreeData &entry : entries)
        result << entry.Name + (entry.IsTemplate ? QString() : QStringLiteral("/"));
    return result;
}

} // namespace

class CatalogFilesTest : public QObject {
    Q_OBJECT
private slots:
    void templateFileNames_data();
    void templateFileNames();
    void listsFoldersAndTemplatesByName();
    void listingOfWhatIsNoFolder_data();
    void listingOfWhatIsNoFolder();
    void hasTemplateEntries_data();
    void hasTemplateEntries();
    void isDirectoryPath_data();
    void isDirectoryPath();
};

void CatalogFilesTest::templateFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isTemplate");
    // Only doc, docx and rtf count, in any letter case, and only as the last suffix.
    QTest::newRow("doc") << "a.doc" << true;
    QTest::newRow("capital DOCX") << "Offer.DOCX" << true;
    QTest::newRow("mixed-case rtf") << "x.RtF" << true;
    // A name that is nothing but the extension still counts as a template.
    QTest::newRow("extension only") << ".doc" << true;
    QTest::newRow("docm") << "a.docm" << false;
    QTest::newRow("second extension") << "a.doc.txt" << false;
    QTest::newRow("backup") << "a.rtf~" << false;
    QTest::newRow("no dot") << "doc" << false;
}

void CatalogFilesTest::templateFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, isTemplate);
    QCOMPARE(IsTemplateFileName(name), isTemplate);
}

void CatalogFilesTest::listsFoldersAndTemplatesByName()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("cat"));
    // "outside" lies beside the catalog, so the link "away" leads out of it.
    QfTest::makeEntries(dir.path(), {QStringLiteral("outside/"), QStringLiteral("outside/x.doc"), QStringLiteral("cat/")});
    QfTest::makeEntries(root, {
        QStringLiteral("zeta.rtf"), QStringLiteral("Beta.DOCX"), QStringLiteral("alpha.doc"),
        QStringLiteral("notes.txt"), QStringLiteral("report.docx.bak"), QStringLiteral(".hidden.rtf"),
        QStringLiteral("Letters/"), QStringLiteral("archive.doc/"), QStringLiteral("beta/"),
        QStringLiteral("linked.docx->") + root + QStringLiteral("/alpha.doc"),
        QStringLiteral("loop->") + root, QStringLiteral("away->") + dir.filePath(QStringLiteral("outside")),
        QStringLiteral("dangling.rtf->") + root + QStringLiteral("/gone.rtf"),
        QStringLiteral("pipe.rtf|"),
    });

    // Links to folders (the loop among them), dangling links and a FIFO named
    // like a template are left out; a directory named .doc is a folder.
    const QStringList expected{
        QStringLiteral(".hidden.rtf"), QStringLiteral("alpha.doc"), QStringLiteral("archive.doc/"),
        QStringLiteral("beta/"), QStringLiteral("Beta.DOCX"), QStringLiteral("Letters/"),
        QStringLiteral("linked.docx"), QStringLiteral("zeta.rtf"),
    };
    // The folder is given with and without a trailing separator, and each entry's Path must be the
    // folder, one "/" and the name both times, so no separator is doubled.
    for (const QString &folder : {root, root + QLatin1Char('/')}) {
        const TFolderListing listing = ListTemplateEntries(folder);
        QVERIFY(listing.Opened);
        // Folders and templates are mixed in one order by name regardless of case, so "beta/" and
        // "Beta.DOCX" sit together and ".hidden.rtf" comes first.
        QCOMPARE(names(listing.Entries), expected);
        for (const TTemplTreeData &entry : listing.Entries)
            QCOMPARE(entry.Path, root + QLatin1Char('/') + entry.Name);
    }
}

void CatalogFilesTest::listingOfWhatIsNoFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a file") << "file.docx";
    QTest::newRow("dangling link") << "dangling";
}

void CatalogFilesTest::listingOfWhatIsNoFolder()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QfTest::makeEntries(dir.path(), {QStringLiteral("file.docx"), QStringLiteral("dangling->") + dir.filePath(QStringLiteral("nowhere"))});
    const TFolderListing listing = ListTemplateEntries(dir.filePath(name));
    // Opened is false for a missing path, a plain file or a dangling link, and then no entries are
    // given.
    QVERIFY(!listing.Opened);
    QVERIFY(listing.Entries.isEmpty());
    // HasTemplateEntries agrees and gives false for each such path.
    QVERIFY(!HasTemplateEntries(dir.filePath(name)));
}

void CatalogFilesTest::hasTemplateEntries_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("has");
    QTest::newRow("empty") << QStringList() << false;
    QTest::newRow("other types only") << QStringList{"a.txt", "b.pdf", "c.docm"} << false;
    // An empty sub-folder counts, so a folder holding only folders has entries.
    QTest::newRow("only an empty sub-folder") << QStringList{"sub/"} << true;
    QTest::newRow("one capital DOCX") << QStringList{"OFFER.DOCX"} << true;
    QTest::newRow("hidden template") << QStringList{".x.rtf"} << true;
    QTest::newRow("folder named .doc") << QStringList{"old.doc/"} << true;
    // A link to a folder does not count, unlike a real folder.
    QTest::newRow("link to a folder only") << QStringList{"up->.."} << false;
    QTest::newRow("FIFO named .doc only") << QStringList{"p.doc|"} << false;
    // The first spec puts a real template beside "f", so the link made inside "f" does not dangle.
    QTest::newRow("link to a template") << QStringList{"../t.doc", "l.doc->../t.doc"} << true;
}

void CatalogFilesTest::hasTemplateEntries()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, has);
    QTemporaryDir dir;
    // The folder checked is the sub-folder "f", so specs such as "up->.." and "../t.doc" can reach
    // outside it.
    QfTest::makeEntries(dir.path(), {QStringLiteral("f/")});
    QfTest::makeEntries(dir.filePath(QStringLiteral("f")), entries);
    QCOMPARE(HasTemplateEntries(dir.filePath(QStringLiteral("f"))), has);
    // A trailing separator must not change the answer.
    QCOMPARE(HasTemplateEntries(dir.filePath(QStringLiteral("f/"))), has);
}

void CatalogFilesTest::isDirectoryPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isDirectory");
    QTest::newRow("folder") << "sub" << true;
    QTest::newRow("file") << "a.docx" << false;
    // A path that does not exist, and a dangling link, are taken as folders; only an existing
    // entry that is no folder gives false.
    QTest::newRow("missing counts as folder") << "missing" << true;
    QTest::newRow("link to folder") << "link" << true;
    QTest::newRow("dangling link counts as folder") << "dangling" << true;
}

void CatalogFilesTest::isDirectoryPath()
{
    QFETCH(QString, name);
    QFETCH(bool, isDirectory);
    QTemporaryDir dir;
    QfTest::makeEntries(dir.path(), {QStringLiteral("sub/"), QStringLiteral("a.docx"),
                             QStringLiteral("link->") + dir.filePath(QStringLiteral("sub")),
                             QStringLiteral("dangling->") + dir.filePath(QStringLiteral("nowhere"))});
    QCOMPARE(IsDirectoryPath(dir.filePath(name)), isDirectory);
}

QF_TEST(CatalogFilesTest)
#include "catalogfilestest.moc"
