/*
 * Opens a path with the desktop's default application: text containing "://" is treated as a URL,
 * anything else as a local file.
 */
#include "ui/support/qtdesktop.h"

#include <QDesktopServices>
#include <QUrl>

bool TQtDesktop::openDocument(const QString &path)
{
    const QUrl url = path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path);
    return QDesktopServices::openUrl(url);
}
