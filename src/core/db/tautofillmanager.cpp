/*
 * Reads and writes the qf_profile_autofill rows of the profile id fixed at construction by
 * building SQL text and running it on the borrowed connection. Positions index the rows the SELECT
 * returns, and GetField checks them against Count before reading.
 */
#include "core/db/tautofillmanager.h"

#include "core/db/quotedsqlstr.h"
#include "core/db/tpmexception.h"
#include "core/db/tsqlitedb.h"
#include "core/db/tsqliteresult.h"

int TAutoFillManager::Count()
{
    // COUNT(*) always yields one row, so row 0 exists; FProfileId is an int, so %1 needs no
    // quoting.
    return FDb
        .Query(QStringLiteral("SELECT COUNT(*) as cnt FROM qf_profile_autofill "
                              "WHERE id_profile=%1;")
                   .arg(FProfileId))
        ->IntByName(QStringLiteral("cnt"), 0);
}

void TAutoFillManager::GetField(int index, TAutoFillData &field)
{
    if (index < 0 || index >= Count())
        throw TPMException(QStringLiteral("Invalid index range!"));
    // The same profile filter as in Count, so a position accepted there indexes these rows.
    const auto rows = FDb.Query(QStringLiteral("SELECT id, int_name, disp_name, tag_name, tag_value, control_name "
                                               "FROM qf_profile_autofill WHERE id_profile=%1;")
                                    .arg(FProfileId));
    field.Id = rows->IntByName(QStringLiteral("id"), index);
    field.IntName = rows->ValueByName(QStringLiteral("int_name"), index);
    field.DispName = rows->ValueByName(QStringLiteral("disp_name"), index);
    field.TagName = rows->ValueByName(QStringLiteral("tag_name"), index);
    field.TagValue = rows->ValueByName(QStringLiteral("tag_value"), index);
    field.ControlName = rows->ValueByName(QStringLiteral("control_name"), index);
}

void TAutoFillManager::SetValueByControl(const QString &controlName, const QString &value)
{
    // Every row of the profile with that control name gets the value; when none matches, nothing
    // changes and nothing is thrown.
    FDb.Exec(QStringLiteral("UPDATE qf_profile_autofill SET tag_value=") + QuotedSQLStr(value)
             + QStringLiteral(" WHERE (id_profile=%1) AND (control_name=").arg(FProfileId) + QuotedSQLStr(controlName)
             + QStringLiteral(");"));
}

void TAutoFillManager::SetTagName(int rowId, const QString &tagName)
{
    // A rowId outside this profile updates nothing.
    FDb.Exec(QStringLiteral("UPDATE qf_profile_autofill SET tag_name=") + QuotedSQLStr(tagName)
             + QStringLiteral(" WHERE (id_profile=%1) AND (id=%2);").arg(FProfileId).arg(rowId));
}
