#pragma once

#include "core/db/profilerecords.h"

class TSQLiteDB;

// The auto-fill rows of one profile. Borrows the connection; every operation
// passes on ESQLiteError from the engine.
class TAutoFillManager {
public:
    TAutoFillManager(TSQLiteDB &db, int profileId) : FDb(db), FProfileId(profileId) {}

    int Count();
    // Throws TPMException "Invalid index range!" for a position outside
    // 0 .. Count()-1.
    void GetField(int index, TAutoFillData &field);
    void SetValueByControl(const QString &controlName, const QString &value);
    void SetTagName(int rowId, const QString &tagName);

private:
    TSQLiteDB &FDb;
    int FProfileId;
};
