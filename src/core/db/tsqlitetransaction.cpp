#include "core/db/tsqlitetransaction.h"

#include "core/db/tsqlitedb.h"

#include <QtDebug>

#include <exception>

TSQLiteTransaction::TSQLiteTransaction(TSQLiteDB &db) : FDb(db)
{
    FDb.Exec(QStringLiteral("SAVEPOINT qf_operation;"));
}

TSQLiteTransaction::~TSQLiteTransaction()
{
    if (FCommitted)
        return;
    try {
        // ROLLBACK TO keeps the savepoint open; RELEASE then ends it.
        FDb.Exec(QStringLiteral("ROLLBACK TO qf_operation; RELEASE qf_operation;"));
    } catch (const std::exception &e) {
        // The engine may already have rolled back on its own (a full disk,
        // an I/O error); then there is nothing left to undo.
        qWarning("rollback failed: %s", e.what());
    }
}

void TSQLiteTransaction::Commit()
{
    FDb.Exec(QStringLiteral("RELEASE qf_operation;"));
    FCommitted = true;
}
