/*
 * Carries out the catalog's menu commands and the tree's rename and move requests against the
 * disk, then patches only the affected tree nodes instead of listing the tree again. Most commands
 * run their steps through guarded, which hands them to RunShowingErrors with the prompter, so a
 * failure is shown there and the slot still returns. File work goes through FFiles and removal
 * through FTrash; each is either injected or owned by this object. The constructor connects the
 * tree's RenameRequested and MoveRequested signals to RenameNode and MoveNode. Successful renames
 * and moves emit EntryMoved, and removals of templates or folders emit EntryRemoved.
 */
#include "ui/catalog/tcatalogcommands.h"

#include "core/catalog/catalogfiles.h"
#include "core/catalog/catalogoperations.h"
#include "core/catalog/tdiskfileoperations.h"
#include "core/platform/idesktop.h"
#include "core/platform/iprompter.h"
#include "core/settings/tqfoptions.h"
#include "ui/catalog/itrashcan.h"
#include "ui/catalog/tcatalogtree.h"
#include "ui/support/showingerrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Base name for a folder made by AddCatalogFolder; when it is taken, a number from 1 up is
// appended, giving newtemplates1, newtemplates2 and so on.
const QString NewCatalogName = QStringLiteral("newtemplates");
// How deep and how many folders "Move to..." lists, so that a catalog on a
// huge folder tree still answers at once.
constexpr int MaxMoveTargetDepth = 8;
// moveTargets stops adding once the list holds this many, counted over all catalogs together
// rather than per catalog.
constexpr int MaxMoveTargets = 500;

// The suffix is compared without regard to case, so DOCX counts; an empty suffix (a name with no
// dot) does not.
bool isTemplateExtension(const QString &suffix)
{
    const QString lower = suffix.toLower();
    return lower == QLatin1String("doc") || lower == QLatin1String("docx") || lower == QLatin1String("rtf");
}

// Already listed descendants follow their folder to its new path.
void refreshDescendantPaths(QTreeWidgetItem *node)
{
    // Each child's path is rebuilt from this node's path, with a trailing separator, plus the
    // child's own name, and then the child recurses. One call after a rename or move therefore
    // fixes the whole subtree. Items without catalog data end the walk for their branch.
    const TTemplTreeData *data = TCatalogTree::NodeData(node);
    if (!data)
        return;
    const QString prefix = WithTrailingSeparator(data->Path);
    for (int i = 0; i < node->childCount(); ++i) {
        TCatalogTreeItem *child = TCatalogTree::CatalogItem(node->child(i));
        if (!child)
            continue;
        TTemplTreeData moved = child->Data();
        moved.Path = prefix + moved.Name;
        child->SetData(moved);
        refreshDescendantPaths(child);
    }
}

// Scans only the direct children and returns the first whose name matches exactly; null when none
// does.
TCatalogTreeItem *childNamed(QTreeWidgetItem *parent, const QString &name)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (const TTemplTreeData *data = TCatalogTree::NodeData(parent->child(i)); data && data->Name == name)
            return TCatalogTree::CatalogItem(parent->child(i));
    return nullptr;
}

// The node new entries go under: a template's folder, else the node itself.
TCatalogTreeItem *targetOf(TCatalogTreeItem *node)
{
    // A template yields its parent, which can be null when the parent is not a catalog item;
    // callers treat null as having nowhere to add.
    if (node->Kind() == TCatalogNodeKind::Template)
        return TCatalogTree::CatalogItem(node->parent());
    return node;
}

} // namespace

// A null files or trash makes this object create and own a default, and the reference is bound to
// it. The owned pointers are declared before the references they feed, so they exist by the time
// the references are bound.
TCatalogCommands::TCatalogCommands(TCatalogTree &tree, IPrompter &prompter, IDesktop &desktop, IFileOperations *files,
                                   QObject *parent, ITrashCan *trash)
    : QObject(parent),
      FTree(tree),
      FPrompter(prompter),
      FDesktop(desktop),
      FOwnFiles(files ? nullptr : std::make_unique<TDiskFileOperations>()),
      FFiles(files ? *files : *FOwnFiles),
      FOwnTrash(trash ? nullptr : std::make_unique<TDesktopTrashCan>()),
      FTrash(trash ? *trash : *FOwnTrash)
{
    // Label edits and drags in the tree reach the disk only through these two connections.
    connect(&FTree, &TCatalogTree::RenameRequested, this, &TCatalogCommands::RenameNode);
    connect(&FTree, &TCatalogTree::MoveRequested, this, &TCatalogCommands::MoveNode);
}

TCatalogCommands::~TCatalogCommands() = default;

bool TCatalogCommands::guarded(const std::function<bool()> &work)
{
    bool done = false;
    // If work does not run to its end, done keeps false, so the caller sees no change.
    RunShowingErrors(FPrompter, [&] { done = work(); });
    return done;
}

TCatalogTreeItem *TCatalogCommands::selectedOrTopNode()
{
    if (TCatalogTreeItem *node = FTree.SelectedNode())
        return node;
    // With nothing selected, the first top-level item is used and made current, so the user sees
    // where the new entry went.
    TCatalogTreeItem *top = TCatalogTree::CatalogItem(FTree.topLevelItem(0));
    if (top)
        FTree.setCurrentItem(top);
    return top;
}

void TCatalogCommands::removeSiblingNamed(QTreeWidgetItem *parent, const QString &name, const QTreeWidgetItem *keep)
{
    // The entry it showed was replaced on disk.
    for (int i = parent->childCount() - 1; i >= 0; --i) {
        // Runs from the last child down, because deleting a child shifts the indexes of the
        // children after it. keep is the node that has just taken the name, so only stale
        // duplicates are deleted.
        QTreeWidgetItem *child = parent->child(i);
        const TTemplTreeData *data = TCatalogTree::NodeData(child);
        if (child != keep && data && data->Name == name)
            delete child;
    }
}

void TCatalogCommands::AddTemplateFile()
{
    guarded([this] {
        const std::optional<QString> chosen = FPrompter.chooseOpenFile(TemplateFilter);
        // A cancelled file dialog ends the command with nothing changed.
        if (!chosen)
            return false;
        const QString source = *chosen;
        QString name = QFileInfo(source).fileName();
        TCatalogTreeItem *selected = selectedOrTopNode();
        TCatalogTreeItem *target = selected ? targetOf(selected) : nullptr;
        if (!target)
            return false;
        const QString path = target->Data().Path;
        // A directory path gets its trailing separator; any other path is cut to its folder part,
        // so the copy always lands in a folder.
        const QString folder = IsDirectoryPath(path) ? WithTrailingSeparator(path) : FolderPart(path);
        // Only a Cancel answer stops here; any other answer goes on to copy to folder + name.
        if (ResolveTemplateNameConflict(FPrompter, FFiles, folder, name, FileExtension(name)) == TPromptAnswer::Cancel)
            return false;
        if (!CopyTemplateFile(FFiles, source, folder + name)) {
            FPrompter.showError(CatalogTexts::FailedCopy.arg(source));
            return false;
        }
        // A replaced file keeps its node; the tree never shows one file twice.
        if (!childNamed(target, name))
            FTree.AddNode(target, {name, folder + name, true});
        return true;
    });
}

void TCatalogCommands::AddCatalogFolder()
{
    guarded([this] {
        TCatalogTreeItem *selected = selectedOrTopNode();
        TCatalogTreeItem *target = selected ? targetOf(selected) : nullptr;
        if (!target)
            return false;
        const QString folder = WithTrailingSeparator(target->Data().Path);
        // A second node for a folder that is already there would show it
        // twice; the next free numbered name is taken instead.
        QString name = NewCatalogName;
        // A name counts as taken while fileId returns a value for it. The loop tries newtemplates,
        // then newtemplates1, newtemplates2 and so on, until one is free.
        for (int n = 1; FFiles.fileId(folder + name, false); ++n)
            name = NewCatalogName + QString::number(n);
        if (!FFiles.makeFolder(folder + name)) {
            FPrompter.showError(CatalogTexts::FailedCreateFolder.arg(folder + name));
            return false;
        }
        // The false third field marks the new node as a folder rather than a template.
        FTree.AddNode(target, {name, folder + name, false});
        return true;
    });
}

void TCatalogCommands::RemoveSelectedNode()
{
    // The slot drops the result; the separate bool method lets its steps return early.
    guarded([this] { return removeSelectedNode(); });
}

bool TCatalogCommands::removeSelectedNode()
{
    TCatalogTreeItem *node = FTree.SelectedNode();
    if (!node)
        return false;
    // The first top-level catalog is never removed, whatever its kind.
    if (node == FTree.topLevelItem(0)) {
        FPrompter.showMessage(CatalogTexts::FirstRootNotRemovable);
        return false;
    }
    const QString title = QCoreApplication::applicationName();
    const TTemplTreeData data = node->Data();
    // Removing a root asks once and never touches the disk. While no options have been set, the
    // node still leaves the tree, but nothing is unregistered.
    if (node->Kind() == TCatalogNodeKind::Root) {
        if (!FPrompter.confirmYesCancel(title, CatalogTexts::RemoveCatalog.arg(LastPathComponent(data.Path))))
            return false;
        // A registered catalog may be any folder of the user's: removing it
        // unregisters it and leaves the folder alone.
        if (FOptions)
            FOptions->DeleteCatalog(data.Name);
        // No EntryRemoved is emitted for a root, since no file or folder went away.
        delete node;
        return true;
    }
    const bool folder = node->Kind() == TCatalogNodeKind::Folder;
    // Folders are named by their last path component and templates by their file name in both
    // confirmation prompts.
    const QString shown = folder ? LastPathComponent(data.Path) : QFileInfo(data.Path).fileName();
    const QString question = folder ? tr("Move the catalog of templates %1 and everything in it to the trash?")
                                    : tr("Move the template %1 to the trash?");
    if (!FPrompter.confirmYesCancel(title, question.arg(shown)))
        return false;
    // A folder that fails may be partly removed, so it is listed again from disk; a template that
    // fails stays as it was.
    if (!discard(data.Path, folder, shown)) {
        // What is left stays visible, as the disk now has it.
        if (folder)
            FTree.RefreshNode(node);
        return false;
    }
    // data was copied before the node is deleted, so its path is still valid for the signal.
    delete node;
    emit EntryRemoved(data.Path);
    return true;
}

bool TCatalogCommands::discard(const QString &path, bool folder, const QString &shownName)
{
    // A folder path is cleaned first, which drops its trailing separator before the trash sees it.
    if (FTrash.moveToTrash(folder ? QDir::cleanPath(path) : path))
        return true;
    // No trash on this file system (or none at all): deleting is final, so
    // the user says so first.
    const QString question = folder ? tr("There is no trash for %1. Delete the catalog and everything in it for good?")
                                    : tr("There is no trash for %1. Delete the template for good?");
    if (!FPrompter.confirmYesCancel(QCoreApplication::applicationName(), question.arg(shownName)))
        return false;
    // DeleteFolderTree takes the folder with its trailing separator, the reverse of the trash call
    // above.
    if (folder)
        return DeleteFolderTree(FPrompter, FFiles, WithTrailingSeparator(path));
    if (!FFiles.removeFile(path)) {
        FPrompter.showError(CatalogTexts::FailedDelete.arg(shownName));
        return false;
    }
    return true;
}

void TCatalogCommands::EditSelectedTemplate()
{
    guarded([this] {
        // Whatever node is selected is handed to the desktop, a folder as well as a template.
        const TTemplTreeData *data = TCatalogTree::NodeData(FTree.SelectedNode());
        if (!data)
            return false;
        if (!FDesktop.openDocument(data->Path)) {
            FPrompter.showError(QStringLiteral("No application could open %1.").arg(data->Path));
            return false;
        }
        return true;
    });
}

bool TCatalogCommands::RenameNode(TCatalogTreeItem *node, const QString &text)
{
    return guarded([&] {
        // Roots are never renamed, and a label left unchanged is no change.
        if (!node || node->Kind() == TCatalogNodeKind::Root || text == node->text(0))
            return false;
        const QString path = node->Data().Path;
        // A name typed without the template's extension keeps it: a file
        // without one would drop out of the catalog, lost to the user.
        QString name = text;
        // Renaming letter.docx to memo gives memo.docx. memo.rtf is kept as typed, and folders
        // always keep the text as typed.
        if (node->Data().IsTemplate && !isTemplateExtension(QFileInfo(text).suffix()))
            name += QLatin1Char('.') + QFileInfo(path).suffix();
        // Checked again because the appended extension can bring the name back to the current
        // label, as when letter is typed for letter.docx.
        if (name == node->text(0))
            return false;
        // From here on, result.Name is used rather than name, since the transfer reports the name
        // the entry actually has on disk.
        const TTransferResult result =
            TransferCatalogEntry(FPrompter, FFiles, TTransferKind::Rename, path, FolderPart(path), name);
        if (result.Status != TTransferStatus::Done)
            return false;
        // The replaced entry had its own node under the same parent; that node is deleted so the
        // name is shown only once.
        if (result.Replaced && node->parent())
            removeSiblingNamed(node->parent(), result.Name, node);
        node->SetData({result.Name, FolderPart(path) + result.Name, node->Data().IsTemplate});
        // Children of a renamed folder keep their old path prefix until this walk rewrites them.
        refreshDescendantPaths(node);
        emit EntryMoved(path, node->Data().Path);
        return true;
    });
}

bool TCatalogCommands::MoveNode(TCatalogTreeItem *node, TCatalogTreeItem *drop)
{
    return guarded([&] {
        // Refused are a top-level node, a drop on the node itself or on its current parent, and a
        // drop on a template.
        if (!node || !drop || !node->parent() || drop == node || drop == node->parent() || drop->Data().IsTemplate)
            return false;
        const QString source = node->Data().Path;
        const TTransferResult result =
            TransferCatalogEntry(FPrompter, FFiles, TTransferKind::Move, source,
                                 WithTrailingSeparator(drop->Data().Path), node->Data().Name);
        if (result.Status != TTransferStatus::Done)
            return false;
        if (result.Replaced)
            removeSiblingNamed(drop, result.Name, node);
        // Detaching the node can change the current item, so whether it was current is noted first
        // and restored after re-parenting.
        const bool wasCurrent = FTree.currentItem() == node;
        node->parent()->removeChild(node);
        drop->addChild(node);
        // result.Path is taken whole, as the transfer reports the destination path itself.
        node->SetData({result.Name, result.Path, node->Data().IsTemplate});
        refreshDescendantPaths(node);
        if (wasCurrent)
            FTree.setCurrentItem(node);
        emit EntryMoved(source, node->Data().Path);
        return true;
    });
}

void TCatalogCommands::RenameSelectedNode()
{
    // Only starts the in-place edit; the rename itself happens when the tree's RenameRequested
    // reaches RenameNode.
    FTree.EditNodeName(FTree.SelectedNode());
}

QStringList TCatalogCommands::moveTargets(const TCatalogTreeItem *node)
{
    // Paths are compared after cleanPath, so a trailing separator does not make the same folder
    // look different.
    const QString own = QDir::cleanPath(node->Data().Path);
    const QString parent = QDir::cleanPath(FolderPart(node->Data().Path));
    QStringList targets;
    // Breadth first over each catalog, so that the nearer folders come first
    // when the list is cut short.
    for (int i = 0; i < FTree.topLevelItemCount(); ++i) {
        const TTemplTreeData *root = TCatalogTree::NodeData(FTree.topLevelItem(i));
        if (!root)
            continue;
        QList<QPair<QString, int>> queue{{QDir::cleanPath(root->Path), 0}};
        while (!queue.isEmpty() && targets.size() < MaxMoveTargets) {
            const auto [folder, depth] = queue.takeFirst();
            // Never into itself, below itself, or where it already is.
            if (folder == own || folder.startsWith(own + QLatin1Char('/')))
                continue;
            // The current parent is not offered, but its subfolders are still searched and
            // offered.
            if (folder != parent)
                targets << folder;
            // A folder at depth 8 is listed, but its subfolders are not queued.
            if (depth >= MaxMoveTargetDepth)
                continue;
            // A folder that cannot be listed adds nothing further to the queue.
            if (const auto entries = FFiles.listFolder(WithTrailingSeparator(folder)))
                for (const TFolderEntry &entry : *entries)
                    if (entry.IsFolder)
                        queue.append({folder + QLatin1Char('/') + entry.Name, depth + 1});
        }
    }
    return targets;
}

void TCatalogCommands::MoveSelectedNode()
{
    guarded([this] {
        TCatalogTreeItem *node = FTree.SelectedNode();
        if (!node || node->Kind() == TCatalogNodeKind::Root)
            return false;
        const QStringList targets = moveTargets(node);
        if (targets.isEmpty()) {
            FPrompter.showMessage(tr("There is no other catalog or folder to move %1 to.").arg(node->text(0)));
            return false;
        }
        QStringList shown;
        for (const QString &target : targets)
            shown << QDir::toNativeSeparators(target);
        const std::optional<int> chosen =
            FPrompter.chooseItem(tr("Move to"), tr("Move %1 to:").arg(node->text(0)), shown, 0);
        // Any answer outside the list counts as a cancel.
        if (!chosen || *chosen < 0 || *chosen >= targets.size())
            return false;
        return moveNodeToFolder(node, targets[*chosen]);
    });
}

bool TCatalogCommands::moveNodeToFolder(TCatalogTreeItem *node, const QString &folder)
{
    // A folder the tree lists takes the node as a drop would.
    QList<QTreeWidgetItem *> pending;
    // Breadth-first over every listed item, looking for a non-template node whose cleaned path
    // equals folder. A match goes through MoveNode, so the node is re-parented there.
    for (int i = 0; i < FTree.topLevelItemCount(); ++i)
        pending << FTree.topLevelItem(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem *item = pending.takeFirst();
        TCatalogTreeItem *listed = TCatalogTree::CatalogItem(item);
        if (listed && !listed->Data().IsTemplate && QDir::cleanPath(listed->Data().Path) == folder)
            return MoveNode(node, listed);
        for (int c = 0; c < item->childCount(); ++c)
            pending << item->child(c);
    }
    // Not listed: the disk changes, and the node leaves the tree.
    const QString source = node->Data().Path;
    const TTransferResult result = TransferCatalogEntry(FPrompter, FFiles, TTransferKind::Move, source,
                                                        WithTrailingSeparator(folder), node->Data().Name);
    if (result.Status != TTransferStatus::Done)
        return false;
    // The node is deleted because the tree does not show the destination folder; EntryMoved still
    // reports the new path.
    delete node;
    emit EntryMoved(source, result.Path);
    return true;
}
