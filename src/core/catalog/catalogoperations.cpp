#include "core/catalog/catalogoperations.h"

#include "core/catalog/catalogfiles.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {

const QChar Separator = QLatin1Char('/');

QString title()
{
    return QCoreApplication::applicationName();
}

QString withoutTrailingSeparator(const QString &path)
{
    return path.size() > 1 && path.endsWith(Separator) ? path.chopped(1) : path;
}

bool entryExists(IFileOperations &files, const QString &path)
{
    return files.fileId(path, false).has_value();
}

// Whether two paths name one entry (links taken for themselves).
bool isSameEntry(IFileOperations &files, const QString &a, const QString &b)
{
    const std::optional<TFileId> first = files.fileId(a, false);
    return first && first == files.fileId(b, false);
}

bool refuseUnusableName(IPrompter &prompter, const QString &name)
{
    if (IsUsableEntryName(name))
        return false;
    prompter.showMessage(CatalogTexts::InvalidName.arg(name));
    return true;
}

// The conflict loop both prompts share; newName turns a typed text into the
// name tested next.
template<typename NewName>
TPromptAnswer resolveConflict(IPrompter &prompter, IFileOperations &files, const QString &folder, QString &name,
                              const QString &question, const QString &caption, const QString &label, NewName newName)
{
    QString candidate = name;
    while (entryExists(files, folder + candidate)) {
        const TPromptAnswer answer = prompter.askYesNoCancel(title(), question);
        if (answer == TPromptAnswer::Yes)
            name = candidate; // the entry to replace
        if (answer != TPromptAnswer::No)
            return answer;
        const std::optional<QString> typed = prompter.inputText(caption, label, candidate);
        if (!typed || refuseUnusableName(prompter, *typed))
            return TPromptAnswer::Cancel;
        candidate = newName(*typed);
        if (refuseUnusableName(prompter, candidate))
            return TPromptAnswer::Cancel;
    }
    name = candidate;
    return TPromptAnswer::No;
}

QString transferQuestion(TTransferKind kind, bool folder, const QString &source, const QString &name)
{
    const QString current = folder ? LastPathComponent(source) : QFileInfo(source).fileName();
    if (kind == TTransferKind::Rename)
        return (folder ? CatalogTexts::RenameCatalog : CatalogTexts::RenameTemplate).arg(current, name);
    return (folder ? CatalogTexts::MoveCatalog : CatalogTexts::MoveTemplate).arg(current);
}

// Whether source lies on another file system than destFolder, where a rename
// cannot carry it.
bool crossesFileSystems(IFileOperations &files, const QString &source, const QString &destFolder)
{
    const std::optional<TFileId> from = files.fileId(withoutTrailingSeparator(source), false);
    const std::optional<TFileId> to = files.fileId(withoutTrailingSeparator(destFolder), true);
    return from && to && from->Device != to->Device;
}

bool sameNames(QList<TFolderEntry> a, QList<TFolderEntry> b)
{
    const auto byName = [](const TFolderEntry &x, const TFolderEntry &y) { return x.Name < y.Name; };
    std::sort(a.begin(), a.end(), byName);
    std::sort(b.begin(), b.end(), byName);
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const TFolderEntry &x, const TFolderEntry &y) {
        return x.Name == y.Name && x.IsFolder == y.IsFolder;
    });
}

// Copies the file or folder tree source to target, which does not exist, and
// checks the copy: every file's bytes, every folder's entries.
bool copyVerified(IFileOperations &files, const QString &source, const QString &target, bool folder)
{
    if (!folder)
        return files.copyFile(source, target) && files.sameContents(source, target);
    const std::optional<QList<TFolderEntry>> entries = files.listFolder(source);
    if (!entries || !files.makeFolder(target))
        return false;
    for (const TFolderEntry &entry : *entries)
        if (!copyVerified(files, source + Separator + entry.Name, target + Separator + entry.Name, entry.IsFolder))
            return false;
    const std::optional<QList<TFolderEntry>> copied = files.listFolder(target);
    return copied && sameNames(*entries, *copied);
}

// Removes a file or a folder tree; false when something stayed.
bool removeEntry(IPrompter &prompter, IFileOperations &files, const QString &path, bool folder)
{
    if (folder)
        return DeleteFolderTree(prompter, files, path + Separator);
    if (files.removeFile(path))
        return true;
    prompter.showError(CatalogTexts::FailedDelete.arg(LastPathComponent(path)));
    return false;
}

// Moves source to target across file systems: a copy, checked, and only then
// the source removed. A failed copy leaves nothing of itself behind.
bool moveAcross(IPrompter &prompter, IFileOperations &files, const QString &source, const QString &target, bool folder)
{
    const QString from = withoutTrailingSeparator(source);
    if (!copyVerified(files, from, target, folder)) {
        if (files.fileId(target, false))
            removeEntry(prompter, files, target, folder);
        return false;
    }
    // The move has happened once the copy is complete; a source that cannot
    // be removed entirely is reported, and the copy stays.
    removeEntry(prompter, files, from, folder);
    return true;
}

// A free hidden name beside name in folder, to keep a replaced entry until
// the entry replacing it is in place.
QString asideName(IFileOperations &files, const QString &folder, const QString &name)
{
    for (int n = 1;; ++n) {
        const QString candidate = folder + QLatin1Char('.') + name + QStringLiteral(".quillform-replaced")
            + (n > 1 ? QString::number(n) : QString());
        if (!entryExists(files, candidate))
            return candidate;
    }
}

TTransferResult failed(IPrompter &prompter, TTransferKind kind, const QString &source)
{
    prompter.showError(
        (kind == TTransferKind::Rename ? CatalogTexts::FailedRename : CatalogTexts::FailedMove).arg(source));
    return {TTransferStatus::Failed, {}, {}, false};
}

} // namespace

QString LastPathComponent(const QString &path)
{
    const QString trimmed = withoutTrailingSeparator(path);
    return trimmed.mid(trimmed.lastIndexOf(Separator) + 1);
}

QString FolderPart(const QString &path)
{
    const QString trimmed = withoutTrailingSeparator(path);
    return trimmed.left(trimmed.lastIndexOf(Separator) + 1);
}

QString FileExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

bool IsUsableEntryName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(Separator)
        && !name.contains(QChar(0));
}

TPromptAnswer ResolveTemplateNameConflict(IPrompter &prompter, IFileOperations &files, const QString &folder,
                                          QString &name, const QString &extension)
{
    return resolveConflict(prompter, files, folder, name, CatalogTexts::TemplateExists,
                           CatalogTexts::TemplateInputCaption, CatalogTexts::TemplateInputPrompt,
                           [&extension](const QString &typed) {
                               // Whatever follows the first dot is replaced, so the
                               // file keeps claiming the format it has.
                               return typed.left(typed.indexOf(QLatin1Char('.'))) + extension;
                           });
}

TPromptAnswer ResolveCatalogNameConflict(IPrompter &prompter, IFileOperations &files, const QString &folder,
                                         QString &name)
{
    // Dots are ordinary in folder names here, so the typed name is kept whole.
    return resolveConflict(prompter, files, folder, name, CatalogTexts::CatalogExists,
                           CatalogTexts::CatalogInputCaption, CatalogTexts::CatalogInputPrompt,
                           [](const QString &typed) { return typed; });
}

bool DeleteFolderTree(IPrompter &prompter, IFileOperations &files, const QString &folder)
{
    const QString path = withoutTrailingSeparator(folder);
    const std::optional<TFileId> own = files.fileId(path, false);
    if (own && own != files.fileId(path, true))
        return files.removeFile(path); // a link: what it points to is not ours to delete
    const QString prefix = path + Separator;
    const std::optional<QList<TFolderEntry>> entries = files.listFolder(path);
    for (const TFolderEntry &entry : entries.value_or(QList<TFolderEntry>())) {
        if (entry.IsFolder) {
            if (!DeleteFolderTree(prompter, files, prefix + entry.Name + Separator))
                return false;
        } else if (!files.removeFile(prefix + entry.Name)) {
            prompter.showError(CatalogTexts::FailedDelete.arg(entry.Name));
            return false;
        }
    }
    return files.removeFolder(path);
}

bool CopyTemplateFile(IFileOperations &files, const QString &source, const QString &dest)
{
    // Writing onto the source itself would empty it before reading it.
    const std::optional<TFileId> from = files.fileId(source, true);
    if (!from || from == files.fileId(dest, true))
        return false;
    return files.copyFile(source, dest);
}

bool IsInsideFolder(const QString &path, const QString &folder)
{
    const QString inner = QFileInfo(withoutTrailingSeparator(path)).canonicalFilePath();
    const QString outer = QFileInfo(withoutTrailingSeparator(folder)).canonicalFilePath();
    if (inner.isEmpty() || outer.isEmpty())
        return false;
    return inner == outer || inner.startsWith(withoutTrailingSeparator(outer) + Separator);
}

TTransferResult TransferCatalogEntry(IPrompter &prompter, IFileOperations &files, TTransferKind kind,
                                     const QString &source, const QString &destFolder, const QString &name)
{
    if (refuseUnusableName(prompter, name))
        return {};
    const bool folder = IsDirectoryPath(source);
    if (folder && kind == TTransferKind::Move && IsInsideFolder(destFolder, source)) {
        prompter.showMessage(CatalogTexts::MoveIntoItself.arg(LastPathComponent(source)));
        return {};
    }
    if (!prompter.confirmYesCancel(title(), transferQuestion(kind, folder, source, name)))
        return {};
    // The entry found under the new name may be the entry itself (a case-
    // insensitive file system, a hard link): nothing is to be done then.
    QString newName = name;
    if (isSameEntry(files, source, destFolder + newName))
        return {};
    const TPromptAnswer answer = folder ? ResolveCatalogNameConflict(prompter, files, destFolder, newName)
                                        : ResolveTemplateNameConflict(prompter, files, destFolder, newName,
                                                                      FileExtension(QFileInfo(source).fileName()));
    if (answer == TPromptAnswer::Cancel)
        return {};
    const QString target = destFolder + newName;
    if (isSameEntry(files, source, target))
        return {};
    const bool replacing = answer == TPromptAnswer::Yes && entryExists(files, target);
    if (replacing && folder && IsInsideFolder(source, target)) {
        prompter.showMessage(CatalogTexts::TargetHoldsSource.arg(target));
        return {};
    }
    const bool across = crossesFileSystems(files, source, destFolder);
    // A file renamed over another replaces it in one step. A folder cannot be
    // renamed over a non-empty one, and a copy across file systems takes
    // time: there the entry replaced is first moved aside, removed once the
    // move has succeeded and put back when it failed.
    QString aside;
    if (replacing && (folder || across)) {
        aside = asideName(files, destFolder, newName);
        if (!files.rename(target, aside))
            return failed(prompter, kind, source);
    }
    const bool replacedIsFolder = !aside.isEmpty() && files.isFolder(aside);
    const bool moved = across ? moveAcross(prompter, files, source, target, folder) : files.rename(source, target);
    if (!moved) {
        if (!aside.isEmpty() && !files.rename(aside, target))
            prompter.showError(CatalogTexts::FailedRename.arg(aside));
        return failed(prompter, kind, source);
    }
    if (!aside.isEmpty())
        removeEntry(prompter, files, aside, replacedIsFolder);
    return {TTransferStatus::Done, newName, target, replacing};
}
