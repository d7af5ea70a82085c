/*
 * Decides where shipped data and per-user data live, and seeds a system-wide user's folder.
 * forExecutable looks only for help/index.html: first beside the executable, then under
 * ../share/quillform when the executable sits in a folder named bin. prepareUserFolder copies the
 * shipped database and the templates catalog into UserFolder, each only when nothing stands at its
 * target path. It collects failure messages instead of throwing. Files go through
 * CopyFileAtomically, and the catalog is built in a staging folder that is renamed into place.
 */
#include "core/platform/datalayout.h"

#include "core/platform/paths.h"
#include "core/platform/tatomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QString HelpIndex = QStringLiteral("help/index.html");

bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

// Something at the path, even a dangling link: it is the user's and stays.
bool occupied(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a dangling link reads as absent; isSymLink still counts it as the
    // user's.
    return info.exists() || info.isSymLink();
}

// Copies one file through a temporary that is renamed into place. Throws
// nothing; the reason is returned (empty on success).
QString copyFile(const QString &from, const QString &to)
{
    try {
        CopyFileAtomically(from, to);
        return {};
    } catch (const EWriteError &e) {
        // Only EWriteError is turned into a message; any other exception propagates.
        return e.message();
    }
}

// Copies a folder's files and sub-folders (links are not followed: the
// shipped catalog has none, and a link could lead anywhere).
QString copyTree(const QString &from, const QString &to)
{
    const QDir source(from);
    const QFileInfoList entries =
        source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Links are skipped whether they point at files or at folders.
        if (entry.isSymLink())
            continue;
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            // mkdir, not mkpath: inside a fresh staging folder the target is expected not to exist
            // yet.
            if (!QDir().mkdir(target))
                return target + QStringLiteral(": cannot create the folder");
            // The first error ends the whole copy; whatever was copied stays in staging, which is
            // removed on failure.
            if (QString error = copyTree(entry.filePath(), target); !error.isEmpty())
                return error;
        } else if (QString error = copyFile(entry.filePath(), target); !error.isEmpty()) {
            return error;
        }
    }
    return {};
}

} // namespace

TDataLayout TDataLayout::forExecutable(const QString &executableFolder, const QString &dataHome)
{
    TDataLayout layout;
    // The folder is normalized and ends in a separator, so names are appended directly: "/usr/bin"
    // becomes "/usr/bin/".
    const QString folder = Paths::withTrailingSeparator(QDir::cleanPath(executableFolder));
    layout.SharedFolder = folder;
    layout.UserFolder = folder;
    // Help beside the executable wins, even inside a bin folder.
    if (isFile(folder + HelpIndex))
        return layout;
    QDir prefix(folder);
    // For "/usr/bin/" the prefix becomes "/usr"; cdUp fails at the root, which then stays an
    // application folder.
    if (prefix.dirName() != QLatin1String("bin") || !prefix.cdUp())
        return layout;
    const QString shared = Paths::withTrailingSeparator(prefix.absoluteFilePath(QStringLiteral("share/quillform")));
    if (!isFile(shared + HelpIndex))
        return layout;
    layout.SystemWide = true;
    layout.SharedFolder = shared;
    // With dataHome "/home/u/.local/share" this gives "/home/u/.local/share/quillform/".
    layout.UserFolder = Paths::withTrailingSeparator(QDir::cleanPath(dataHome)) + QStringLiteral("quillform/");
    return layout;
}

TDataLayout TDataLayout::current()
{
    return forExecutable(Paths::executableFolder(), Paths::dataHome());
}

QStringList TDataLayout::prepareUserFolder() const
{
    QStringList problems;
    if (!SystemWide)
        return problems;
    const QString shippedDatabase = SharedFolder + QStringLiteral("qlform_db.db");
    const QString shippedCatalog = SharedFolder + QStringLiteral("templates");
    const bool wantDatabase = isFile(shippedDatabase) && !occupied(DatabaseFile());
    const bool wantCatalog = QFileInfo(shippedCatalog).isDir() && !occupied(CatalogFolder());
    // Nothing to copy: the user folder is not even created.
    if (!wantDatabase && !wantCatalog)
        return problems;
    if (!QDir().mkpath(UserFolder)) {
        problems << UserFolder + QStringLiteral(": cannot create the folder for your database and templates");
        return problems;
    }
    if (wantDatabase) {
        if (const QString error = copyFile(shippedDatabase, DatabaseFile()); !error.isEmpty())
            problems << QStringLiteral("Cannot copy the profile database: %1").arg(error);
    }
    if (wantCatalog) {
        // Filled under a temporary name and renamed whole, so an interrupted
        // copy never passes for the user's catalog on the next start.
        QTemporaryDir staging(UserFolder + QStringLiteral(".templates-XXXXXX"));
        QString error;
        if (!staging.isValid())
            error = UserFolder + QStringLiteral(": ") + staging.errorString();
        else if (error = copyTree(shippedCatalog, staging.path()); error.isEmpty()) {
            // setAutoRemove(false) stops the destructor from deleting what is now the catalog. On
            // every failure path the staging folder is removed automatically.
            if (QDir().rename(staging.path(), CatalogFolder()))
                staging.setAutoRemove(false);
            else
                error = CatalogFolder() + QStringLiteral(": cannot create the folder");
        }
        if (!error.isEmpty())
            problems << QStringLiteral("Cannot copy the sample templates: %1").arg(error);
    }
    return problems;
}
