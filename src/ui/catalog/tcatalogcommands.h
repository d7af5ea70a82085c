#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class IDesktop;
class IFileOperations;
class IPrompter;
class ITrashCan;
class QTreeWidgetItem;
class TCatalogTree;
class TCatalogTreeItem;
class TQFOptions;

// The commands the catalog's menu actions run on the tree's selected node
// (add a template or a catalog folder, remove, edit) and the renames and
// moves the tree asks for: each asks what it needs through the prompter, runs
// the core operation (core/catalog/catalogoperations.h), which changes the
// disk, and then brings the affected nodes in step without listing the tree
// again. Failures are shown through the prompter; nothing escapes the slots.
class TCatalogCommands : public QObject {
    Q_OBJECT
public:
    // files: the file work, the disk when null; trash: where removed entries
    // go, the desktop's trash when null. All must outlive this object.
    TCatalogCommands(TCatalogTree &tree, IPrompter &prompter, IDesktop &desktop, IFileOperations *files = nullptr,
                     QObject *parent = nullptr, ITrashCan *trash = nullptr);
    ~TCatalogCommands() override;

    // Where removing a catalog's root unregisters it; the main window's
    // options once they are read, null before.
    void SetOptions(TQFOptions *options) { FOptions = options; }

    static inline const QString TemplateFilter = QStringLiteral("Templates (*.doc *.docx *.rtf)");

public slots:
    void AddTemplateFile();
    void AddCatalogFolder();
    void RemoveSelectedNode();
    // Hands the selected template to the desktop's application for it.
    void EditSelectedTemplate();
    // "Rename": edits the selected node's name in place.
    void RenameSelectedNode();
    // "Move to...": moves the selected node into a catalog or folder chosen
    // from a list.
    void MoveSelectedNode();

    // Renames node's entry to text (a committed label edit); true when the
    // disk and the node changed.
    bool RenameNode(TCatalogTreeItem *node, const QString &text);
    // Moves node's entry into drop's folder; true when the disk and the tree changed.
    bool MoveNode(TCatalogTreeItem *node, TCatalogTreeItem *drop);

signals:
    // A template or folder now lives at to (renamed or moved).
    void EntryMoved(const QString &from, const QString &to);
    // A template or folder was moved to the trash or deleted.
    void EntryRemoved(const QString &path);

private:
    bool guarded(const std::function<bool()> &work);
    TCatalogTreeItem *selectedOrTopNode();
    bool removeSelectedNode();
    // Moves path to the trash, or with the user's consent deletes it where
    // there is no trash; false when it is still there.
    bool discard(const QString &path, bool folder, const QString &shownName);
    bool moveNodeToFolder(TCatalogTreeItem *node, const QString &folder);
    // The catalogs and their folders on disk that node may be moved into.
    QStringList moveTargets(const TCatalogTreeItem *node);
    void removeSiblingNamed(QTreeWidgetItem *parent, const QString &name, const QTreeWidgetItem *keep);

    TCatalogTree &FTree;
    IPrompter &FPrompter;
    TQFOptions *FOptions = nullptr;
    IDesktop &FDesktop;
    std::unique_ptr<IFileOperations> FOwnFiles;
    IFileOperations &FFiles;
    std::unique_ptr<ITrashCan> FOwnTrash;
    ITrashCan &FTrash;
};
