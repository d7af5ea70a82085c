#pragma once

#include <QFile>
#include <QString>

// Where removed templates and folders go. The desktop's trash keeps them
// for the user to restore; tests put one in front that records or fails.
class ITrashCan {
public:
    virtual ~ITrashCan() = default;
    // Moves the file or folder at path to the trash; false when there is no
    // trash for it (or the move failed), and path is then untouched.
    virtual bool moveToTrash(const QString &path) = 0;
};

// The desktop's trash (the freedesktop.org trash on Linux).
class TDesktopTrashCan final : public ITrashCan {
public:
    bool moveToTrash(const QString &path) override { return QFile::moveToTrash(path); }
};
