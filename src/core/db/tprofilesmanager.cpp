/*
 * Manages the qf_profiles rows and keeps each profile's auto-fill and custom rows in step with it.
 * Creation and deletion take several statements and run inside one TSQLiteTransaction that is
 * committed only after the last statement, so a thrown ESQLiteError leaves it uncommitted. Single
 * reads and updates compose one statement each, with texts quoted through QuotedSQLStr.
 */
#include "core/db/tprofilesmanager.h"

#include "core/db/quotedsqlstr.h"
#include "core/db/tpmexception.h"
#include "core/db/tsqlitedb.h"
#include "core/db/tsqliteresult.h"
#include "core/db/tsqlitetransaction.h"

int TProfilesManager::Count()
{
    // COUNT(*) always yields one row.
    return FDb.Query(QStringLiteral("SELECT COUNT(*) as cnt FROM qf_profiles;"))->IntByName(QStringLiteral("cnt"), 0);
}

void TProfilesManager::GetProfile(int index, TProfileData &profile)
{
    // A bad position is rejected before the whole list is read.
    if (index < 0 || index >= Count())
        throw TPMException(QStringLiteral("Invalid index range!"));
    const auto rows = FDb.Query(QStringLiteral("SELECT id, name, description FROM qf_profiles;"));
    profile.Id = rows->IntByName(QStringLiteral("id"), index);
    profile.Name = rows->ValueByName(QStringLiteral("name"), index);
    profile.Description = rows->ValueByName(QStringLiteral("description"), index);
}

void TProfilesManager::GetProfileById(int id, TProfileData &profile)
{
    profile.Id = -1;
    const auto rows = FDb.Query(QStringLiteral("SELECT id, name, description FROM qf_profiles WHERE id=%1;").arg(id));
    profile.Id = rows->IntByName(QStringLiteral("id"), 0);
    profile.Name = rows->ValueByName(QStringLiteral("name"), 0);
    profile.Description = rows->ValueByName(QStringLiteral("description"), 0);
}

QString TProfilesManager::GetDescription(int id)
{
    return FDb.Query(QStringLiteral("SELECT description FROM qf_profiles WHERE id=%1;").arg(id))
        ->ValueByName(QStringLiteral("description"), 0);
}

int TProfilesManager::AddProfile(const TProfileData &profile)
{
    // A profile row without its auto-fill rows would be broken for good.
    TSQLiteTransaction transaction(FDb);
    FDb.Exec(QStringLiteral("INSERT INTO qf_profiles (name, description) VALUES(") + QuotedSQLStr(profile.Name)
             + QStringLiteral(", ") + QuotedSQLStr(profile.Description) + QStringLiteral(");"));
    // Read straight after the profile insert, before the auto-fill insert moves the last rowid on
    // to its own rows.
    const int id = FDb.LastInsertRowId();
    // The NULL id gives each copy a fresh row id, and the NULL tag_value starts every copy without
    // a value; an empty default table leaves the profile with no auto-fill rows.
    FDb.Exec(QStringLiteral("INSERT INTO qf_profile_autofill (id, id_profile, int_name, "
                            "disp_name, tag_name, tag_value, control_name) SELECT NULL, %1, "
                            "int_name, disp_name, tag_name, NULL, control_name FROM "
                            "qf_profile_autofill_default;")
                 .arg(id));
    // Reached only when both inserts succeeded.
    transaction.Commit();
    return id;
}

void TProfilesManager::UpdateProfile(const TProfileData &profile)
{
    // profile.Id selects the row; an id with no row changes nothing.
    FDb.Exec(QStringLiteral("UPDATE qf_profiles SET name=") + QuotedSQLStr(profile.Name)
             + QStringLiteral(", description=") + QuotedSQLStr(profile.Description)
             + QStringLiteral(" WHERE id=%1;").arg(profile.Id));
}

void TProfilesManager::DeleteProfile(int id)
{
    // Rows left behind would turn up in a later profile that reuses the id.
    TSQLiteTransaction transaction(FDb);
    // All three deletes share the transaction; if any throws, the commit below is never reached.
    FDb.Exec(QStringLiteral("DELETE FROM qf_profiles WHERE id=%1;").arg(id));
    FDb.Exec(QStringLiteral("DELETE FROM qf_profile_autofill WHERE id_profile=%1;").arg(id));
    FDb.Exec(QStringLiteral("DELETE FROM qf_profile_custom WHERE id_profile=%1;").arg(id));
    transaction.Commit();
}

void TProfilesManager::GetAutoFillTags(int id, TAutoFillTags &tags)
{
    // arg replaces both %1 markers, so both halves read the same profile; UNION drops pairs equal
    // in both name and value, whether inside one table or across the two.
    const auto rows = FDb.Query(QStringLiteral("SELECT tag_name, tag_value FROM qf_profile_autofill WHERE id_profile=%1"
                                               "\r\nUNION\r\n"
                                               "SELECT tag_name, tag_value FROM qf_profile_custom WHERE id_profile=%1;")
                                    .arg(id));
    // Cleared only after the query succeeded, so a throwing query leaves the caller's list as it
    // was.
    tags.clear();
    tags.reserve(rows->RowCount());
    for (int i = 0; i < rows->RowCount(); ++i) {
        tags.append(TTagData{rows->ValueByName(QStringLiteral("tag_name"), i),
                             rows->ValueByName(QStringLiteral("tag_value"), i)});
    }
}
