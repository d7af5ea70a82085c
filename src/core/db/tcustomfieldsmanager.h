#pragma once

#include "core/db/profilerecords.h"

class TSQLiteDB;

// The custom tag/value rows of one profile. Borrows the connection; every
// operation passes on ESQLiteError from the engine.
class TCustomFieldsManager {
public:
    TCustomFieldsManager(TSQLiteDB &db, int profileId) : FDb(db), FProfileId(profileId) {}

    int Count();
    // Throws TPMException "Invalid index range!" for a position outside
    // 0 .. Count()-1.
    void GetField(int index, TCustomFieldData &field);
    // Id -1, texts untouched, when the profile has no such row.
    void GetFieldById(int rowId, TCustomFieldData &field);
    void AddField(const TCustomFieldData &field);
    void UpdateField(int rowId, const QString &tagName, const QString &tagValue);
    void DeleteField(int rowId);

private:
    TSQLiteDB &FDb;
    int FProfileId;
};
