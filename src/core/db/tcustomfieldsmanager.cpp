/*
 * Reads and edits the qf_profile_custom tag/value rows of one profile, fixed at construction, by
 * composing SQL for the borrowed connection. Every statement filters or inserts on id_profile, so
 * a row id that belongs to another profile is never read, changed or removed. Text values are
 * quoted through QuotedSQLStr, and numbers are pasted in with arg.
 */
#include "core/db/tcustomfieldsmanager.h"

#include "core/db/quotedsqlstr.h"
#include "core/db/tpmexception.h"
#include "core/db/tsqlitedb.h"
#include "core/db/tsqliteresult.h"

int TCustomFieldsManager::Count()
{
    // COUNT(*) always yields one row, so reading row 0 is valid.
    return FDb
        .Query(QStringLiteral("SELECT COUNT(*) as cnt FROM qf_profile_custom "
                              "WHERE id_profile=%1;")
                   .arg(FProfileId))
        ->IntByName(QStringLiteral("cnt"), 0);
}

void TCustomFieldsManager::GetField(int index, TCustomFieldData &field)
{
    // An empty profile rejects every index, 0 included.
    if (index < 0 || index >= Count())
        throw TPMException(QStringLiteral("Invalid index range!"));
    const auto rows = FDb.Query(QStringLiteral("SELECT id, tag_name, tag_value FROM "
                                               "qf_profile_custom WHERE id_profile=%1;")
                                    .arg(FProfileId));
    field.Id = rows->IntByName(QStringLiteral("id"), index);
    field.TagName = rows->ValueByName(QStringLiteral("tag_name"), index);
    field.TagValue = rows->ValueByName(QStringLiteral("tag_value"), index);
}

void TCustomFieldsManager::GetFieldById(int rowId, TCustomFieldData &field)
{
    const auto rows = FDb.Query(QStringLiteral("SELECT id, tag_name, tag_value FROM qf_profile_custom "
                                               "WHERE (id_profile=%1) AND (id=%2);")
                                    .arg(FProfileId)
                                    .arg(rowId));
    // With no row only Id is set, so texts left in field from an earlier call stay there.
    if (rows->RowCount() == 0) {
        field.Id = -1;
        return;
    }
    field.Id = rows->IntByName(QStringLiteral("id"), 0);
    field.TagName = rows->ValueByName(QStringLiteral("tag_name"), 0);
    field.TagValue = rows->ValueByName(QStringLiteral("tag_value"), 0);
}

void TCustomFieldsManager::AddField(const TCustomFieldData &field)
{
    // field.Id is not read; the table assigns the new row id.
    FDb.Exec(QStringLiteral("INSERT INTO qf_profile_custom (id_profile, tag_name, tag_value) "
                            "VALUES(%1, ")
                 .arg(FProfileId)
             + QuotedSQLStr(field.TagName) + QStringLiteral(", ") + QuotedSQLStr(field.TagValue)
             + QStringLiteral(");"));
}

void TCustomFieldsManager::UpdateField(int rowId, const QString &tagName, const QString &tagValue)
{
    // Both texts are replaced together; a rowId outside the profile changes nothing.
    FDb.Exec(QStringLiteral("UPDATE qf_profile_custom SET tag_name=") + QuotedSQLStr(tagName)
             + QStringLiteral(", tag_value=") + QuotedSQLStr(tagValue)
             + QStringLiteral(" WHERE (id_profile=%1) AND (id=%2);").arg(FProfileId).arg(rowId));
}

void TCustomFieldsManager::DeleteField(int rowId)
{
    // The profile filter leaves a row with this id in another profile untouched.
    FDb.Exec(
        QStringLiteral("DELETE FROM qf_profile_custom WHERE (id=%1) AND (id_profile=%2);").arg(rowId).arg(FProfileId));
}
