/*
 * Tests TDataLayout, which decides from an executable's folder whether the program runs as a
 * system-wide package or from a self-contained folder. It also decides where the shared data
 * (help) and the user's writable data (database and templates catalog) live. prepareUserFolder
 * copies the shipped data into the user folder and returns a list of problems. init gives each
 * test a fresh temporary directory, and every path is built inside it with path(), so the fake
 * usr/, opt/ and home/ trees stay apart from the real system. snapshot records whole trees before
 * and after a call to prove nothing else changed.
 */
#include "qftest.h"

#include "core/platform/datalayout.h"
#include "core/platform/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    // Parent folders are created first so callers can write at any depth. The result is true only
    // if the open succeeds and every byte is written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A marker instead of an empty array keeps a missing file from comparing equal to an empty
    // expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Every entry below a folder with its bytes, to show what changed.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    // Hidden entries are included so leftover dot-files show up. The iterator recurses into
    // subfolders, and keys are relative so two snapshots of the same tree compare equal. Folders
    // get a marker value so an added empty folder still counts as a change.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries.insert(QDir(folder).relativeFilePath(path), QFileInfo(path).isDir() ? "(folder)" : readFile(path));
    }
    return entries;
}

} // namespace

class TDataLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void detection_data();
    void detection();
    void dataHomeFollowsXdg_data();
    void dataHomeFollowsXdg();
    void firstStartCopiesTheShippedData();
    void laterStartsKeepTheUsersOwn();
    void applicationFolderIsLeftAlone();
    void unusableUserFolderIsReported();

private:
    QString path(const QString &relative) const { return FDir->filePath(relative); }
    // A package installed under usr/, with its shipped data.
    void installPackage();
    TDataLayout packageLayout() const
    {
        // The user's data home is passed in rather than read from the environment, so the result
        // never depends on the real XDG_DATA_HOME.
        return TDataLayout::forExecutable(path(QStringLiteral("usr/bin")), path(QStringLiteral("home/.local/share")));
    }

    // Held by pointer so init can replace it before each test. The old temporary directory is
    // removed when it is replaced.
    std::unique_ptr<QTemporaryDir> FDir;
};

void TDataLayoutTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

void TDataLayoutTest::installPackage()
{
    // An executable under usr/bin plus help under usr/share/quillform is the shape that the
    // detection rows treat as a system-wide package.
    QVERIFY(writeFile(path(QStringLiteral("usr/bin/quillform")), "ELF"));
    QVERIFY(writeFile(path(QStringLiteral("usr/share/quillform/help/index.html")), "<html>help</html>"));
    QVERIFY(writeFile(path(QStringLiteral("usr/share/quillform/qlform_db.db")), "shipped database"));
    QVERIFY(writeFile(path(QStringLiteral("usr/share/quillform/templates/Offer.docx")), "offer"));
    QVERIFY(writeFile(path(QStringLiteral("usr/share/quillform/templates/Letters/Letter.rtf")), "letter"));
}

void TDataLayoutTest::detection_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("executableFolder");
    QTest::addColumn<bool>("systemWide");
    QTest::addColumn<QString>("sharedFolder");
    QTest::addColumn<QString>("userFolder");

    const QString help = QStringLiteral("help/index.html");
    // Expected folders end in '/', so the slot can build the expected file paths by plain
    // concatenation.
    QTest::newRow("package under a prefix")
        << QStringList{QStringLiteral("usr/bin/quillform"), QStringLiteral("usr/share/quillform/") + help}
        << "usr/bin" << true << "usr/share/quillform/" << "home/.local/share/quillform/";
    QTest::newRow("application folder")
        << QStringList{QStringLiteral("opt/quillform/quillform"), QStringLiteral("opt/quillform/") + help}
        << "opt/quillform/" << false << "opt/quillform/" << "opt/quillform/";
    // Help beside the executable decides, even in a folder named bin.
    QTest::newRow("application folder named bin")
        << QStringList{QStringLiteral("usr/bin/") + help, QStringLiteral("usr/share/quillform/") + help}
        << "usr/bin" << false << "usr/bin/" << "usr/bin/";
    // No help anywhere and a folder not named bin: everything falls back to the executable's own
    // folder.
    QTest::newRow("build tree") << QStringList{QStringLiteral("build/src/ui/quillform")} << "build/src/ui"
                                << false << "build/src/ui/" << "build/src/ui/";
    // A user's own copies (no help) in ~/.local/share/quillform do not make
    // ~/.local/bin a package.
    QTest::newRow("prefix with only a user's copies")
        << QStringList{QStringLiteral("usr/bin/quillform"), QStringLiteral("usr/share/quillform/qlform_db.db")}
        << "usr/bin" << false << "usr/bin/" << "usr/bin/";
    // Help under share is not enough on its own: the executable folder must also be named bin for
    // a package to be detected.
    QTest::newRow("shared data beside a folder not named bin")
        << QStringList{QStringLiteral("usr/libexec/quillform"), QStringLiteral("usr/share/quillform/") + help}
        << "usr/libexec" << false << "usr/libexec/" << "usr/libexec/";
}

void TDataLayoutTest::detection()
{
    QFETCH(QStringList, files);
    QFETCH(QString, executableFolder);
    QFETCH(QString, sharedFolder);
    QFETCH(QString, userFolder);
    for (const QString &file : files)
        QVERIFY(writeFile(path(file), "x"));
    const TDataLayout layout =
        TDataLayout::forExecutable(path(executableFolder), path(QStringLiteral("home/.local/share")));
    // QTEST reads the systemWide column directly, so that column is never fetched.
    QTEST(layout.SystemWide, "systemWide");
    QCOMPARE(layout.SharedFolder, path(sharedFolder));
    QCOMPARE(layout.UserFolder, path(userFolder));
    QCOMPARE(layout.HelpFile(), path(sharedFolder + QStringLiteral("help/index.html")));
    QCOMPARE(layout.DatabaseFile(), path(userFolder + QStringLiteral("qlform_db.db")));
    QCOMPARE(layout.CatalogFolder(), path(userFolder + QStringLiteral("templates")));
}

void TDataLayoutTest::dataHomeFollowsXdg_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");
    const QString fallback = QDir::homePath() + QStringLiteral("/.local/share");
    QTest::newRow("unset") << QByteArray() << fallback;
    // A trailing slash is dropped from an absolute value, and a relative value falls back to the
    // home-based default.
    QTest::newRow("absolute") << QByteArray("/srv/data/") << QStringLiteral("/srv/data");
    QTest::newRow("relative is ignored") << QByteArray("data") << fallback;
}

void TDataLayoutTest::dataHomeFollowsXdg()
{
    QFETCH(QByteArray, value);
    // Both the value and whether the variable was set are saved, because a set but empty variable
    // differs from an unset one. The variable is restored before QTEST, since a failed comparison
    // returns from the slot and would otherwise leave the change for later tests.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    if (value.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", value);
    const QString dataHome = Paths::dataHome();
    if (wasSet)
        qputenv("XDG_DATA_HOME", saved);
    else
        qunsetenv("XDG_DATA_HOME");
    QTEST(dataHome, "expected");
}

void TDataLayoutTest::firstStartCopiesTheShippedData()
{
    installPackage();
    // A snapshot of the shipped tree is taken before preparing, so the final check proves the copy
    // only read from it.
    const auto shipped = snapshot(path(QStringLiteral("usr")));
    const TDataLayout layout = packageLayout();
    QVERIFY(layout.SystemWide);

    // An empty list means no problems.
    QCOMPARE(layout.prepareUserFolder(), QStringList());
    QCOMPARE(readFile(layout.DatabaseFile()), QByteArray("shipped database"));
    QCOMPARE(readFile(layout.CatalogFolder() + QStringLiteral("/Offer.docx")), QByteArray("offer"));
    QCOMPARE(readFile(layout.CatalogFolder() + QStringLiteral("/Letters/Letter.rtf")), QByteArray("letter"));
    // Only the database and the catalog: no leftover staging folder, no help.
    QCOMPARE(QDir(layout.UserFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("qlform_db.db"), QStringLiteral("templates")}));
    // The copies are the user's to change.
    QVERIFY(QFileInfo(layout.DatabaseFile()).isWritable());
    QCOMPARE(snapshot(path(QStringLiteral("usr"))), shipped);
}

void TDataLayoutTest::laterStartsKeepTheUsersOwn()
{
    installPackage();
    const TDataLayout layout = packageLayout();
    // The first call copies the shipped data.
    QCOMPARE(layout.prepareUserFolder(), QStringList());

    // The user's edits and removals survive; a removed database alone comes back.
    QVERIFY(writeFile(layout.CatalogFolder() + QStringLiteral("/Mine.docx"), "mine"));
    QVERIFY(QFile::remove(layout.CatalogFolder() + QStringLiteral("/Offer.docx")));
    QVERIFY(QFile::remove(layout.DatabaseFile()));
    // The second call brings back only the removed database. The deleted Offer.docx stays gone, so
    // the catalog is not topped up file by file.
    QCOMPARE(layout.prepareUserFolder(), QStringList());
    QCOMPARE(readFile(layout.DatabaseFile()), QByteArray("shipped database"));
    QVERIFY(!QFile::exists(layout.CatalogFolder() + QStringLiteral("/Offer.docx")));

    QVERIFY(writeFile(layout.DatabaseFile(), "profiles of my own"));
    // With everything present, a third call must change nothing anywhere in the user folder, and
    // the edited database must keep the user's contents.
    const auto before = snapshot(layout.UserFolder);
    QCOMPARE(layout.prepareUserFolder(), QStringList());
    QCOMPARE(snapshot(layout.UserFolder), before);
    QCOMPARE(readFile(layout.DatabaseFile()), QByteArray("profiles of my own"));
}

void TDataLayoutTest::applicationFolderIsLeftAlone()
{
    QVERIFY(writeFile(path(QStringLiteral("app/help/index.html")), "help"));
    QVERIFY(writeFile(path(QStringLiteral("app/qlform_db.db")), "db"));
    // Help beside the executable makes this an application-folder layout. prepareUserFolder must
    // then leave the whole temporary tree untouched, and home/ is not even created.
    const TDataLayout layout =
        TDataLayout::forExecutable(path(QStringLiteral("app")), path(QStringLiteral("home/.local/share")));
    const auto before = snapshot(FDir->path());
    QCOMPARE(layout.prepareUserFolder(), QStringList());
    QCOMPARE(snapshot(FDir->path()), before);
}

void TDataLayoutTest::unusableUserFolderIsReported()
{
    installPackage();
    // A file where the user's folder should be: nothing can be copied, the
    // message says where, and the file stays as it was.
    QVERIFY(writeFile(path(QStringLiteral("home/.local/share/quillform")), "not a folder"));
    // Exactly one problem is reported, and it names the user folder with its trailing slash.
    const QStringList problems = packageLayout().prepareUserFolder();
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(path(QStringLiteral("home/.local/share/quillform/"))),
             qPrintable(problems.first()));
    QCOMPARE(readFile(path(QStringLiteral("home/.local/share/quillform"))), QByteArray("not a folder"));

    // A file where the catalog should be is the user's: left alone, not an error.
    QVERIFY(QFile::remove(path(QStringLiteral("home/.local/share/quillform"))));
    QVERIFY(writeFile(path(QStringLiteral("home/.local/share/quillform/templates")), "mine"));
    // A file occupying the catalog's place is not replaced. The database is still copied beside
    // it, as the last check shows.
    QCOMPARE(packageLayout().prepareUserFolder(), QStringList());
    QCOMPARE(readFile(path(QStringLiteral("home/.local/share/quillform/templates"))), QByteArray("mine"));
    QVERIFY(QFile::exists(path(QStringLiteral("home/.local/share/quillform/qlform_db.db"))));
}

QF_TEST(TDataLayoutTest)
#include "datalayouttest.moc"
