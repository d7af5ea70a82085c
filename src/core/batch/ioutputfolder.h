#pragma once

#include "core/platform/tatomicfile.h"

#include <QString>

// The file work of a batch in its output folder. The real one acts on the
// disk; tests put one in front of it that fails chosen calls, since
// permissions stop nothing when tests run as root.
class IOutputFolder {
public:
    virtual ~IOutputFolder() = default;

    using TMoveResult = ::TMoveResult;

    // Creates folder when it is missing, then a new private work folder
    // inside it, which proves that files can be created there. Returns the
    // work folder's path; throws EBatchError naming folder when it cannot.
    virtual QString makeWorkFolder(const QString &folder) = 0;
    // Removes a work folder made by makeWorkFolder with what it still holds.
    virtual void removeWorkFolder(const QString &workFolder) = 0;
    // Gives the file at from the path to, in the same file system, never
    // replacing what is at to (Exists then). error receives the reason of a
    // failure. The batch takes its names through MoveToFreeName with this.
    virtual TMoveResult moveNoReplace(const QString &from, const QString &to, QString *error) = 0;
};
