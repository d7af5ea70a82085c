#pragma once

#include <QString>

namespace Paths {

// Full path of the running executable.
QString executablePath();
// The folder of the running executable, ending in a path separator.
QString executableFolder();
// $XDG_CONFIG_HOME/qlform/ (default ~/.config/qlform/), ending in a path separator.
QString configFolder();
// $XDG_DATA_HOME (default ~/.local/share), without a trailing separator.
QString dataHome();
// Appends a path separator when the text does not end in one.
QString withTrailingSeparator(const QString &path);
// Whether a and b name one existing file, however spelled and through any
// symbolic links (same device and inode).
bool sameFile(const QString &a, const QString &b);

} // namespace Paths
