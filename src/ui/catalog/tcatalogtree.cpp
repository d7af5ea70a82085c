/*
 * Shows the registered template catalogs as a tree that is read from disk only when needed.
 * FillTree adds one root per catalog. Each expansion lists one folder into children through
 * FillNode, and each collapse deletes those children again. Every change of the current node works
 * out which main-window actions apply, enables them and reports them through SelectedNodeChanged.
 * Renames and Ctrl-drag moves are not carried out here: the tree emits RenameRequested or
 * MoveRequested only after the editor or drag loop has finished, and finds the node again through
 * persistent indices so that a node deleted meanwhile is skipped.
 */
#include "ui/catalog/tcatalogtree.h"

#include "core/catalog/catalogfiles.h"
#include "ui/catalog/tcatalogtreedelegate.h"
#include "ui/catalog/templtreeimlist.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

namespace {

// A root catalog with exactly this name gets no Remove in ActionStateFor.
const QString DefaultCatalogName = QStringLiteral("templates");
const QColor TreeBackground(0xEA, 0xF2, 0xFB);
constexpr int TreeIndent = 19;

// Repainting is off while nodes come and go and back on on every path.
class TUpdatesSuspended {
public:
    // Restores the flag it found rather than true, so nested guards (FillNode inside
    // onItemExpanded) keep painting off until the outermost one ends.
    explicit TUpdatesSuspended(QWidget *widget) : FWidget(widget), FWasEnabled(widget->updatesEnabled())
    {
        FWidget->setUpdatesEnabled(false);
    }
    ~TUpdatesSuspended() { FWidget->setUpdatesEnabled(FWasEnabled); }
    TUpdatesSuspended(const TUpdatesSuspended &) = delete;
    TUpdatesSuspended &operator=(const TUpdatesSuspended &) = delete;

private:
    QWidget *FWidget;
    bool FWasEnabled;
};

// Override cursors stack in Qt, so each instance removes exactly the one it pushed, on every
// return path.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// The walk starts at item's parent, so item == ancestor gives false, and a null item gives false.
bool isDescendant(const QTreeWidgetItem *item, const QTreeWidgetItem *ancestor)
{
    for (const QTreeWidgetItem *up = item ? item->parent() : nullptr; up; up = up->parent())
        if (up == ancestor)
            return true;
    return false;
}

void setExpandButtonOf(QTreeWidgetItem *node, bool show)
{
    // Without a button, children added later (a new catalog folder) still
    // make the node expandable.
    node->setChildIndicatorPolicy(show ? QTreeWidgetItem::ShowIndicator
                                       : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// A node as listing shows it: a template, or a folder whose expand button
// says whether it holds anything to show.
TCatalogTreeItem *makeNode(const TTemplTreeData &data, bool isRoot)
{
    auto *node = new TCatalogTreeItem(data);
    if (data.IsTemplate) {
        node->SetImages(ImgDocument, ImgDocumentSelected);
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    } else {
        // A root shows the closed picture even while selected; until SetImages replaces both on
        // expansion or collapse, other folders show the open picture when selected.
        node->SetImages(ImgFolderClosed, isRoot ? ImgFolderClosed : ImgFolderOpen);
        // Reads the disk for each folder node so that an empty folder shows no expand button
        // before it is ever opened.
        setExpandButtonOf(node, HasTemplateEntries(data.Path));
    }
    return node;
}

// A menu item whose action was never supplied does nothing.
void trigger(QAction *action)
{
    if (action)
        action->trigger();
}

} // namespace

// ItemType tags the node so that CatalogItem can tell it from a plain QTreeWidgetItem before
// casting.
TCatalogTreeItem::TCatalogTreeItem(const TTemplTreeData &data) : QTreeWidgetItem(ItemType)
{
    // Labels are edited in place; committing one renames the entry.
    setFlags(flags() | Qt::ItemIsEditable);
    SetData(data);
}

void TCatalogTreeItem::SetData(const TTemplTreeData &data)
{
    FData = data;
    setText(0, data.Name);
    // The status bar shows the name of the node under the pointer.
    setData(0, Qt::StatusTipRole, data.Name);
    // Lets the delegate choose bold folder text or plain template text from the index alone.
    setData(0, IsTemplateRole, data.IsTemplate);
}

void TCatalogTreeItem::SetImages(int image, int selectedImage)
{
    setData(0, ImageRole, image);
    setData(0, SelectedImageRole, selectedImage);
}

int TCatalogTreeItem::ImageIndex() const
{
    return data(0, ImageRole).toInt();
}

int TCatalogTreeItem::SelectedImageIndex() const
{
    return data(0, SelectedImageRole).toInt();
}

TCatalogNodeKind TCatalogTreeItem::Kind() const
{
    if (FData.IsTemplate)
        return TCatalogNodeKind::Template;
    // Only a non-template with no parent is a Root; any other non-template is a Folder.
    return parent() ? TCatalogNodeKind::Folder : TCatalogNodeKind::Root;
}

TCatalogTree::TCatalogTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TemplsTree"));
    setColumnCount(1);
    setHeaderHidden(true);
    setIndentation(TreeIndent);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true); // keeps a folder of thousands of entries quick
    setSelectionMode(QAbstractItemView::SingleSelection);
    // F2, or a click on the label of the node already selected, edits it.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Nodes are dragged by hand (only with Ctrl held), never by the view.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setMouseTracking(true); // hover status tips
    // The view owns the delegate, which draws from the roles set by SetImages and SetData.
    setItemDelegate(new TCatalogTreeDelegate(this));

    QPalette colours = palette();
    colours.setColor(QPalette::Base, TreeBackground);
    colours.setColor(QPalette::Text, Qt::black);
    // The selection stays visible when the tree loses focus.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);

    createPopupMenu();
    // currentItemChanged also passes the previous item; the lambda drops it.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { onCurrentItemChanged(current); });
    connect(this, &QTreeWidget::itemExpanded, this, &TCatalogTree::onItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &TCatalogTree::onItemCollapsed);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &TCatalogTree::onItemDoubleClicked);
}

TCatalogTree::~TCatalogTree() = default;

void TCatalogTree::dropChildren(QTreeWidgetItem *node)
{
    // The view would leave nothing selected when the selected node goes;
    // its folder takes the selection, with the enabling that goes with it.
    if (isDescendant(currentItem(), node))
        setCurrentItem(node);
    // takeChildren detaches the direct children and qDeleteAll deletes each one, its own subtree
    // and records included; a selected node itself stays selected, since isDescendant excludes it.
    qDeleteAll(node->takeChildren());
}

void TCatalogTree::createPopupMenu()
{
    FPopupMenu1 = new QMenu(this);
    FPopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each item looks up its action in FActions through a member pointer when triggered, so
    // SetActions may come after the menu is built, and a later call redirects every item.
    auto item = [this](const QString &text, const QString &hint, QAction *TCatalogActions::*target) {
        QAction *action = FPopupMenu1->addAction(text);
        action->setStatusTip(hint);
        connect(action, &QAction::triggered, this, [this, target] { trigger(FActions.*target); });
        return action;
    };
    Addtemplate1 = item(QStringLiteral("Add &template..."), QStringLiteral("Add template in catalog"),
                        &TCatalogActions::AddTemplate);
    Addcatalog1 = item(QStringLiteral("Add &catalog"), QStringLiteral("Add new catalog"), &TCatalogActions::AddCatalog);
    Remove1 = item(QStringLiteral("&Remove..."), QStringLiteral("Remove catalog"), &TCatalogActions::Remove);
    FPopupMenu1->addSeparator();
    Loadtemplate1 =
        item(QStringLiteral("&Load template"), QStringLiteral("Load template"), &TCatalogActions::LoadTemplate);
    Loadtemplatefrom1 = item(QStringLiteral("Load template &from..."),
                             QStringLiteral("Load template from any location"), &TCatalogActions::LoadTemplateFrom);
    Edittemplate1 =
        item(QStringLiteral("&Edit template"), QStringLiteral("Edit template"), &TCatalogActions::EditTemplate);
    // Delete and Remove both run the Remove action; PreparePopupMenu enables Remove only on
    // folders and Delete on folders and templates.
    Delete1 = item(QStringLiteral("&Delete..."), QStringLiteral("Delete template"), &TCatalogActions::Remove);
    FPopupMenu1->addSeparator();
    Rename1 =
        item(QStringLiteral("Re&name"), QStringLiteral("Rename the template or folder"), &TCatalogActions::Rename);
    MoveTo1 =
        item(QStringLiteral("&Move to..."), QStringLiteral("Move the template or folder to another catalog or folder"),
             &TCatalogActions::MoveTo);
}

void TCatalogTree::SetActions(const TCatalogActions &actions)
{
    FActions = actions;
    // Applied at once, because no currentItemChanged fires for a selection made before the actions
    // arrived.
    applyActionState(ActionState());
}

void TCatalogTree::FillTree(const TCatalogs &catalogs)
{
    // Deleting every node also invalidates the persistent indices in FDragNode and FEditNode, so
    // DragNode returns null afterwards.
    clear();
    TCatalogTreeItem *first = nullptr;
    {
        // The scope restores painting before the first root is selected and expanded; those steps
        // suspend it again themselves.
        TUpdatesSuspended suspended(this);
        for (const TTemplateCatalog &catalog : catalogs) {
            TCatalogTreeItem *root = AddNode(nullptr, {catalog.Name, catalog.Path, false});
            if (!first)
                first = root;
        }
    }
    // With no catalogs the tree stays empty and no node is current.
    if (!first)
        return;
    setCurrentItem(first);
    first->setExpanded(true); // lists it through onItemExpanded
}

void TCatalogTree::FillNode(QTreeWidgetItem *node)
{
    // Both guards end on every return, including the early one for a node without a record.
    TWaitCursor busy;
    TUpdatesSuspended suspended(this);
    // Old children go first, even for a node without a record, so that refilling never duplicates
    // entries.
    dropChildren(node);
    const TCatalogTreeItem *item = CatalogItem(node);
    if (!item)
        return;
    // Nothing is cached: every call reads the folder again.
    const TFolderListing listing = ListTemplateEntries(item->Data().Path);
    QList<QTreeWidgetItem *> children;
    children.reserve(listing.Entries.size());
    for (const TTemplTreeData &entry : listing.Entries)
        children << makeNode(entry, false);
    // One insertion for the whole folder: adding nodes one by one costs a
    // model update each.
    node->addChildren(children);
    // With children present, the button shows because of them; after an empty listing the policy
    // hides it, so an opened empty folder loses its button.
    setExpandButtonOf(node, false);
}

void TCatalogTree::RefreshNode(QTreeWidgetItem *node)
{
    const TCatalogTreeItem *item = CatalogItem(node);
    if (!item)
        return;
    // Listing again replaces the children with fresh, collapsed ones, so any expanded sub-folder
    // closes.
    if (node->isExpanded()) {
        FillNode(node);
        return;
    }
    TUpdatesSuspended suspended(this);
    dropChildren(node);
    setExpandButtonOf(node, HasTemplateEntries(item->Data().Path));
}

TCatalogTreeItem *TCatalogTree::AddNode(QTreeWidgetItem *parent, const TTemplTreeData &data)
{
    // A root also gets the closed picture as its selected picture (see makeNode).
    TCatalogTreeItem *node = makeNode(data, parent == nullptr);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

TCatalogTreeItem *TCatalogTree::CatalogItem(QTreeWidgetItem *node)
{
    // The type check is what makes the static_cast sound; null, or any other item type, gives
    // null.
    return node && node->type() == TCatalogTreeItem::ItemType ? static_cast<TCatalogTreeItem *>(node) : nullptr;
}

const TTemplTreeData *TCatalogTree::NodeData(QTreeWidgetItem *node)
{
    const TCatalogTreeItem *item = CatalogItem(node);
    return item ? &item->Data() : nullptr;
}

TCatalogTreeItem *TCatalogTree::SelectedNode() const
{
    return CatalogItem(currentItem());
}

TCatalogActionState TCatalogTree::ActionStateFor(QTreeWidgetItem *node)
{
    const TCatalogTreeItem *item = CatalogItem(node);
    TCatalogActionState state;
    if (!item)
        return state; // nothing selected: only "Load from" makes sense
    // Start from everything allowed, then strip by kind. A template keeps Remove, LoadTemplate,
    // LoadTemplateFrom and EditTemplate. A folder or root keeps AddTemplate, AddCatalog, Remove
    // and LoadTemplateFrom, less Remove for the root named DefaultCatalogName. No node leaves the
    // struct defaults, which allow LoadTemplateFrom alone.
    state = {true, true, true, true, true, true};
    if (item->Kind() == TCatalogNodeKind::Template) {
        state.AddTemplate = false;
        state.AddCatalog = false;
        return state;
    }
    if (item->Kind() == TCatalogNodeKind::Root && item->Data().Name == DefaultCatalogName)
        state.Remove = false;
    state.LoadTemplate = false;
    state.EditTemplate = false;
    return state;
}

// Only the six actions that have a field in the state are touched; Rename and MoveTo keep their
// own enabling, and null actions are skipped.
void TCatalogTree::applyActionState(const TCatalogActionState &state)
{
    const std::pair<QAction *, bool> actions[] = {
        {FActions.AddTemplate, state.AddTemplate},
        {FActions.AddCatalog, state.AddCatalog},
        {FActions.Remove, state.Remove},
        {FActions.LoadTemplate, state.LoadTemplate},
        {FActions.LoadTemplateFrom, state.LoadTemplateFrom},
        {FActions.EditTemplate, state.EditTemplate},
    };
    for (const auto &[action, enabled] : actions)
        if (action)
            action->setEnabled(enabled);
}

void TCatalogTree::onCurrentItemChanged(QTreeWidgetItem *current)
{
    const TCatalogActionState state = ActionStateFor(current);
    applyActionState(state);
    // The state travels with the node so that receivers need not work it out again; current is
    // null when nothing is selected, for example after clear().
    emit SelectedNodeChanged(CatalogItem(current), state);
}

void TCatalogTree::onItemExpanded(QTreeWidgetItem *node)
{
    TCatalogTreeItem *item = CatalogItem(node);
    if (!item)
        return;
    // Every expansion reads the disk again.
    TUpdatesSuspended suspended(this);
    // Both pictures become the open folder, for a root too, whose closed pictures came from
    // makeNode.
    item->SetImages(ImgFolderOpen, ImgFolderOpen);
    // FillNode's guard nests inside this one, so painting stays off until both the pictures and
    // the children are in.
    FillNode(item);
}

void TCatalogTree::onItemCollapsed(QTreeWidgetItem *node)
{
    TUpdatesSuspended suspended(this);
    // Collapsing frees the listed subtree, so the next expansion reads the disk again and
    // sub-folders come back collapsed.
    dropChildren(node);
    TCatalogTreeItem *item = CatalogItem(node);
    // For a node without a record this gives DontShowIndicatorWhenChildless, which hides its
    // button now that it has no children.
    setExpandButtonOf(node, item && HasTemplateEntries(item->Data().Path));
    if (item)
        item->SetImages(ImgFolderClosed, ImgFolderClosed);
}

void TCatalogTree::onItemDoubleClicked(QTreeWidgetItem *node)
{
    // A folder's double-click only toggles it, which the view does itself.
    if (const TTemplTreeData *data = NodeData(node); data && data->IsTemplate)
        emit TemplateActivated(data->Path);
}

bool TCatalogTree::PreparePopupMenu(const QPoint &viewportPos)
{
    QTreeWidgetItem *node = itemAt(viewportPos);
    if (!node)
        return false;
    // The node is selected before the menu opens, so the main window's actions follow it through
    // onCurrentItemChanged.
    setCurrentItem(node);
    const QList<QAction *> items{Addtemplate1,  Addcatalog1, Remove1, Loadtemplate1, Loadtemplatefrom1,
                                 Edittemplate1, Delete1,     Rename1, MoveTo1};
    // Every item is enabled again each time, so a node without a record gets the whole menu.
    for (QAction *action : items)
        action->setEnabled(true);
    const TCatalogTreeItem *item = CatalogItem(node);
    if (!item)
        return true;
    switch (item->Kind()) {
    case TCatalogNodeKind::Root:
        Remove1->setEnabled(false);
        Delete1->setEnabled(false);
        Rename1->setEnabled(false);
        MoveTo1->setEnabled(false);
        // Through the fallthrough, a root also takes the folder limits and keeps only Add
        // template, Add catalog and Load from.
        [[fallthrough]];
    case TCatalogNodeKind::Folder:
        Loadtemplate1->setEnabled(false);
        Edittemplate1->setEnabled(false);
        break;
    case TCatalogNodeKind::Template:
        // Delete stays enabled here and runs the same Remove action as the disabled Remove item.
        Addtemplate1->setEnabled(false);
        Addcatalog1->setEnabled(false);
        Remove1->setEnabled(false);
        break;
    }
    return true;
}

void TCatalogTree::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted even when no menu opens, so the event does not go on to the parent widget.
    event->accept();
    QPoint pos = event->pos();
    QPoint globalPos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The menu key opens the menu on the selected node.
        if (!currentItem())
            return;
        // visualItemRect is in viewport coordinates, so the global point is mapped from the
        // viewport, not from the tree.
        pos = visualItemRect(currentItem()).center();
        globalPos = viewport()->mapToGlobal(pos);
    }
    // PreparePopupMenu returns false only when no node lies at pos, and then nothing opens.
    if (PreparePopupMenu(pos))
        FPopupMenu1->exec(globalPos);
}

void TCatalogTree::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // During an in-place edit, Enter belongs to the editor; on a folder it goes on to the view's
    // own handling.
    if (enter && state() != QAbstractItemView::EditingState) {
        if (const TTemplTreeData *data = NodeData(currentItem()); data && data->IsTemplate) {
            event->accept();
            emit TemplateActivated(data->Path);
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void TCatalogTree::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem *node = itemAt(pos);
    // A click on empty space keeps the selection (the view would clear it).
    if (!node) {
        event->accept();
        return;
    }
    const bool ctrlLeft = event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier);
    // visualItemRect leaves out the indentation and expand-button area, so a Ctrl click there goes
    // on to the view.
    if (ctrlLeft && visualItemRect(node).contains(pos)) {
        // The view would toggle the selection off on a Ctrl click; here a
        // Ctrl press picks the node up to be moved.
        event->accept();
        // Recorded for a root too, although FDragPending stays false for it: DragNode reports a
        // root press, but no drag starts.
        FDragNode = indexFromItem(node);
        FDragStart = pos;
        FDragPending = node->parent() != nullptr;
        // The press still selects the node, which brings the actions up to date.
        setCurrentItem(node);
        return;
    }
    // Any other press cancels a pending pick-up before the view handles it.
    FDragPending = false;
    QTreeWidget::mousePressEvent(event);
}

void TCatalogTree::mouseMoveEvent(QMouseEvent *event)
{
    if (FDragPending && event->buttons().testFlag(Qt::LeftButton)) {
        event->accept();
        // Distance is the Manhattan sum. With a start-drag distance of 10, moving 6 right and 5
        // down gives 11 and starts the drag; moving 4 and 5 gives 9 and keeps waiting.
        if ((event->position().toPoint() - FDragStart).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the drag's nested loop runs, so moves after it reach the view
            // normally.
            FDragPending = false;
            startNodeDrag();
        }
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void TCatalogTree::mouseReleaseEvent(QMouseEvent *event)
{
    // A release before the threshold drops the pick-up; the node stays selected.
    FDragPending = false;
    QTreeWidget::mouseReleaseEvent(event);
}

void TCatalogTree::startNodeDrag()
{
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    // The format alone marks the drag, and the data is empty; the node is found through FDragNode.
    mime->setData(NodeMimeType, QByteArray());
    drag->setMimeData(mime);
    // Blocks in its own event loop until a drop or a cancel; the drag has this tree as its parent.
    drag->exec(Qt::MoveAction);
}

TCatalogTreeItem *TCatalogTree::DragNode() const
{
    // The persistent index turns invalid once the node is deleted, for example when its folder
    // collapses, so the result is null and not a deleted item.
    return FDragNode.isValid() ? CatalogItem(itemFromIndex(FDragNode)) : nullptr;
}

bool TCatalogTree::CanDropOn(QTreeWidgetItem *drop) const
{
    const TCatalogTreeItem *dragged = DragNode();
    const TTemplTreeData *target = NodeData(drop);
    // Dragging A/B: drops on A (its parent), on B itself, on any node under B and on any template
    // are refused, while another root or A/C is allowed. A root cannot be the dragged node,
    // because dragged->parent() must exist.
    return dragged && dragged->parent() && target && !target->IsTemplate && drop != dragged && drop != dragged->parent()
        && !isDescendant(drop, dragged);
}

bool TCatalogTree::acceptsNodeDrag(const QDropEvent *event) const
{
    // Only drags started by this tree are taken; drags from other widgets or applications are
    // ignored, even when they carry the same format.
    return event->source() == this && event->mimeData()->hasFormat(NodeMimeType);
}

void TCatalogTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsNodeDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCatalogTree::dragMoveEvent(QDragMoveEvent *event)
{
    // Checked at every move, so the cursor shows refusal over the node's parent, the node itself,
    // its descendants and templates.
    if (acceptsNodeDrag(event) && CanDropOn(itemAt(event->position().toPoint())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCatalogTree::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *drop = itemAt(event->position().toPoint());
    if (!acceptsNodeDrag(event) || !CanDropOn(drop)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The questions of the move wait until the drag's own loop has ended.
    const QPersistentModelIndex dragged = FDragNode;
    const QPersistentModelIndex target = indexFromItem(drop);
    // Runs after drag->exec in startNodeDrag has returned; the persistent indices let it skip a
    // node or target deleted meanwhile.
    QTimer::singleShot(0, this, [this, dragged, target] {
        TCatalogTreeItem *node = CatalogItem(itemFromIndex(dragged));
        TCatalogTreeItem *dropNode = CatalogItem(itemFromIndex(target));
        if (dragged.isValid() && target.isValid() && node && dropNode)
            emit MoveRequested(node, dropNode);
    });
}

bool TCatalogTree::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // The base refuses triggers outside editTriggers and items that are not editable; EditNodeName
    // passes EditKeyPressed, which the constructor allows.
    const bool started = QTreeWidget::edit(index, trigger, event);
    if (!started)
        return false;
    // Remembered because commitData receives only the editor widget.
    FEditNode = index;
    // A template's extension stays out of the selection: typing a new name
    // replaces the base name only.
    const TCatalogTreeItem *item = CatalogItem(itemFromIndex(index));
    if (auto *line = qobject_cast<QLineEdit *>(indexWidget(index)); line && item && item->Data().IsTemplate) {
        const QString name = line->text();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // "report.tpl" has its dot at 6, so "report" is selected; ".profile" (dot at 0) and
        // "notes" (no dot, -1) get the whole name selected.
        line->setSelection(0, int(dot > 0 ? dot : name.size()));
    }
    return true;
}

void TCatalogTree::EditNodeName(QTreeWidgetItem *node)
{
    const TCatalogTreeItem *item = CatalogItem(node);
    // A root is never renamed here, and neither is an item without a record.
    if (!item || item->Kind() == TCatalogNodeKind::Root)
        return;
    setCurrentItem(node);
    // Focus comes first so that the editor opened next receives the typing.
    setFocus(Qt::OtherFocusReason);
    edit(indexFromItem(node), QAbstractItemView::EditKeyPressed, nullptr);
}

void TCatalogTree::commitData(QWidget *editor)
{
    // The label is not written here: the rename decides what it becomes.
    const auto *line = qobject_cast<QLineEdit *>(editor);
    // Null when no edit started here or when its node has been deleted.
    TCatalogTreeItem *node = FEditNode.isValid() ? CatalogItem(itemFromIndex(FEditNode)) : nullptr;
    // Unchanged text sends nothing.
    if (!line || !node || line->text() == node->text(0))
        return;
    // Asking while the editor is open would let it lose focus to the
    // question and commit a second time; ask once it has closed.
    const QPersistentModelIndex edited = FEditNode;
    const QString text = line->text();
    // Cleared now, so a second commit of the same edit finds no node and sends no second request.
    FEditNode = QPersistentModelIndex();
    QTimer::singleShot(0, this, [this, edited, text] {
        // Checked again because the node may have been deleted before the queued call runs.
        if (TCatalogTreeItem *item = edited.isValid() ? CatalogItem(itemFromIndex(edited)) : nullptr)
            emit RenameRequested(item, text);
    });
}
