#pragma once

#include "core/catalog/ifileoperations.h"
#include "core/platform/iprompter.h"

#include <QString>

// The file routines behind adding, removing, renaming and moving templates
// and catalog folders. They ask through the prompter and touch the disk
// only through the file operations. Folders are passed with a trailing
// separator.

namespace CatalogTexts {
// "\n\r" (line feed, then carriage return) is the line break these texts
// have always carried.
inline const QString TemplateExists = QStringLiteral("Template with such name already exists.\n\rRewrite?");
inline const QString CatalogExists = QStringLiteral("Catalog with such name already exists.\n\rRewrite?");
inline const QString RemoveTemplate = QStringLiteral("Remove the template %1?");
inline const QString RemoveCatalog = QStringLiteral("Remove the catalog of templates %1?");
// The new name is named too: the user sees what the entry will be called.
inline const QString RenameTemplate = QStringLiteral("Rename the template %1 to %2?");
inline const QString RenameCatalog = QStringLiteral("Rename the catalog of templates %1 to %2?");
inline const QString MoveTemplate = QStringLiteral("Move the template %1?");
inline const QString MoveCatalog = QStringLiteral("Move the catalog of templates %1?");
inline const QString FailedCopy = QStringLiteral("Failed copy file %1!");
inline const QString FailedDelete = QStringLiteral("Failed delete file %1!");
inline const QString FailedRename = QStringLiteral("Failed rename %1!");
inline const QString FailedMove = QStringLiteral("Failed move %1!");
inline const QString FailedCreateFolder = QStringLiteral("Failed create folder %1!");
inline const QString FirstRootNotRemovable = QStringLiteral("The root catalog \"templates\" it is impossible delete.");
inline const QString InvalidName = QStringLiteral("The name \"%1\" can not be used.");
inline const QString MoveIntoItself = QStringLiteral("The catalog %1 can not be moved into itself.");
inline const QString TargetHoldsSource = QStringLiteral("%1 can not be replaced: it holds the catalog being moved.");
inline const QString TemplateInputCaption = QStringLiteral("Name of template");
inline const QString TemplateInputPrompt = QStringLiteral("Input name of template");
inline const QString CatalogInputCaption = QStringLiteral("Name of catalog");
inline const QString CatalogInputPrompt = QStringLiteral("Input name of catalog");
} // namespace CatalogTexts

// The last component of path after dropping one trailing separator: a
// folder's own name for a folder path.
QString LastPathComponent(const QString &path);
// The folder that holds path, with a trailing separator.
QString FolderPart(const QString &path);
// A file name's extension from its last dot on (".rtf"); empty without a dot.
QString FileExtension(const QString &name);
// Whether a typed name can name an entry inside a folder: not empty, not
// "." or "..", and no separator (which would reach into other folders).
bool IsUsableEntryName(const QString &name);

// Asks what to do when folder + name is taken by a file or folder: Yes
// (replace it), No (name now holds a free name, typed at the input box and
// given extension in place of whatever extension was typed) or Cancel.
// Returns No at once, asking nothing, when the name is free. A typed name
// that cannot be used is refused with a message and counts as Cancel.
TPromptAnswer ResolveTemplateNameConflict(IPrompter &prompter, IFileOperations &files, const QString &folder,
                                          QString &name, const QString &extension);
// The same for a folder name; the typed name is used as typed.
TPromptAnswer ResolveCatalogNameConflict(IPrompter &prompter, IFileOperations &files, const QString &folder,
                                         QString &name);

// Deletes folder with everything in it. A symbolic link is removed itself,
// never followed, also when folder is one. A file that cannot be deleted is
// reported as "Failed delete file %s!" and stops the deletion, leaving the
// rest in place. True when the folder is gone.
bool DeleteFolderTree(IPrompter &prompter, IFileOperations &files, const QString &folder);

// Copies source to dest through a temporary file renamed into place. False,
// touching nothing, when it cannot, and when dest is source itself.
bool CopyTemplateFile(IFileOperations &files, const QString &source, const QString &dest);

// Whether path is folder or lies inside it, after resolving links.
bool IsInsideFolder(const QString &path, const QString &folder);

enum class TTransferKind { Rename, Move };
enum class TTransferStatus {
    Unchanged, // cancelled, refused, or the target was the entry itself
    Done,
    Failed, // reported to the user; the entry is where it was
};
struct TTransferResult {
    TTransferStatus Status = TTransferStatus::Unchanged;
    QString Name;          // the entry's name now
    QString Path;          // the entry's path now
    bool Replaced = false; // an entry of that name was replaced
};

// Renames (destFolder is source's own folder) or moves the template file or
// folder source to destFolder + name: confirms, resolves a name conflict,
// and changes the disk. Replacing never deletes the entry itself or a
// folder that holds it.
TTransferResult TransferCatalogEntry(IPrompter &prompter, IFileOperations &files, TTransferKind kind,
                                     const QString &source, const QString &destFolder, const QString &name);
