/*
 * Tests TRegistry, a store of keys and named values kept in one settings file. Most cases run over
 * TMemorySettingsFile, a shared in-memory file map whose reads, writes and renames can be made to
 * fail. A case builds a registry over that map and sometimes builds a second one to read back what
 * was saved. The cases check stored values, how names match, type errors, how unreadable files are
 * set aside, and that a failed write changes nothing. One case uses a real temporary folder
 * instead.
 */
#include "qftest.h"

#include "memorysettingsfile.h"
#include "core/platform/tregistry.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
const QString SettingsPath = QStringLiteral("/cfg/qlform/settings.json");
const QString Key = QStringLiteral("\\SOFTWARE\\qlform");
} // namespace

class TRegistryTest : public QObject {
    Q_OBJECT
private slots:
    void valuesSurviveReload();
    void namesIgnoreCaseAndKeepOrder();
    void wrongTypeIsReported();
    void brokenFileIsKeptAside_data();
    void brokenFileIsKeptAside();
    void brokenFileThatCannotMoveIsNeverOverwritten();
    void failedWriteChangesNothing();
    void writesRealFileAtomically();
};

void TRegistryTest::valuesSurviveReload()
{
    auto file = std::make_shared<TMemorySettingsFile>();
    {
        TRegistry reg(SettingsPath, file);
        QVERIFY(!reg.KeyExists(Key));
        // Opening without create fails on a missing key. Opening with create makes the key and
        // opens it.
        QVERIFY(!reg.OpenKey(Key, false));
        QVERIFY(reg.OpenKey(Key, true));
        reg.WriteString(QStringLiteral("DBPath"), QStringLiteral("/x/q \"db\".db"));
        reg.WriteInteger(QStringLiteral("MergeTags"), -1);
        reg.WriteString(QStringLiteral("Unicode"), QStringLiteral("Straße 名前"));
    }
    TRegistry reg(SettingsPath, file);
    QVERIFY(reg.recoveryNotice().isEmpty());
    QVERIFY(reg.OpenKey(Key, false));
    QCOMPARE(reg.ReadString(QStringLiteral("DBPath")), QStringLiteral("/x/q \"db\".db"));
    QCOMPARE(reg.ReadInteger(QStringLiteral("MergeTags")), -1);
    QCOMPARE(reg.ReadString(QStringLiteral("Unicode")), QStringLiteral("Straße 名前"));
}

void TRegistryTest::namesIgnoreCaseAndKeepOrder()
{
    auto file = std::make_shared<TMemorySettingsFile>();
    TRegistry reg(SettingsPath, file);
    reg.OpenKey(Key + QStringLiteral("\\Catalogs"), true);
    for (const char *name : {"templates", "Work", "alpha"})
        reg.WriteString(QString::fromLatin1(name), QStringLiteral("/p"));
    QVERIFY(reg.ValueExists(QStringLiteral("WORK")));
    QVERIFY(reg.OpenKey(QStringLiteral("\\software\\QLFORM\\catalogs"), false));
    // A write under a name that differs only in case replaces the existing value. It keeps the
    // first spelling and place, so the list still reads templates, Work, alpha.
    reg.WriteString(QStringLiteral("work"), QStringLiteral("/q"));
    QCOMPARE(reg.GetValueNames(), QStringList({"templates", "Work", "alpha"}));
    QCOMPARE(reg.ReadString(QStringLiteral("Work")), QStringLiteral("/q"));
    QVERIFY(reg.DeleteValue(QStringLiteral("TEMPLATES")));
    // The first delete already removed the value, so a second delete by any spelling reports
    // false.
    QVERIFY(!reg.DeleteValue(QStringLiteral("templates")));
    reg.WriteString(QStringLiteral("templates"), QStringLiteral("/t"));
    // A value written again after deletion goes to the end of the name order.
    QCOMPARE(reg.GetValueNames(), QStringList({"Work", "alpha", "templates"}));
}

void TRegistryTest::wrongTypeIsReported()
{
    TRegistry reg(SettingsPath, std::make_shared<TMemorySettingsFile>());
    reg.OpenKey(Key, true);
    reg.WriteInteger(QStringLiteral("Name"), 5);
    reg.WriteString(QStringLiteral("Merge"), QStringLiteral("1"));
    try {
        reg.ReadString(QStringLiteral("Name"));
        QFAIL("number read as text");
    } catch (const ERegistryException &e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid data type for 'Name'"));
    }
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadInteger(QStringLiteral("Merge")));
    // A missing integer throws, but a missing string reads as an empty string.
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadInteger(QStringLiteral("Absent")));
    QCOMPARE(reg.ReadString(QStringLiteral("Absent")), QString());
}

void TRegistryTest::brokenFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("failRead");
    // Each row holds bytes that the loader must refuse: not JSON, cut off, foreign JSON, binary,
    // an unknown value type, an integer too large for a dword, and two names that differ only by
    // case. The last row makes the read itself fail.
    QTest::newRow("not json") << QByteArray("[settings]\nDBPath=x\n") << false;
    QTest::newRow("truncated") << QByteArray("{\"qlform-settings\":1,\"keys\":[{\"key\":") << false;
    QTest::newRow("other json") << QByteArray("{\"name\":\"x\"}") << false;
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << false;
    QTest::newRow("bad type")
        << QByteArray(R"({"qlform-settings":1,"keys":[{"key":"\\S","values":[{"name":"a","type":"blob","data":1}]}]})")
        << false;
    QTest::newRow("dword out of range")
        << QByteArray(R"({"qlform-settings":1,"keys":[{"key":"\\S","values":[{"name":"a","type":"dword","data":1e12}]}]})")
        << false;
    QTest::newRow("repeated value")
        << QByteArray(R"({"qlform-settings":1,"keys":[{"key":"\\S","values":[{"name":"a","type":"string","data":""},{"name":"A","type":"string","data":""}]}]})")
        << false;
    QTest::newRow("unreadable") << QByteArray("{}") << true;
}

void TRegistryTest::brokenFileIsKeptAside()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, failRead);
    auto file = std::make_shared<TMemorySettingsFile>();
    file->files.insert(SettingsPath, bytes);
    file->failReads = failRead;

    TRegistry reg(SettingsPath, file);
    QVERIFY(!reg.KeyExists(Key));
    QVERIFY2(reg.recoveryNotice().contains(SettingsPath), qPrintable(reg.recoveryNotice()));
    // The original path is gone and only the moved copy remains, under a .broken- suffix and with
    // the same bytes.
    QCOMPARE(file->files.size(), 1);
    const QString aside = file->files.keys().constFirst();
    QVERIFY(aside.startsWith(SettingsPath + QStringLiteral(".broken-")));
    QCOMPARE(file->files.value(aside), bytes);
    QVERIFY(reg.recoveryNotice().contains(aside));

    file->failReads = false;
    reg.OpenKey(Key, true);
    reg.WriteString(QStringLiteral("LeftBracket"), QStringLiteral("<<"));
    // Saving writes the settings path afresh and leaves the moved copy untouched.
    QCOMPARE(file->files.value(aside), bytes);
}

void TRegistryTest::brokenFileThatCannotMoveIsNeverOverwritten()
{
    auto file = std::make_shared<TMemorySettingsFile>();
    file->files.insert(SettingsPath, "garbage");
    file->failRenames = true;
    TRegistry reg(SettingsPath, file);
    QVERIFY(!reg.recoveryNotice().isEmpty());
    try {
        reg.OpenKey(Key, true);
        QFAIL("the unreadable file was overwritten");
    } catch (const ERegistryException &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Failed to create key \\SOFTWARE\\qlform")),
                 qPrintable(e.message()));
    }
    // Creating the key would have to write the file, so it is refused and the broken bytes stay
    // where they were.
    QCOMPARE(file->files.value(SettingsPath), QByteArray("garbage"));
}

void TRegistryTest::failedWriteChangesNothing()
{
    auto file = std::make_shared<TMemorySettingsFile>();
    TRegistry reg(SettingsPath, file);
    reg.OpenKey(Key, true);
    reg.WriteString(QStringLiteral("DBPath"), QStringLiteral("/old"));
    file->failWrites = true;
    try {
        reg.WriteString(QStringLiteral("DBPath"), QStringLiteral("/new"));
        QFAIL("write failure not reported");
    } catch (const ERegistryException &e) {
        QVERIFY(e.message().startsWith(QStringLiteral("Failed to set data for 'DBPath'")));
        QVERIFY2(e.message().contains(SettingsPath), qPrintable(e.message()));
    }
    // The old value is still what reads back, so a failed write does not leave the registry out of
    // step with the file.
    QCOMPARE(reg.ReadString(QStringLiteral("DBPath")), QStringLiteral("/old"));
    try {
        reg.CreateKey(QStringLiteral("\\SOFTWARE\\qlform\\Recent"));
        QFAIL("key creation failure not reported");
    } catch (const ERegistryException &e) {
        QVERIFY(e.message().startsWith(QStringLiteral("Failed to create key \\SOFTWARE\\qlform\\Recent")));
    }
    QVERIFY(!reg.KeyExists(QStringLiteral("\\SOFTWARE\\qlform\\Recent")));
    // Deleting also needs a write, so it throws and the value stays.
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.DeleteValue(QStringLiteral("DBPath")));
    QVERIFY(reg.ValueExists(QStringLiteral("DBPath")));
}

void TRegistryTest::writesRealFileAtomically()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config/qlform/settings.json"));
    {
        // Built from a path alone, the registry uses the real file system. The nested config
        // folders do not exist yet, so saving must create them.
        TRegistry reg(path);
        reg.OpenKey(Key, true);
        reg.WriteString(QStringLiteral("DBPath"), QStringLiteral("/db"));
    }
    QVERIFY(QFile::exists(path));
    // Only settings.json is in the folder, so the save leaves no temporary or extra file behind.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("config/qlform"))).entryList(QDir::Files),
             QStringList{QStringLiteral("settings.json")});
    TRegistry again(path);
    again.OpenKey(Key, false);
    QCOMPARE(again.ReadString(QStringLiteral("DBPath")), QStringLiteral("/db"));
}

QF_TEST(TRegistryTest)
#include "tregistrytest.moc"
