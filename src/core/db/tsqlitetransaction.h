#pragma once

class TSQLiteDB;

// Makes the statements of one operation all-or-nothing: what they changed is
// rolled back unless Commit() is reached. Built on a savepoint, so it also
// works inside a transaction that a caller has already begun.
class TSQLiteTransaction {
public:
    // Throws ESQLiteError when the savepoint cannot be set.
    explicit TSQLiteTransaction(TSQLiteDB &db);
    // Rolls back when not committed; a failing rollback is logged, not thrown.
    ~TSQLiteTransaction();

    TSQLiteTransaction(const TSQLiteTransaction &) = delete;
    TSQLiteTransaction &operator=(const TSQLiteTransaction &) = delete;

    // Throws ESQLiteError; the changes are then rolled back by the destructor.
    void Commit();

private:
    TSQLiteDB &FDb;
    bool FCommitted = false;
};
