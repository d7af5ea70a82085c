/*
 * Carries out catalog commands on the selected tree node, and the rename and move requests the
 * tree sends, by changing the disk first and then adjusting only the affected nodes. Each public
 * method wraps its steps in guarded, which catches std::exception, shows its message through the
 * prompter and returns false. File access goes through FFiles, which is either injected or an
 * owned TDiskFileOperations. The constructor connects the tree's RenameRequested and MoveRequested
 * signals to RenameNode and MoveNode.
 */
#include "catalog/tcatalogoperations.h"

#include "catalog/catalogfiles.h"
#include "catalog/catalogoperations.h"
#include "catalog/tcatalogtree.h"
#include "catalog/tdiskfileoperations.h"
#include "platform/idesktop.h"
#include "platform/iprompter.h"
#include "settings/tqfoptions.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Base name for a new folder; clashes get a number from 1 up appended, such as newtemplates1.
const QString NewCatalogName = QStringLiteral("newtemplates");

// Already listed descendants follow their folder to its new path.
void refreshDescendantPaths(QTreeWidgetItem *node)
{
    // Rebuilds each child's path as this node's path, with a trailing separator, plus the child's
    // name, then recurses, so one call fixes a whole renamed or moved subtree.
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

// Looks only at direct children and returns the first exact name match, or null.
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
    // A template yields its parent, which may be null; callers then have nowhere to add.
    if (node->Kind() == TCatalogNodeKind::Template)
        return TCatalogTree::CatalogItem(node->parent());
    return node;
}

} // namespace

// The owned default is declared before the reference, so it exists when FFiles is bound to it.
TCatalogOperations::TCatalogOperations(TCatalogTree &tree, IPrompter &prompter, IDesktop &desktop,
                                       IFileOperations *files, QObject *parent)
    : QObject(parent),
      FTree(tree),
      FPrompter(prompter),
      FDesktop(desktop),
      FOwnFiles(files ? nullptr : std::make_unique<TDiskFileOperations>()),
      FFiles(files ? *files : *FOwnFiles)
{
    connect(&FTree, &TCatalogTree::RenameRequested, this, &TCatalogOperations::RenameNode);
    connect(&FTree, &TCatalogTree::MoveRequested, this, &TCatalogOperations::MoveNode);
}

TCatalogOperations::~TCatalogOperations() = default;

bool TCatalogOperations::guarded(const std::function<bool()> &work)
{
    // Only std::exception and its subclasses are caught, and the message is read as UTF-8.
    try {
        return work();
    } catch (const std::exception &e) {
        FPrompter.showError(QString::fromUtf8(e.what()));
        return false;
    }
}

TCatalogTreeItem *TCatalogOperations::selectedOrTopNode()
{
    if (TCatalogTreeItem *node = FTree.SelectedNode())
        return node;
    // With no selection, the first top-level item stands in and becomes current.
    TCatalogTreeItem *top = TCatalogTree::CatalogItem(FTree.topLevelItem(0));
    if (top)
        FTree.setCurrentItem(top);
    return top;
}

void TCatalogOperations::removeSiblingNamed(QTreeWidgetItem *parent, const QString &name,
                                            const QTreeWidgetItem *keep)
{
    // The entry it showed was replaced on disk.
    for (int i = parent->childCount() - 1; i >= 0; --i) {
        // Counting down keeps the indexes still to visit valid after a delete. keep is the node
        // now holding the name.
        QTreeWidgetItem *child = parent->child(i);
        const TTemplTreeData *data = TCatalogTree::NodeData(child);
        if (child != keep && data && data->Name == name)
            delete child;
    }
}

void TCatalogOperations::AddTemplateFile()
{
    guarded([this] {
        const std::optional<QString> chosen = FPrompter.chooseOpenFile(TemplateFilter);
        // A cancelled file dialog leaves everything unchanged.
        if (!chosen)
            return false;
        const QString source = *chosen;
        QString name = QFileInfo(source).fileName();
        TCatalogTreeItem *selected = selectedOrTopNode();
        TCatalogTreeItem *target = selected ? targetOf(selected) : nullptr;
        if (!target)
            return false;
        const QString path = target->Data().Path;
        const QString folder = IsDirectoryPath(path) ? WithTrailingSeparator(path) : FolderPart(path);
        // Only Cancel stops the copy; any other answer copies to folder + name.
        if (ResolveTemplateNameConflict(FPrompter, FFiles, folder, name, FileExtension(name))
            == TPromptAnswer::Cancel)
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

void TCatalogOperations::AddCatalogFolder()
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
        // A name is taken while fileId returns a value for it; numbers are tried until one is
        // free.
        for (int n = 1; FFiles.fileId(folder + name, false); ++n)
            name = NewCatalogName + QString::number(n);
        if (!FFiles.makeFolder(folder + name)) {
            FPrompter.showError(CatalogTexts::FailedCreateFolder.arg(folder + name));
            return false;
        }
        FTree.AddNode(target, {name, folder + name, false});
        return true;
    });
}

void TCatalogOperations::RemoveSelectedNode()
{
    guarded([this] { return removeSelectedNode(); });
}

bool TCatalogOperations::removeSelectedNode()
{
    TCatalogTreeItem *node = FTree.SelectedNode();
    if (!node)
        return false;
    // The first top-level catalog is never removed.
    if (node == FTree.topLevelItem(0)) {
        FPrompter.showMessage(CatalogTexts::FirstRootNotRemovable);
        return false;
    }
    const QString title = QCoreApplication::applicationName();
    const TTemplTreeData data = node->Data();
    // A template is removed from disk after a single confirmation; a failed removal keeps its
    // node.
    if (node->Kind() == TCatalogNodeKind::Template) {
        if (!FPrompter.confirmYesCancel(title, CatalogTexts::RemoveTemplate.arg(QFileInfo(data.Path).fileName())))
            return false;
        if (!FFiles.removeFile(data.Path)) {
            FPrompter.showError(CatalogTexts::FailedDelete.arg(QFileInfo(data.Path).fileName()));
            return false;
        }
        delete node;
        return true;
    }
    // Roots and subfolders share this confirmation, which is asked before the kind decides what
    // happens.
    if (!FPrompter.confirmYesCancel(title, CatalogTexts::RemoveCatalog.arg(LastPathComponent(data.Path))))
        return false;
    if (node->Kind() == TCatalogNodeKind::Root) {
        // A registered catalog may be any folder of the user's: removing it
        // unregisters it and leaves the folder alone.
        if (AppOptions)
            AppOptions->DeleteCatalog(data.Name);
        delete node;
        return true;
    }
    // A subfolder is deleted with everything in it, and its path needs the trailing separator.
    if (!DeleteFolderTree(FPrompter, FFiles, WithTrailingSeparator(data.Path))) {
        // What is left stays visible, as the disk now has it.
        FTree.RefreshNode(node);
        return false;
    }
    delete node;
    return true;
}

void TCatalogOperations::EditSelectedTemplate()
{
    guarded([this] {
        const TTemplTreeData *data = TCatalogTree::NodeData(FTree.SelectedNode());
        if (!data)
            return false;
        // Any selected node with data is passed on, a folder as well as a template.
        if (!FDesktop.openDocument(data->Path)) {
            FPrompter.showError(QStringLiteral("No application could open %1.").arg(data->Path));
            return false;
        }
        return true;
    });
}

bool TCatalogOperations::RenameNode(TCatalogTreeItem *node, const QString &text)
{
    return guarded([&] {
        // Roots are never renamed, and an unchanged label is no change.
        if (!node || node->Kind() == TCatalogNodeKind::Root || text == node->text(0))
            return false;
        const QString path = node->Data().Path;
        // text goes to the transfer as typed; result.Name is the name the entry ended up with on
        // disk.
        const TTransferResult result = TransferCatalogEntry(FPrompter, FFiles, TTransferKind::Rename, path,
                                                            FolderPart(path), text);
        if (result.Status != TTransferStatus::Done)
            return false;
        // The node of the replaced entry is deleted so the name shows only once under the parent.
        if (result.Replaced && node->parent())
            removeSiblingNamed(node->parent(), result.Name, node);
        node->SetData({result.Name, FolderPart(path) + result.Name, node->Data().IsTemplate});
        refreshDescendantPaths(node);
        return true;
    });
}

bool TCatalogOperations::MoveNode(TCatalogTreeItem *node, TCatalogTreeItem *drop)
{
    return guarded([&] {
        // Refused are a top-level node, a drop on the node itself or its parent, and a drop on a
        // template.
        if (!node || !drop || !node->parent() || drop == node || drop == node->parent()
            || drop->Data().IsTemplate)
            return false;
        const QString source = node->Data().Path;
        const TTransferResult result = TransferCatalogEntry(
            FPrompter, FFiles, TTransferKind::Move, source, WithTrailingSeparator(drop->Data().Path),
            node->Data().Name);
        if (result.Status != TTransferStatus::Done)
            return false;
        if (result.Replaced)
            removeSiblingNamed(drop, result.Name, node);
        // Detaching can change the current item, so it is noted first and restored after
        // re-parenting.
        const bool wasCurrent = FTree.currentItem() == node;
        node->parent()->removeChild(node);
        drop->addChild(node);
        node->SetData({result.Name, result.Path, node->Data().IsTemplate});
        refreshDescendantPaths(node);
        if (wasCurrent)
            FTree.setCurrentItem(node);
        return true;
    });
}
