/*
 * Tests TQFOptions, the program options read and written through a TRegistry over an in-memory
 * settings file. A TScriptedPrompter collects the messages meant for the user. init gives each
 * test fresh state, and open builds a second TQFOptions over the same file, so a test can check
 * what a restart would see. The cases cover first-run defaults, how stored values read back, the
 * rules for adding, editing and deleting catalogs, how failed writes and wrong value types reach
 * the caller, and helpers for paths and the output folder.
 */
#include "qftest.h"

#include "memorysettingsfile.h"
#include "core/platform/tregistry.h"
#include "scriptedprompter.h"
#include "core/settings/tqfoptions.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
const QString SettingsPath = QStringLiteral("/cfg/settings.json");
const QString ExeFolder = QStringLiteral("/opt/quillform/");
} // namespace

class TQFOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void firstRun();
    void storedValues_data();
    void storedValues();
    void emptyCatalogsGetDefaultAgain();
    void addCatalog_data();
    void addCatalog();
    void editCatalog_data();
    void editCatalog();
    void editKeepsDefaultCatalogFirst();
    void wrongTypeReachesCaller();
    void defaultCatalogComparison();

private:
    // Builds a new registry and options object over FFile, so the result reflects only what has
    // been saved to that file.
    std::unique_ptr<TQFOptions> open();
    // Reaches the registry owned by FOptions, so tests can plant or inspect raw values under its
    // keys.
    TRegistry &reg() { return FOptions->Registry(); }

    std::shared_ptr<TMemorySettingsFile> FFile;
    TScriptedPrompter FPrompter;
    std::unique_ptr<TQFOptions> FOptions;
    // Created once for the test object rather than per test, so folders made in one data row still
    // exist in later rows.
    QTemporaryDir FDir;
};

std::unique_ptr<TQFOptions> TQFOptionsTest::open()
{
    return std::make_unique<TQFOptions>(std::make_unique<TRegistry>(SettingsPath, FFile),
                                        FPrompter, ExeFolder);
}

// Qt Test calls init before every test function and every data row, so each starts from an empty
// file with no recorded messages.
void TQFOptionsTest::init()
{
    FFile = std::make_shared<TMemorySettingsFile>();
    FPrompter = TScriptedPrompter();
    FOptions = open();
}

void TQFOptionsTest::firstRun()
{
    // The default brackets are returned but, as checked below, never written to the store. The
    // database path is both returned and stored.
    QCOMPARE(FOptions->LeftBracket(), QStringLiteral("{{"));
    QCOMPARE(FOptions->RightBracket(), QStringLiteral("}}"));
    QVERIFY(reg().KeyExists(TQFOptions::MainKey));
    QVERIFY(!FOptions->GetMergeTags());
    QCOMPARE(FOptions->GetDBPath(), QStringLiteral("/opt/quillform/qlform_db.db"));
    reg().OpenKey(TQFOptions::MainKey, false);
    QCOMPARE(reg().ReadString(QStringLiteral("DBPath")), QStringLiteral("/opt/quillform/qlform_db.db"));
    QVERIFY(!reg().ValueExists(QStringLiteral("LeftBracket")));

    // The first catalog request adds a default catalog named templates under ExeFolder and stores
    // it.
    const TCatalogs catalogs = FOptions->GetCatalogs();
    QCOMPARE(catalogs.size(), 1);
    QCOMPARE(catalogs[0].Name, QStringLiteral("templates"));
    QCOMPARE(catalogs[0].Path, QStringLiteral("/opt/quillform/templates"));
    reg().OpenKey(TQFOptions::CatalogsKey, false);
    QCOMPARE(reg().GetValueNames(), QStringList{QStringLiteral("templates")});
}

void TQFOptionsTest::storedValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("expected");
    // An empty stored bracket stays empty, while an empty database path is replaced by the default
    // under ExeFolder. A stored 2 reads as true.
    QTest::newRow("empty left bracket") << "LeftBracket" << QVariant(QString()) << QVariant(QString());
    QTest::newRow("right bracket") << "RightBracket" << QVariant(QStringLiteral("]]")) << QVariant(QStringLiteral("]]"));
    QTest::newRow("merge 2 is true") << "MergeTags" << QVariant(2) << QVariant(true);
    QTest::newRow("merge 0 is false") << "MergeTags" << QVariant(0) << QVariant(false);
    QTest::newRow("empty db path gets default") << "DBPath" << QVariant(QString())
                                                << QVariant(QStringLiteral("/opt/quillform/qlform_db.db"));
    QTest::newRow("db path kept") << "DBPath" << QVariant(QStringLiteral("/nowhere/x.db"))
                                  << QVariant(QStringLiteral("/nowhere/x.db"));
}

void TQFOptionsTest::storedValues()
{
    QFETCH(QString, name);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, expected);
    reg().OpenKey(TQFOptions::MainKey, true);
    // Integer rows are written as integers and the rest as strings. A fresh options object then
    // reads them back.
    if (stored.typeId() == QMetaType::Int)
        reg().WriteInteger(name, stored.toInt());
    else
        reg().WriteString(name, stored.toString());
    FOptions = open();

    QVariant actual;
    if (name == QLatin1String("LeftBracket"))
        actual = FOptions->LeftBracket();
    else if (name == QLatin1String("RightBracket"))
        actual = FOptions->RightBracket();
    else if (name == QLatin1String("MergeTags"))
        actual = FOptions->GetMergeTags();
    else
        actual = FOptions->GetDBPath();
    QCOMPARE(actual, expected);
}

void TQFOptionsTest::emptyCatalogsGetDefaultAgain()
{
    FOptions->GetCatalogs();
    // Deleting with a name in different case still removes the only catalog.
    FOptions->DeleteCatalog(QStringLiteral("TEMPLATES"));
    reg().OpenKey(TQFOptions::CatalogsKey, false);
    QVERIFY(reg().GetValueNames().isEmpty());
    // With no catalogs stored, the default is added again.
    const TCatalogs catalogs = FOptions->GetCatalogs();
    QCOMPARE(catalogs.size(), 1);
    QCOMPARE(catalogs[0].Name, QStringLiteral("templates"));

    FOptions->SetMergeTags(true);
    reg().OpenKey(TQFOptions::MainKey, false);
    QCOMPARE(reg().ReadInteger(QStringLiteral("MergeTags")), 1);
    FOptions->SetLeftBracket(QStringLiteral("<<"));
    QCOMPARE(FOptions->LeftBracket(), QStringLiteral("<<"));
    QCOMPARE(open()->LeftBracket(), QStringLiteral("<<"));
}

void TQFOptionsTest::addCatalog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("message");
    QTest::newRow("new") << "Work" << true << "";
    // Names clash regardless of case, and the message repeats the name as the caller gave it.
    QTest::newRow("name differs by case") << "TEMPLATES" << true
                                          << "Catalog \"TEMPLATES\" already exists.";
    QTest::newRow("missing folder") << "Work" << false << "Catalog Path \"%1\" is not exists.";
}

void TQFOptionsTest::addCatalog()
{
    QFETCH(QString, name);
    QFETCH(bool, folderExists);
    QFETCH(QString, message);
    FOptions->GetCatalogs();
    const QString path = folderExists ? FDir.path() : FDir.filePath(QStringLiteral("gone"));
    FOptions->AddCatalog(name, path);

    const TCatalogs catalogs = FOptions->GetCatalogs();
    if (message.isEmpty()) {
        QVERIFY(FPrompter.messages.isEmpty());
        QCOMPARE(catalogs.size(), 2);
        QCOMPARE(catalogs[1].Name, name);
        QCOMPARE(catalogs[1].Path, path);
    } else {
        // A failure row expects exactly one message, with the path filled into %1 where present,
        // and an unchanged catalog list.
        QCOMPARE(FPrompter.messages, QStringList{message.contains(QLatin1String("%1")) ? message.arg(path) : message});
        QCOMPARE(catalogs.size(), 1);
    }
}

void TQFOptionsTest::editCatalog_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("names");
    // Renaming Work to work is refused as a clash with itself, while keeping the exact name with a
    // new folder is allowed.
    QTest::newRow("only case changes") << "work" << true << "Catalog \"work\" already exists."
                                       << QStringList{"templates", "Work"};
    QTest::newRow("same name, new folder") << "Work" << true << "" << QStringList{"templates", "Work"};
    QTest::newRow("renamed") << "Jobs" << true << "" << QStringList{"templates", "Jobs"};
    QTest::newRow("onto another catalog") << "Templates" << true
                                          << "Catalog \"Templates\" already exists."
                                          << QStringList{"templates", "Work"};
    QTest::newRow("missing folder") << "Jobs" << false << "Catalog Path \"%1\" is not exists."
                                    << QStringList{"templates", "Work"};
}

void TQFOptionsTest::editCatalog()
{
    QFETCH(QString, newName);
    QFETCH(bool, folderExists);
    QFETCH(QString, message);
    QFETCH(QStringList, names);
    const QString oldPath = FDir.path();
    // mkpath succeeds when the folder already exists, so every row can run against the same FDir.
    QVERIFY(QDir(oldPath).mkpath(QStringLiteral("other")));
    const QString newPath = folderExists ? FDir.filePath(QStringLiteral("other")) : FDir.filePath(QStringLiteral("gone"));
    FOptions->GetCatalogs();
    FOptions->AddCatalog(QStringLiteral("Work"), oldPath);

    // Work was added second, so catalogs[1] holds the new name and path on success and the old
    // ones on failure.
    FOptions->EditCatalog(QStringLiteral("Work"), newName, newPath);
    const TCatalogs catalogs = FOptions->GetCatalogs();
    QStringList actual;
    for (const TTemplateCatalog &c : catalogs)
        actual << c.Name;
    QCOMPARE(actual, names);
    if (message.isEmpty()) {
        QVERIFY(FPrompter.messages.isEmpty());
        QCOMPARE(catalogs[1].Path, newPath);
    } else {
        QCOMPARE(FPrompter.messages, QStringList{message.contains(QLatin1String("%1")) ? message.arg(newPath) : message});
        QCOMPARE(catalogs[1].Path, oldPath);
    }
}

void TQFOptionsTest::editKeepsDefaultCatalogFirst()
{
    FOptions->GetCatalogs();
    FOptions->AddCatalog(QStringLiteral("Work"), FDir.path());
    // Editing the default catalog, even with a new folder, keeps it at the front of the list.
    FOptions->EditCatalog(QStringLiteral("templates"), QStringLiteral("templates"), FDir.path());
    QCOMPARE(FOptions->GetCatalogs().constFirst().Name, QStringLiteral("templates"));

    // A failed write must not lose the catalog that was being renamed.
    FFile->failWrites = true;
    QVERIFY_THROWS_EXCEPTION(ERegistryException,
                             FOptions->EditCatalog(QStringLiteral("Work"), QStringLiteral("Jobs"), FDir.path()));
    FFile->failWrites = false;
    QCOMPARE(FOptions->GetCatalogs().size(), 2);
    // A freshly opened copy reads the file itself and still finds Work under its old name.
    QCOMPARE(open()->GetCatalogs().at(1).Name, QStringLiteral("Work"));
}

void TQFOptionsTest::wrongTypeReachesCaller()
{
    reg().OpenKey(TQFOptions::MainKey, true);
    reg().WriteString(QStringLiteral("MergeTags"), QStringLiteral("yes"));
    reg().OpenKey(TQFOptions::CatalogsKey, true);
    // Catalog entries are read as strings, so an integer entry makes listing throw.
    reg().WriteInteger(QStringLiteral("Numbers"), 1);
    try {
        FOptions->GetMergeTags();
        QFAIL("string read as merge flag");
    } catch (const ERegistryException &e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid data type for 'MergeTags'"));
    }
    QVERIFY_THROWS_EXCEPTION(ERegistryException, FOptions->GetCatalogs());
}

void TQFOptionsTest::defaultCatalogComparison()
{
    // A trailing slash is ignored, but a longer name that shares the prefix is not the default
    // folder.
    QVERIFY(FOptions->IsDefaultCatalogPath(QStringLiteral("/opt/quillform/templates")));
    QVERIFY(FOptions->IsDefaultCatalogPath(QStringLiteral("/opt/quillform/templates/")));
    QVERIFY(!FOptions->IsDefaultCatalogPath(QStringLiteral("/opt/quillform/templates2")));
    QVERIFY(FOptions->GetOutputFolder().endsWith(QStringLiteral("/Quillform")));
    FOptions->SetOutputFolder(QStringLiteral("/out"));
    QCOMPARE(FOptions->GetOutputFolder(), QStringLiteral("/out"));
}

QF_TEST(TQFOptionsTest)
#include "tqfoptionstest.moc"
