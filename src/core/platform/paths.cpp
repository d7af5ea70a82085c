/*
 * Locates the executable and the XDG config and data folders, and compares two paths by device and
 * inode.
 */
#include "core/platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace Paths {

QString executablePath()
{
    // /proc/self/exe works before QCoreApplication exists (module start).
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return target;
}

QString executableFolder()
{
    return withTrailingSeparator(QFileInfo(executablePath()).absolutePath());
}

QString configFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored here too, as for XDG_DATA_HOME below.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return withTrailingSeparator(base) + QStringLiteral("qlform/");
}

QString dataHome()
{
    // A relative value is invalid by the XDG rules and ignored.
    const QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return QDir::homePath() + QStringLiteral("/.local/share");
    // cleanPath drops a trailing separator, so /data/share/ gives /data/share.
    return QDir::cleanPath(base);
}

QString withTrailingSeparator(const QString &path)
{
    // Empty text gives "/".
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    // stat follows symbolic links; the answer is false when either path cannot be stat'ed, so a
    // missing file never matches.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

} // namespace Paths
