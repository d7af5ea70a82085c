#pragma once

#include <QString>
#include <QStringList>

// Where the program finds the data it ships and keeps each user's own copies.
//  - Application folder (what ./run.sh installs, and a build tree): help,
//    database and the default catalog "templates" all beside the executable.
//  - System-wide (a package under a prefix such as /usr): the executable in
//    PREFIX/bin, the shipped data read-only in PREFIX/share/quillform, and each
//    user's database and "templates" catalog in $XDG_DATA_HOME/quillform.
struct TDataLayout {
    bool SystemWide = false;
    // Help pages, and in the system-wide layout the originals of the user's
    // copies; ends in a path separator.
    QString SharedFolder;
    // The folder the settings use as "the executable's folder": the default
    // database and the default catalog live here; ends in a path separator.
    QString UserFolder;

    QString HelpFile() const { return SharedFolder + QStringLiteral("help/index.html"); }
    QString DatabaseFile() const { return UserFolder + QStringLiteral("qlform_db.db"); }
    QString CatalogFolder() const { return UserFolder + QStringLiteral("templates"); }

    // Decided by what is installed where: help beside the executable is an
    // application folder; an executable in PREFIX/bin with the help in
    // PREFIX/share/quillform is system-wide; anything else (a build tree) is
    // treated as an application folder. dataHome is $XDG_DATA_HOME's value.
    static TDataLayout forExecutable(const QString &executableFolder, const QString &dataHome);
    // The running program's layout.
    static TDataLayout current();

    // System-wide only (a no-op otherwise): gives the user a copy of the shipped
    // database and of the sample catalog where they have none yet. Never
    // replaces or merges into what exists, never writes to SharedFolder, and a
    // failed copy leaves nothing half-made behind. Returns one message per
    // copy that failed, naming the path and the reason; empty when all is well.
    QStringList prepareUserFolder() const;
};
