#pragma once

#include <QString>

extern const QString AppProductName;
// The running executable's file version, read from its version block at
// start-up; the version compiled into the program when there is no valid block.
extern QString AppVersion;
extern const QString AppWebSite;

// Reads AppVersion from the executable's version block. Never throws: without
// a valid block AppVersion keeps the compiled-in version and the reason is
// returned (empty on success).
QString LoadAppVersion(const QString &executablePath);
