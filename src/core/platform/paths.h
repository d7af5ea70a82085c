#pragma once

#include <QString>

namespace Paths {

// Full path of the running executable.
QString executablePath();
// The folder of the running executable, ending in a path separator.
QString executableFolder();
// $XDG_CONFIG_HOME/qlform/ (default ~/.config/qlform/), ending in a path separator.
QString configFolder();
// Appends a path separator when the text does not end in one.
QString withTrailingSeparator(const QString &path);

} // namespace Paths
