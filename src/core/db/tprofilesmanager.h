#pragma once

#include "core/db/profilerecords.h"

class TSQLiteDB;

// The rows of qf_profiles, and the creation and removal of a profile with its
// auto-fill and custom rows. Borrows the connection. Every operation passes on
// ESQLiteError from the engine.
class TProfilesManager {
public:
    explicit TProfilesManager(TSQLiteDB &db) : FDb(db) {}

    int Count();
    // Position in the table's own order. Throws TPMException "Invalid index
    // range!" for a position outside 0 .. Count()-1.
    void GetProfile(int index, TProfileData &profile);
    // Id 0 and empty texts when no profile has the id.
    void GetProfileById(int id, TProfileData &profile);
    QString GetDescription(int id);
    // Adds the profile with a copy of every default auto-fill row, all or
    // nothing; returns the new id (profile.Id is not read).
    int AddProfile(const TProfileData &profile);
    void UpdateProfile(const TProfileData &profile);
    // Removes the profile and its auto-fill and custom rows, all or nothing.
    void DeleteProfile(int id);
    // The profile's auto-fill and custom tag/value pairs, equal pairs once,
    // ordered by tag name and then value.
    void GetAutoFillTags(int id, TAutoFillTags &tags);

private:
    TSQLiteDB &FDb;
};
