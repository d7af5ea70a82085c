#pragma once

#include <QString>

// Hands files to the desktop's applications. Tests record the calls instead
// of opening windows.
class IDesktop {
public:
    virtual ~IDesktop() = default;
    // Opens the file with the desktop's default application for its type;
    // false when there is none or it could not be started.
    virtual bool openDocument(const QString &path) = 0;
};
