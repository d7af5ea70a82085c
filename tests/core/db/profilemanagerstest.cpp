/*
 * Tests the profile managers against a fresh copy of the shipped database for each test. init
 * copies the file into a new temporary directory and opens a TSQLiteDB on it, and cleanup closes
 * that connection again. Each test builds TProfilesManager, TAutoFillManager and
 * TCustomFieldsManager over the shared connection, with the last two bound to one profile id.
 * Results are checked both through the managers and through raw SQL. The tests cover copying the
 * default rows on AddProfile, all-or-nothing add and delete, index bounds, text round trips
 * through the code page, per-profile isolation, the merged tag list and the error text for missing
 * tables.
 */
#include "qftest.h"

#include "core/db/esqliteerror.h"
#include "core/db/tautofillmanager.h"
#include "core/db/tcustomfieldsmanager.h"
#include "core/db/tpmexception.h"
#include "core/db/tprofilesmanager.h"
#include "core/db/tsqlitedb.h"
#include "core/db/tsqliteresult.h"
#include "dbtestfiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace DbTestFiles;

class ProfileManagersTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shippedDefaults();
    void addProfileCopiesDefaults();
    void addProfileIsAllOrNothing();
    void deleteProfileRemovesOnlyItsRows();
    void deleteProfileIsAllOrNothing();
    void positionOutOfRange_data();
    void positionOutOfRange();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void readsWindows1252Database();
    void autoFillFields();
    void customFields();
    void autoFillTagsUnion_data();
    void autoFillTagsUnion();
    void missingTables();

private:
    // Reads the integer in column n of the query result, so every caller must alias its COUNT(*)
    // as n.
    int countRows(const QString &sql);

    // Both members are recreated by init before each test, so no test sees rows written by
    // another.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSQLiteDB> FDb;
};

void ProfileManagersTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    const QString path = copyShippedDb(*FDir);
    QVERIFY(!path.isEmpty());
    // Passing true registers the custom SQL functions on this connection; sqlfunctionstest shows
    // that a connection opened with false lacks them.
    FDb = std::make_unique<TSQLiteDB>(path, true);
}

void ProfileManagersTest::cleanup()
{
    // The connection is closed before the temporary directory that holds its database file is
    // removed.
    FDb.reset();
    FDir.reset();
}

int ProfileManagersTest::countRows(const QString &sql)
{
    return FDb->Query(sql)->IntByName(QStringLiteral("n"), 0);
}

// The template table must hold fourteen rows in this fixed order, each with a non-empty tag name,
// and a fresh copy must have no profiles.
void ProfileManagersTest::shippedDefaults()
{
    const auto rows = FDb->Query(QStringLiteral(
        "SELECT control_name, disp_name, tag_name FROM qf_profile_autofill_default;"));
    QStringList controls;
    for (int i = 0; i < rows->RowCount(); ++i) {
        controls << rows->ValueByName(QStringLiteral("control_name"), i);
        QVERIFY(!rows->ValueByName(QStringLiteral("tag_name"), i).isEmpty());
    }
    QCOMPARE(controls, QStringList({"edFirstName", "edLastName", "edJobTitle", "edCompany",
                                    "edCountry", "edState", "edCity", "edAddress", "edZip",
                                    "edPhone", "edPhoneExt", "edFax", "edEmail", "edWebsiteURL"}));
    // Counting from 0, row 8 is edZip in the list above.
    QCOMPARE(rows->ValueByName(QStringLiteral("disp_name"), 8), QStringLiteral("ZIP/Postal Code"));
    QCOMPARE(TProfilesManager(*FDb).Count(), 0);
}

// AddProfile must return a new, increasing id and copy all fourteen template rows into the
// profile's auto-fill rows with NULL values.
void ProfileManagersTest::addProfileCopiesDefaults()
{
    TProfilesManager profiles(*FDb);
    const int first = profiles.AddProfile({0, QStringLiteral("Home"), QStringLiteral("private")});
    const int second = profiles.AddProfile({0, QStringLiteral("Work"), QString()});
    QVERIFY(first > 0);
    QVERIFY(second > first);
    QCOMPARE(profiles.Count(), 2);

    TProfileData data;
    // Position 1 holds Work, the later profile, which sorts after Home by both id and name.
    profiles.GetProfile(1, data);
    QCOMPARE(data.Id, second);
    QCOMPARE(data.Name, QStringLiteral("Work"));
    profiles.GetProfileById(first, data);
    QCOMPARE(data.Name, QStringLiteral("Home"));
    QCOMPARE(data.Description, QStringLiteral("private"));
    QCOMPARE(profiles.GetDescription(first), QStringLiteral("private"));

    // An unknown id raises no error; data still held Home, and the test expects it cleared to id 0
    // and an empty name.
    profiles.GetProfileById(9999, data);
    QCOMPARE(data.Id, 0);
    QCOMPARE(data.Name, QString());
    QCOMPARE(profiles.GetDescription(9999), QString());

    TAutoFillManager fields(*FDb, second);
    QCOMPARE(fields.Count(), 14);
    QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) AS n FROM qf_profile_autofill "
                                      "WHERE id_profile=%1 AND tag_value IS NULL;").arg(second)), 14);
    TAutoFillData field;
    fields.GetField(0, field);
    QCOMPARE(field.ControlName, QStringLiteral("edFirstName"));
    QCOMPARE(field.TagName, QStringLiteral("FirstName"));
    QCOMPARE(field.DispName, QStringLiteral("First Name"));
    QCOMPARE(field.TagValue, QString());

    // UpdateProfile finds the row through data.Id, so the id must be set along with the new
    // fields.
    data = {first, QStringLiteral("Home 2"), QStringLiteral("d")};
    profiles.UpdateProfile(data);
    QCOMPARE(profiles.GetDescription(first), QStringLiteral("d"));
}

// With the template table dropped, copying the default rows fails; the Count of 0 afterwards shows
// that no profile row survives the failure.
void ProfileManagersTest::addProfileIsAllOrNothing()
{
    FDb->Exec(QStringLiteral("DROP TABLE qf_profile_autofill_default;"));
    TProfilesManager profiles(*FDb);
    try {
        profiles.AddProfile({0, QStringLiteral("Half"), QString()});
        QFAIL("profile added without its auto-fill rows");
    } catch (const ESQLiteError &e) {
        // The message must start with the database file name and a colon and end with the engine's
        // own text in parentheses.
        QVERIFY2(e.message().startsWith(FDb->FileName() + QStringLiteral(": "))
                     && e.message().endsWith(QStringLiteral("(no such table: qf_profile_autofill_default)")),
                 qPrintable(e.message()));
    }
    QCOMPARE(profiles.Count(), 0);
}

// Each manager is bound to one profile, so deleting gone must clear its auto-fill and custom rows
// while kept keeps its fourteen and one.
void ProfileManagersTest::deleteProfileRemovesOnlyItsRows()
{
    TProfilesManager profiles(*FDb);
    const int gone = profiles.AddProfile({0, QStringLiteral("Gone"), QString()});
    const int kept = profiles.AddProfile({0, QStringLiteral("Kept"), QString()});
    TCustomFieldsManager(*FDb, gone).AddField({0, QStringLiteral("A"), QStringLiteral("1")});
    TCustomFieldsManager(*FDb, kept).AddField({0, QStringLiteral("B"), QStringLiteral("2")});

    profiles.DeleteProfile(gone);
    QCOMPARE(profiles.Count(), 1);
    QCOMPARE(TAutoFillManager(*FDb, gone).Count(), 0);
    QCOMPARE(TCustomFieldsManager(*FDb, gone).Count(), 0);
    QCOMPARE(TAutoFillManager(*FDb, kept).Count(), 14);
    QCOMPARE(TCustomFieldsManager(*FDb, kept).Count(), 1);

    // A later profile gets a fresh id, never the deleted one's.
    QVERIFY(profiles.AddProfile({0, QStringLiteral("New"), QString()}) > kept);
}

// A trigger makes the delete of custom rows fail after the other deletes have run, and all three
// row sets must still be there afterwards.
void ProfileManagersTest::deleteProfileIsAllOrNothing()
{
    TProfilesManager profiles(*FDb);
    const int id = profiles.AddProfile({0, QStringLiteral("Stays"), QString()});
    TCustomFieldsManager(*FDb, id).AddField({0, QStringLiteral("A"), QStringLiteral("1")});
    // The last of the three deletes fails.
    FDb->Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON qf_profile_custom "
                             "BEGIN SELECT RAISE(ABORT, 'custom rows are protected'); END;"));
    try {
        profiles.DeleteProfile(id);
        QFAIL("delete passed the refusing trigger");
    } catch (const ESQLiteError &e) {
        // Unlike the missing-table errors, a trigger's RAISE text comes through bare, with no file
        // name prefix.
        QCOMPARE(e.message(), QStringLiteral("custom rows are protected"));
    }
    QCOMPARE(profiles.Count(), 1);
    QCOMPARE(TAutoFillManager(*FDb, id).Count(), 14);
    QCOMPARE(TCustomFieldsManager(*FDb, id).Count(), 1);

    // The connection is left outside any transaction: later statements commit.
    FDb->Exec(QStringLiteral("DROP TRIGGER refuse;"));
    profiles.DeleteProfile(id);
    QCOMPARE(profiles.Count(), 0);
}

// Each row picks one of the three readers by index and tries -1 and the first position past the
// end: one profile, fourteen auto-fill rows and one custom row, so the bound is 14 only for list
// 1.
void ProfileManagersTest::positionOutOfRange_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("position");
    for (int list = 0; list < 3; ++list) {
        const char *names[] = {"profiles", "auto-fill", "custom"};
        QTest::addRow("%s -1", names[list]) << list << -1;
        QTest::addRow("%s at Count", names[list]) << list << (list == 1 ? 14 : 1);
    }
}

void ProfileManagersTest::positionOutOfRange()
{
    QFETCH(int, list);
    QFETCH(int, position);
    TProfilesManager profiles(*FDb);
    const int id = profiles.AddProfile({0, QStringLiteral("P"), QString()});
    TCustomFieldsManager custom(*FDb, id);
    custom.AddField({0, QStringLiteral("T"), QStringLiteral("V")});
    TAutoFillManager autoFill(*FDb, id);

    TProfileData profile;
    TAutoFillData field;
    TCustomFieldData customField;
    // The order of this array must match the names array in positionOutOfRange_data.
    const std::function<void()> read[] = {
        [&] { profiles.GetProfile(position, profile); },
        [&] { autoFill.GetField(position, field); },
        [&] { custom.GetField(position, customField); },
    };
    try {
        read[list]();
        QFAIL("position out of range accepted");
    } catch (const TPMException &e) {
        // All three readers raise TPMException with the same text for a bad position.
        QCOMPARE(e.message(), QStringLiteral("Invalid index range!"));
    }
}

// stored is the expected read-back: values come back unchanged except characters the code page
// cannot hold, where the test expects each one as a single ?.
void ProfileManagersTest::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    QTest::newRow("quotes") << "O'Brien \"Jr\" ''" << "O'Brien \"Jr\" ''";
    QTest::newRow("percent and placeholders") << "100% %1 %2 %q" << "100% %1 %2 %q";
    // Quotes, percent signs, placeholders and SQL text must reach the database as plain data and
    // come back exactly as written.
    QTest::newRow("backslashes and SQL") << "C:\\x'); DROP TABLE qf_profiles; --"
                                         << "C:\\x'); DROP TABLE qf_profiles; --";
    QTest::newRow("line breaks") << "a\r\nb" << "a\r\nb";
    QTest::newRow("code page") << QStringLiteral("Zoë Ærø – €") << QStringLiteral("Zoë Ærø – €");
    QTest::newRow("outside the code page") << QStringLiteral("Łódź 東京") << QStringLiteral("?ód? ??");
}

// The same value is sent through all three managers and read back through each of them, including
// the merged list from GetAutoFillTags.
void ProfileManagersTest::valuesRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, stored);
    TProfilesManager profiles(*FDb);
    const int id = profiles.AddProfile({0, value, value});
    TProfileData data;
    profiles.GetProfileById(id, data);
    QCOMPARE(data.Name, stored);
    QCOMPARE(data.Description, stored);

    TAutoFillManager autoFill(*FDb, id);
    // edCompany's default tag name is Company, which the check on the tag list below looks for.
    autoFill.SetValueByControl(QStringLiteral("edCompany"), value);
    TCustomFieldsManager custom(*FDb, id);
    custom.AddField({0, value, value});
    TCustomFieldData field;
    custom.GetField(0, field);
    QCOMPARE(field.TagName, stored);
    QCOMPARE(field.TagValue, stored);

    TAutoFillTags tags;
    profiles.GetAutoFillTags(id, tags);
    QVERIFY(std::any_of(tags.begin(), tags.end(), [&](const TTagData &t) {
        return t.TagName == QStringLiteral("Company") && t.TagValue == stored;
    }));
}

// Rows are inserted directly with id 7, so this profile has custom rows but no auto-fill rows.
void ProfileManagersTest::readsWindows1252Database()
{
    // Rows as a Western Windows installation wrote them: code-page bytes,
    // not UTF-8 (Müller, Straße 5, €).
    FDb->Exec(QStringLiteral(
        "INSERT INTO qf_profiles (id, name, description) "
        "VALUES (7, CAST(X'4DFC6C6C6572' AS TEXT), CAST(X'53747261DF652035' AS TEXT));"
        "INSERT INTO qf_profile_custom (id_profile, tag_name, tag_value) "
        "VALUES (7, 'Price', CAST(X'31302080209D' AS TEXT));"));
    TProfilesManager profiles(*FDb);
    TProfileData data;
    profiles.GetProfileById(7, data);
    QCOMPARE(data.Name, QStringLiteral("Müller"));
    QCOMPARE(data.Description, QStringLiteral("Straße 5"));
    TAutoFillTags tags;
    profiles.GetAutoFillTags(7, tags);
    // Only the custom row appears in the tag list, because profile 7 has no auto-fill rows.
    QCOMPARE(tags.size(), 1);
    QCOMPARE(tags[0].TagValue, QStringLiteral("10 € \u009D"));

    // Written back unchanged, byte for byte.
    data.Description = QStringLiteral("Straße 5");
    profiles.UpdateProfile(data);
    // Reading hex(description) checks the stored bytes rather than the decoded text, so a write in
    // any other encoding would show up here.
    QCOMPARE(FDb->Query(QStringLiteral("SELECT hex(name) AS h, hex(description) AS d FROM qf_profiles;"))
                 ->ValueByName(QStringLiteral("d"), 0),
             QStringLiteral("53747261DF652035"));
}

// The manager is bound to one profile id, and every write by row id must stay inside that profile.
void ProfileManagersTest::autoFillFields()
{
    TProfilesManager profiles(*FDb);
    const int id = profiles.AddProfile({0, QStringLiteral("P"), QString()});
    const int other = profiles.AddProfile({0, QStringLiteral("Q"), QString()});
    TAutoFillManager fields(*FDb, id);

    fields.SetValueByControl(QStringLiteral("edCity"), QStringLiteral("Lyon"));
    TAutoFillData city;
    // Counting from 0, position 6 is edCity in the default order.
    fields.GetField(6, city);
    QCOMPARE(city.ControlName, QStringLiteral("edCity"));
    QCOMPARE(city.TagValue, QStringLiteral("Lyon"));

    fields.SetTagName(city.Id, QStringLiteral("Town"));
    fields.GetField(6, city);
    QCOMPARE(city.TagName, QStringLiteral("Town"));

    // Another profile's rows are out of reach, even by their row ids.
    TAutoFillData foreign;
    TAutoFillManager(*FDb, other).GetField(6, foreign);
    // fields is bound to id, so this write with the other profile's row id must change nothing, as
    // the read-back of City shows.
    fields.SetTagName(foreign.Id, QStringLiteral("Hijacked"));
    TAutoFillManager(*FDb, other).GetField(6, foreign);
    QCOMPARE(foreign.TagName, QStringLiteral("City"));
    QCOMPARE(foreign.TagValue, QString());
}

void ProfileManagersTest::customFields()
{
    TProfilesManager profiles(*FDb);
    const int id = profiles.AddProfile({0, QStringLiteral("P"), QString()});
    const int other = profiles.AddProfile({0, QStringLiteral("Q"), QString()});
    TCustomFieldsManager fields(*FDb, id);
    // The Id given is ignored; the database assigns the row id, as the check on field.Id below
    // shows.
    fields.AddField({123, QStringLiteral("Ref"), QStringLiteral("A-1")});
    fields.AddField({0, QStringLiteral("Note"), QString()});
    TCustomFieldsManager(*FDb, other).AddField({0, QStringLiteral("Ref"), QStringLiteral("B")});
    QCOMPARE(fields.Count(), 2);

    TCustomFieldData field;
    // Position 0 is Ref, the first row added, even though Note sorts before it by name.
    fields.GetField(0, field);
    QVERIFY(field.Id > 0 && field.Id != 123);
    const int refId = field.Id;

    fields.UpdateField(refId, QStringLiteral("Reference"), QStringLiteral("A-2"));
    TCustomFieldData byId;
    fields.GetFieldById(refId, byId);
    QCOMPARE(byId.Id, refId);
    QCOMPARE(byId.TagName, QStringLiteral("Reference"));
    QCOMPARE(byId.TagValue, QStringLiteral("A-2"));

    // Prefilled so a miss can be seen: the test expects Id set to -1 and the other fields left as
    // they were, unlike GetProfileById, which clears to 0.
    TCustomFieldData untouched{5, QStringLiteral("keep"), QStringLiteral("me")};
    TCustomFieldsManager(*FDb, other).GetFieldById(refId, untouched);
    QCOMPARE(untouched.Id, -1);
    QCOMPARE(untouched.TagName, QStringLiteral("keep"));

    TCustomFieldsManager(*FDb, other).DeleteField(refId); // not its row: nothing happens
    QCOMPARE(fields.Count(), 2);
    fields.DeleteField(refId);
    QCOMPARE(fields.Count(), 1);
    QCOMPARE(TCustomFieldsManager(*FDb, other).Count(), 1);
}

// The auto-fill Company value is always ACME and only the custom Company value varies: an equal
// name and value pair appears once, while different values each appear, in ascending order.
void ProfileManagersTest::autoFillTagsUnion_data()
{
    QTest::addColumn<QString>("customValue");
    QTest::addColumn<QStringList>("companyValues");
    QTest::newRow("equal pairs come once") << "ACME" << QStringList({"ACME"});
    QTest::newRow("different values both, in order") << "Other" << QStringList({"ACME", "Other"});
    QTest::newRow("lower value first") << "AAA" << QStringList({"AAA", "ACME"});
}

void ProfileManagersTest::autoFillTagsUnion()
{
    QFETCH(QString, customValue);
    QFETCH(QStringList, companyValues);
    TProfilesManager profiles(*FDb);
    const int id = profiles.AddProfile({0, QStringLiteral("P"), QString()});
    TAutoFillManager(*FDb, id).SetValueByControl(QStringLiteral("edCompany"), QStringLiteral("ACME"));
    TCustomFieldsManager(*FDb, id).AddField({0, QStringLiteral("Company"), customValue});

    TAutoFillTags tags;
    profiles.GetAutoFillTags(id, tags);
    QStringList names, company;
    for (const TTagData &tag : tags) {
        names << tag.TagName;
        if (tag.TagName == QStringLiteral("Company"))
            company << tag.TagValue;
    }
    QCOMPARE(company, companyValues);
    // The thirteen auto-fill tags other than Company, plus however many Company entries are left
    // after the merge.
    QCOMPARE(tags.size(), 13 + companyValues.size());
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // Tag names must come back in ascending order.
    QCOMPARE(names, sorted);

    // A profile id without rows gives nothing.
    profiles.GetAutoFillTags(id + 100, tags);
    QVERIFY(tags.isEmpty());
}

// Each manager call against a file without the tables must raise the same guidance message, ending
// with the engine's own no-such-table text.
void ProfileManagersTest::missingTables()
{
    TSQLiteDB empty(writeFile(*FDir, QStringLiteral("empty.db")), true);
    // AddProfile on the empty file is expected to fail at qf_profiles, before the template table
    // is reached.
    const std::pair<const char *, std::function<void()>> calls[] = {
        {"no such table: qf_profiles", [&] { TProfilesManager(empty).Count(); }},
        {"no such table: qf_profiles", [&] { TProfilesManager(empty).AddProfile({}); }},
        {"no such table: qf_profile_autofill", [&] { TAutoFillManager(empty, 1).Count(); }},
        {"no such table: qf_profile_custom", [&] { TCustomFieldsManager(empty, 1).AddField({}); }},
    };
    for (const auto &[message, call] : calls) {
        try {
            call();
            QFAIL("worked without tables");
        } catch (const ESQLiteError &e) {
            // The file, what is wrong and what to do, then the engine's own words.
            QCOMPARE(e.message(), empty.FileName()
                         + QStringLiteral(": the file lacks a table of the profile database: it is damaged or "
                                          "not Quillform's. Restore the database that came with Quillform (")
                         + QString::fromLatin1(message) + QLatin1Char(')'));
        }
    }
}

QF_TEST(ProfileManagersTest)
#include "profilemanagerstest.moc"
