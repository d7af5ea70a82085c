#pragma once

#include "core/catalog/ttempltreedata.h"
#include "core/settings/tqfoptions.h"

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTreeWidget>
#include <QTreeWidgetItem>

class QAction;
class QMenu;

// Which of the main window's catalog actions the selected node allows.
struct TCatalogActionState {
    bool AddTemplate = false;
    bool AddCatalog = false;
    bool Remove = false;
    bool LoadTemplate = false;
    bool LoadTemplateFrom = true;
    bool EditTemplate = false;

    friend bool operator==(const TCatalogActionState &, const TCatalogActionState &) = default;
};

// The main window's actions the tree enables and its context menu runs.
// Any of them may be null; the menu item of a null action does nothing.
struct TCatalogActions {
    QAction *AddTemplate = nullptr;
    QAction *AddCatalog = nullptr;
    QAction *Remove = nullptr; // also run by the menu's "Delete"
    QAction *LoadTemplate = nullptr;
    QAction *LoadTemplateFrom = nullptr;
    QAction *EditTemplate = nullptr;
    QAction *Rename = nullptr;
    QAction *MoveTo = nullptr;
};

enum class TCatalogNodeKind { Root, Folder, Template };

// One node of the tree; owns its record, so whatever deletes the node frees it.
class TCatalogTreeItem : public QTreeWidgetItem {
public:
    static constexpr int ItemType = QTreeWidgetItem::UserType + 1;
    static constexpr int ImageRole = Qt::UserRole + 1;
    static constexpr int SelectedImageRole = Qt::UserRole + 2;
    static constexpr int IsTemplateRole = Qt::UserRole + 3;

    explicit TCatalogTreeItem(const TTemplTreeData &data);

    const TTemplTreeData &Data() const { return FData; }
    // Changes the record and the node's text to data.Name.
    void SetData(const TTemplTreeData &data);
    void SetImages(int image, int selectedImage);
    int ImageIndex() const;
    int SelectedImageIndex() const;
    TCatalogNodeKind Kind() const;

private:
    TTemplTreeData FData;
};

// The catalog tree: registered catalogs as roots, below them the folders
// and template files on disk, listed one level at a time when a node is
// expanded and dropped again when it is collapsed.
class TCatalogTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TCatalogTree(QWidget *parent = nullptr);
    ~TCatalogTree() override;

    // Enables these actions with the selection from now on and lets the
    // context menu run them.
    void SetActions(const TCatalogActions &actions);

    // Rebuilds the tree from catalogs: one root per catalog in order; the
    // first is selected and expanded.
    void FillTree(const TCatalogs &catalogs);

    // Lists node's folder into new children, after dropping the old ones.
    void FillNode(QTreeWidgetItem *node);
    // Brings a node in step with the disk: an expanded node is listed anew
    // (its sub-folders collapse), a collapsed one loses its children and
    // gets its expand button from the disk.
    void RefreshNode(QTreeWidgetItem *node);
    // Adds a child (or a root when parent is null) with the pictures of its
    // kind and an expand button from the disk for a folder.
    TCatalogTreeItem *AddNode(QTreeWidgetItem *parent, const TTemplTreeData &data);

    // The record of a node, or null when the node has none.
    static TCatalogTreeItem *CatalogItem(QTreeWidgetItem *node);
    static const TTemplTreeData *NodeData(QTreeWidgetItem *node);
    TCatalogTreeItem *SelectedNode() const;

    static TCatalogActionState ActionStateFor(QTreeWidgetItem *node);
    TCatalogActionState ActionState() const { return ActionStateFor(currentItem()); }

    // The context menu with its items, for the main window's hints and for tests.
    QMenu *PopupMenu1() const { return FPopupMenu1; }
    QAction *Addtemplate1 = nullptr;
    QAction *Addcatalog1 = nullptr;
    QAction *Remove1 = nullptr;
    QAction *Loadtemplate1 = nullptr;
    QAction *Loadtemplatefrom1 = nullptr;
    QAction *Edittemplate1 = nullptr;
    QAction *Delete1 = nullptr;
    QAction *Rename1 = nullptr;
    QAction *MoveTo1 = nullptr;

    // Starts editing the name of node in place (not of a root), with the
    // base name selected so that typing keeps a template's extension.
    void EditNodeName(QTreeWidgetItem *node);

    // Selects the node at a viewport position and sets the menu's items
    // for it; false (selection unchanged) when there is no node there.
    bool PreparePopupMenu(const QPoint &viewportPos);

    // The node of the last left-button press with Ctrl held on a node's
    // label (roots included, though they are never dragged); null when
    // there was none or the node is gone.
    TCatalogTreeItem *DragNode() const;
    // Whether the dragged node may be dropped on drop: a catalog or folder
    // other than the node itself, its parent and its own descendants.
    bool CanDropOn(QTreeWidgetItem *drop) const;

    // The mime type of a node dragged inside the tree.
    static inline const QString NodeMimeType = QStringLiteral("application/x-quillform-catalog-node");

signals:
    // The selected node changed (null when none), with what it allows.
    void SelectedNodeChanged(TCatalogTreeItem *node, const TCatalogActionState &state);
    // A template node was double-clicked or Enter was pressed on it.
    void TemplateActivated(const QString &path);
    // A label edit was committed with text other than the node's; the node
    // keeps its text unless the receiver changes it. Sent once the editor
    // has closed, so that the receiver may ask questions.
    void RenameRequested(TCatalogTreeItem *node, const QString &text);
    // The dragged node was dropped on drop (CanDropOn holds); sent once the
    // drag has ended.
    void MoveRequested(TCatalogTreeItem *node, TCatalogTreeItem *drop);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

protected slots:
    void commitData(QWidget *editor) override;

private:
    void createPopupMenu();
    void applyActionState(const TCatalogActionState &state);
    void onCurrentItemChanged(QTreeWidgetItem *current);
    void onItemExpanded(QTreeWidgetItem *node);
    void onItemCollapsed(QTreeWidgetItem *node);
    void onItemDoubleClicked(QTreeWidgetItem *node);
    void dropChildren(QTreeWidgetItem *node);
    bool acceptsNodeDrag(const QDropEvent *event) const;
    void startNodeDrag();

    QMenu *FPopupMenu1 = nullptr;
    TCatalogActions FActions;
    QPersistentModelIndex FDragNode;
    QPoint FDragStart;
    bool FDragPending = false; // a Ctrl press on a non-root node, not yet dragged
    QPersistentModelIndex FEditNode;
};
