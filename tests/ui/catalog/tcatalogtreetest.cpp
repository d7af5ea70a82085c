/*
 * Drives a TCatalogTree inside a real shown window against a temporary folder tree on disk. It
 * checks how catalogs become root nodes, how folders and templates are listed on expansion and
 * dropped on collapse, how the delegate paints each kind of node, and how the six main-window
 * actions and the popup menu items are enabled for each selection. It also covers activation
 * signals and hover hints. Qt Test calls init() before every slot to build the folders, in-memory
 * settings and a fresh window, and cleanup() after it to tear them down. The helpers in the
 * anonymous namespace read the tree only through its QTreeWidgetItem nodes and the TCatalogTree
 * item and data accessors.
 */
#include "qftest.h"

#include "ui/catalog/tcatalogtree.h"
#include "ui/catalog/tcatalogtreedelegate.h"
#include "ui/catalog/templtreeimlist.h"
#include "memorysettingsfile.h"
#include "core/platform/tregistry.h"
#include "scriptedprompter.h"
#include "core/settings/tqfoptions.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Creates an empty file at path, or truncates an existing one; if it cannot be opened, QVERIFY2
// fails the running test with the path as the message and returns from here.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

// Column-0 texts of the direct children in display order, so a comparison also checks the sort
// order.
QStringList childNames(QTreeWidgetItem *node)
{
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i)
        names << node->child(i)->text(0);
    return names;
}

// First direct child whose column-0 text equals name, or nullptr; grandchildren are not searched.
QTreeWidgetItem *child(QTreeWidgetItem *node, const QString &name)
{
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == name)
            return node->child(i);
    return nullptr;
}

// True when the node shows an expand arrow, either because its indicator policy forces one while
// no children are listed yet or because children already exist.
bool hasExpandButton(QTreeWidgetItem *node)
{
    return node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator || node->childCount() > 0;
}

// Returns the normal and the selected image index of the node's catalog item as a pair, in that
// order, for comparison with literal lists; the node must belong to a TCatalogTree.
QList<int> images(QTreeWidgetItem *node)
{
    const TCatalogTreeItem *item = TCatalogTree::CatalogItem(node);
    return {item->ImageIndex(), item->SelectedImageIndex()};
}

// Records the status-bar hints that reach the tree's parent.
struct THintCatcher final : QObject {
    // Every tip received, in arrival order, including empty ones.
    QStringList hints;
    // Only StatusTip events are recorded; returning false lets every event go on to the watched
    // window unchanged.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StatusTip)
            hints << static_cast<QStatusTipEvent *>(event)->tip();
        return false;
    }
};

} // namespace

// Qt Test runs init before and cleanup after each private slot, so every test starts with its own
// directory, settings, window and tree.
class TCatalogTreeTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fillTreeFromTheSettings();
    void nodesAndTheirLook();
    void collapseDropsChildrenAndExpandReadsTheDisk();
    void missingCatalogFolder();
    void refreshNode();
    void actionEnabling_data();
    void actionEnabling();
    void contextMenuItems_data();
    void contextMenuItems();
    void contextMenuOpensOnNodesOnly();
    void templateActivation();
    void hoverHints();

private:
    // Absolute path inside the temporary directory; only valid between init and cleanup, because
    // cleanup deletes FDir.
    QString path(const QString &relative) const { return FDir->filePath(relative); }
    void fillFixtureTree();
    QTreeWidgetItem *nodeFor(const QString &kind);
    // Centre of the node's row in viewport coordinates, which the QTest mouse helpers and the
    // context menu events below expect.
    QPoint centreOf(QTreeWidgetItem *node) { return FTree->visualItemRect(node).center(); }
    // A point 5 pixels above the bottom of the 500-pixel viewport, below the last row the fixture
    // produces.
    QPoint emptySpace() { return {10, FTree->viewport()->height() - 5}; }
    QList<bool> actionStates() const;

    // Held by pointer so that cleanup can delete the directory after the window and the options
    // are gone.
    std::unique_ptr<QTemporaryDir> FDir;
    TScriptedPrompter FPrompter;
    // Given FDir's path as its base, so its default catalog path is expected to be FDir/templates,
    // as fillTreeFromTheSettings checks.
    std::unique_ptr<TQFOptions> FOptions;
    std::unique_ptr<QWidget> FWindow;
    // Owned by FWindow through the Qt parent, so resetting FWindow deletes it; the pointer is not
    // cleared and must not be used after cleanup.
    TCatalogTree *FTree = nullptr;
    QList<QAction *> FActions; // the main window's, in TCatalogActions order
};

void TCatalogTreeTest::init()
{
    // templates/ is the default catalog of a program living in FDir.
    FDir = std::make_unique<QTemporaryDir>();
    // Empty holds nothing, OnlyText holds only a .txt file, Holder holds only an empty folder,
    // Sub.doc is a directory with a document-like name, and work lies outside templates as a
    // second catalog.
    for (const char *folder : {"templates/Letters", "templates/Empty", "templates/OnlyText",
                               "templates/Holder/Inner", "templates/Sub.doc", "work"})
        QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));
    // readme.txt and a.txt are file types the tree must leave out, and offer.RTF checks that the
    // extension is matched regardless of case.
    for (const char *file : {"templates/Letters/letter.docx", "templates/OnlyText/a.txt",
                             "templates/offer.RTF", "templates/readme.txt", "work/contract.doc"})
        touch(path(QString::fromLatin1(file)));

    // Settings are kept in a TMemorySettingsFile under a fixed name, and the scripted prompter
    // receives any message or question the options raise.
    FOptions = std::make_unique<TQFOptions>(
        std::make_unique<TRegistry>(QStringLiteral("/mem/settings.json"),
                                    std::make_shared<TMemorySettingsFile>()),
        FPrompter, FDir->path());

    FWindow = std::make_unique<QWidget>();
    FWindow->resize(300, 500);
    FTree = new TCatalogTree(FWindow.get());
    FTree->resize(300, 500);
    FActions.clear();
    // Six actions owned by the window and passed to SetActions in index order; the tests address
    // them by that index, so FActions[2] is Remove and FActions[3] is Load template.
    for (int i = 0; i < 6; ++i)
        FActions << new QAction(FWindow.get());
    FTree->SetActions({FActions[0], FActions[1], FActions[2], FActions[3], FActions[4], FActions[5]});
    // The window must be shown for visualItemRect, mouse clicks and popups to work on real
    // geometry.
    FWindow->show();
}

void TCatalogTreeTest::cleanup()
{
    // Teardown runs in the reverse order of init: the window and tree go first, then the options,
    // and last the directory on disk.
    FWindow.reset();
    FOptions.reset();
    FDir.reset();
}

void TCatalogTreeTest::fillFixtureTree()
{
    // Three roots: the default "templates", "Work", and "Gone", whose folder is never created.
    FTree->FillTree({{QStringLiteral("templates"), path(QStringLiteral("templates"))},
                     {QStringLiteral("Work"), path(QStringLiteral("work"))},
                     {QStringLiteral("Gone"), path(QStringLiteral("missing"))}});
}

// Maps the kind names used in the data tables to nodes. Any other text, including "template",
// gives offer.RTF, so this needs a fill whose first root is templates and has already been listed.
QTreeWidgetItem *TCatalogTreeTest::nodeFor(const QString &kind)
{
    if (kind == QLatin1String("templates root"))
        return FTree->topLevelItem(0);
    if (kind == QLatin1String("other root"))
        return FTree->topLevelItem(1);
    if (kind == QLatin1String("folder"))
        return child(FTree->topLevelItem(0), QStringLiteral("Letters"));
    return child(FTree->topLevelItem(0), QStringLiteral("offer.RTF"));
}

// Enabled state of each main-window action, in TCatalogActions order.
QList<bool> TCatalogTreeTest::actionStates() const
{
    QList<bool> states;
    for (const QAction *action : FActions)
        states << action->isEnabled();
    return states;
}

void TCatalogTreeTest::fillTreeFromTheSettings()
{
    FOptions->GetCatalogs(); // writes the default catalog first
    FOptions->AddCatalog(QStringLiteral("Work"), path(QStringLiteral("work")));
    // Two catalogs come back from the settings: the default one first, then Work.
    FTree->FillTree(FOptions->GetCatalogs());

    QCOMPARE(FTree->topLevelItemCount(), 2);
    QTreeWidgetItem *first = FTree->topLevelItem(0);
    QCOMPARE(first->text(0), QStringLiteral("templates"));
    QCOMPARE(TCatalogTree::NodeData(first)->Path, FOptions->DefaultCatalogPath());
    QCOMPARE(FTree->currentItem(), first);
    QVERIFY(first->isExpanded());
    // Name order without regard to case, folders and files mixed; other
    // file types are left out and a directory named .doc is a folder.
    QCOMPARE(childNames(first), QStringList({"Empty", "Holder", "Letters", "offer.RTF", "OnlyText", "Sub.doc"}));
    QVERIFY(!FActions[2]->isEnabled()); // Remove, for the default catalog

    // Only the first root is listed; the others wait for their expansion.
    QTreeWidgetItem *work = FTree->topLevelItem(1);
    QVERIFY(!work->isExpanded());
    QCOMPARE(work->childCount(), 0);
    QVERIFY(hasExpandButton(work));

    // A rebuild loses every expansion but the first root's.
    work->setExpanded(true);
    // Work becomes current so that the check after the rebuild shows the current item moving back
    // to the first root.
    FTree->setCurrentItem(work);
    FTree->FillTree(FOptions->GetCatalogs());
    QCOMPARE(FTree->currentItem(), FTree->topLevelItem(0));
    QVERIFY(!FTree->topLevelItem(1)->isExpanded());
}

static QImage imageOf(const QIcon &icon)
{
    // Renders at 16x16 and converts to one pixel format, so that two icons compare by their pixels
    // and not by identity.
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Builds the model index of a node by recursing up to its top-level ancestor; top-level rows come
// from indexOfTopLevelItem and deeper rows from indexOfChild.
static QModelIndex indexOf(const QAbstractItemModel *model, QTreeWidgetItem *node)
{
    QTreeWidgetItem *parent = node->parent();
    if (!parent)
        return model->index(node->treeWidget()->indexOfTopLevelItem(node), 0);
    return model->index(parent->indexOfChild(node), 0, indexOf(model, parent));
}

void TCatalogTreeTest::nodesAndTheirLook()
{
    fillFixtureTree();
    QTreeWidgetItem *root = FTree->topLevelItem(0);
    // For every child of the templates root, the data name equals the shown text and the path is
    // templates/ plus that name; only offer.RTF is a template, so the Sub.doc directory is not.
    for (int i = 0; i < root->childCount(); ++i) {
        const TTemplTreeData *data = TCatalogTree::NodeData(root->child(i));
        QCOMPARE(data->Name, root->child(i)->text(0));
        QCOMPARE(data->Path, path(QStringLiteral("templates/")) + data->Name);
        QCOMPARE(data->IsTemplate, data->Name == QLatin1String("offer.RTF"));
    }
    // Expand buttons say whether there is anything to show below.
    QVERIFY(hasExpandButton(child(root, QStringLiteral("Letters"))));
    QVERIFY(hasExpandButton(child(root, QStringLiteral("Holder")))); // only an empty folder
    QVERIFY(!hasExpandButton(child(root, QStringLiteral("Empty"))));
    QVERIFY(!hasExpandButton(child(root, QStringLiteral("OnlyText"))));
    QVERIFY(!hasExpandButton(child(root, QStringLiteral("offer.RTF"))));

    // The expanded templates root shows the same index whether or not it is selected, and so does
    // the collapsed Work root, but with a different index; the folder and the template each switch
    // index when selected.
    QCOMPARE(images(root), QList<int>({1, 1}));
    QCOMPARE(images(FTree->topLevelItem(1)), QList<int>({0, 0}));
    QCOMPARE(images(nodeFor(QStringLiteral("folder"))), QList<int>({0, 1}));
    QCOMPARE(images(nodeFor(QStringLiteral("template"))), QList<int>({4, 5}));

    // The delegate the tree installs for itself; the loop below calls its initStyleOption directly
    // instead of painting.
    auto *delegate = qobject_cast<TCatalogTreeDelegate *>(FTree->itemDelegate());
    QVERIFY(delegate);
    // Expected styling for one kind and selection state; an invalid QColor means that the text
    // colour is not checked for that row.
    struct Look { QString kind; bool selected; bool bold; QColor colour; int image; };
    const QColor windowText = FTree->palette().color(QPalette::WindowText);
    const Look looks[] = {
        {QStringLiteral("folder"), false, true, TCatalogTreeDelegate::CatalogColor, 0},
        {QStringLiteral("folder"), true, false, QColor(), 1},
        {QStringLiteral("other root"), false, true, TCatalogTreeDelegate::CatalogColor, 0},
        {QStringLiteral("template"), false, false, windowText, 4},
        {QStringLiteral("template"), true, false, QColor(), 5},
    };
    for (const Look &look : looks) {
        // The option starts non-bold and carries only the chosen selection flag, so any bold text,
        // colour or icon must come from initStyleOption.
        QStyleOptionViewItem option;
        option.initFrom(FTree);
        option.font.setBold(false);
        option.state.setFlag(QStyle::State_Selected, look.selected);
        delegate->initStyleOption(&option, indexOf(FTree->model(), nodeFor(look.kind)));
        // Label added to each failure message, for example "template selected".
        const QString row = look.kind + (look.selected ? QStringLiteral(" selected") : QString());
        QVERIFY2(option.font.bold() == look.bold, qPrintable(row));
        if (look.colour.isValid())
            QVERIFY2(option.palette.color(QPalette::Text) == look.colour, qPrintable(row));
        // The icon must match, pixel for pixel, the image at the expected index of
        // TemplTreeImList.
        QVERIFY2(imageOf(option.icon) == imageOf(QIcon(TemplTreeImList().at(look.image))), qPrintable(row));
    }
}

void TCatalogTreeTest::collapseDropsChildrenAndExpandReadsTheDisk()
{
    fillFixtureTree();
    QTreeWidgetItem *root = FTree->topLevelItem(0);

    // Expanding Holder lists its one empty subfolder, which gets no expand button, and gives
    // Holder the same image pair as the expanded root.
    QTreeWidgetItem *holder = child(root, QStringLiteral("Holder"));
    holder->setExpanded(true);
    QCOMPARE(childNames(holder), QStringList({"Inner"}));
    QVERIFY(!hasExpandButton(holder->child(0)));
    QCOMPARE(images(holder), QList<int>({1, 1}));

    // Collapsing a node whose descendant is selected leaves the node
    // selected, with the enabling of a catalog.
    FTree->setCurrentItem(holder->child(0));
    // Collapsing deletes the children, restores the collapsed image pair and keeps the button,
    // because the folder still has content on disk.
    root->setExpanded(false);
    QCOMPARE(root->childCount(), 0);
    QCOMPARE(images(root), QList<int>({0, 0}));
    QVERIFY(hasExpandButton(root));
    QCOMPARE(FTree->currentItem(), root);
    QVERIFY(!FActions[3]->isEnabled());

    // The disk is changed while the root is collapsed; expanding again lists Added.docx first and
    // leaves the now empty Letters without a button.
    touch(path(QStringLiteral("templates/Added.docx")));
    QVERIFY(QFile::remove(path(QStringLiteral("templates/Letters/letter.docx"))));
    root->setExpanded(true);
    QCOMPARE(childNames(root), QStringList({"Added.docx", "Empty", "Holder", "Letters", "offer.RTF", "OnlyText", "Sub.doc"}));
    QCOMPARE(images(root), QList<int>({1, 1}));
    QVERIFY(!hasExpandButton(child(root, QStringLiteral("Letters"))));

    // A folder emptied behind an expanded node loses its button on collapse.
    QTreeWidgetItem *work = FTree->topLevelItem(1);
    work->setExpanded(true);
    QCOMPARE(childNames(work), QStringList({"contract.doc"}));
    // The file goes while Work is still expanded and lists it, so only the collapse can notice
    // that the folder is empty.
    QVERIFY(QFile::remove(path(QStringLiteral("work/contract.doc"))));
    work->setExpanded(false);
    QVERIFY(!hasExpandButton(work));
}

void TCatalogTreeTest::missingCatalogFolder()
{
    // The missing folder is listed first, so it becomes the current item; its action states match
    // the "other catalog" row of actionEnabling.
    FTree->FillTree({{QStringLiteral("Gone"), path(QStringLiteral("missing"))},
                     {QStringLiteral("templates"), path(QStringLiteral("templates"))}});
    QTreeWidgetItem *gone = FTree->topLevelItem(0);
    QCOMPARE(FTree->currentItem(), gone);
    QVERIFY(!hasExpandButton(gone));
    QCOMPARE(gone->childCount(), 0);
    QCOMPARE(actionStates(), QList<bool>({true, true, true, false, true, false}));

    // Expanding a missing folder lists nothing and still gives it no button.
    gone->setExpanded(true);
    QCOMPARE(gone->childCount(), 0);
    QVERIFY(!hasExpandButton(gone));
    // The templates root, second here, stays unlisted because a fill lists only the first root.
    QCOMPARE(FTree->topLevelItem(1)->childCount(), 0);
}

void TCatalogTreeTest::refreshNode()
{
    fillFixtureTree();
    QTreeWidgetItem *root = FTree->topLevelItem(0);
    // Holder is expanded before the refresh so the test can show that rebuilt children come back
    // collapsed.
    child(root, QStringLiteral("Holder"))->setExpanded(true);
    touch(path(QStringLiteral("templates/late.rtf")));
    // RefreshNode lists the root again from disk and keeps the root itself expanded, so a file
    // created after the fill appears.
    FTree->RefreshNode(root);
    QVERIFY(root->isExpanded());
    QVERIFY(childNames(root).contains(QStringLiteral("late.rtf")));
    QVERIFY(!child(root, QStringLiteral("Holder"))->isExpanded());

    // A node added by hand to a collapsed folder goes; the disk decides the button.
    QTreeWidgetItem *work = FTree->topLevelItem(1);
    FTree->AddNode(work, {QStringLiteral("x.doc"), path(QStringLiteral("work/x.doc")), true});
    QVERIFY(QFile::remove(path(QStringLiteral("work/contract.doc"))));
    // Refreshing the collapsed Work removes the node added by AddNode, and with contract.doc gone
    // the folder gets no button either.
    FTree->RefreshNode(work);
    QCOMPARE(work->childCount(), 0);
    QVERIFY(!hasExpandButton(work));
}

void TCatalogTreeTest::actionEnabling_data()
{
    // Columns follow TCatalogActions: add template, add catalog, remove,
    // load template, load from, edit template.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<bool>>("enabled");
    // Row values are the expected enabled states in column order; with nothing selected, only
    // "load from" stays on.
    QTest::newRow("default catalog") << "templates root" << QList<bool>{true, true, false, false, true, false};
    QTest::newRow("other catalog") << "other root" << QList<bool>{true, true, true, false, true, false};
    QTest::newRow("folder") << "folder" << QList<bool>{true, true, true, false, true, false};
    QTest::newRow("template") << "template" << QList<bool>{false, false, true, true, true, true};
    QTest::newRow("nothing selected") << "" << QList<bool>{false, false, false, false, true, false};
}

void TCatalogTreeTest::actionEnabling()
{
    QFETCH(QString, kind);
    QFETCH(QList<bool>, enabled);
    fillFixtureTree();
    // Start from the opposite kind, so that every action has to change.
    FTree->setCurrentItem(nodeFor(kind == QLatin1String("template") ? QStringLiteral("templates root")
                                                                    : QStringLiteral("template")));
    // The spy starts after the opposite kind is made current, so it records only the signals
    // caused by the change under test.
    QSignalSpy changed(FTree, &TCatalogTree::SelectedNodeChanged);
    if (kind.isEmpty()) {
        // An empty catalog list leaves the tree with no nodes and therefore no selection.
        FTree->FillTree(TCatalogs());
    } else {
        // A real click at the row centre, so selection goes through the tree's own mouse handling.
        QTest::mouseClick(FTree->viewport(), Qt::LeftButton, {}, centreOf(nodeFor(kind)));
        QCOMPARE(FTree->currentItem(), nodeFor(kind));
    }
    QCOMPARE(actionStates(), enabled);
    QVERIFY(!changed.isEmpty());
    // The signal's second argument carries the same six flags as the actions, and its first
    // argument is the node that SelectedNode reports.
    const auto state = changed.last().at(1).value<TCatalogActionState>();
    QCOMPARE((QList<bool>{state.AddTemplate, state.AddCatalog, state.Remove, state.LoadTemplate,
                          state.LoadTemplateFrom, state.EditTemplate}),
             enabled);
    QCOMPARE(changed.last().at(0).value<TCatalogTreeItem *>(), FTree->SelectedNode());
}

void TCatalogTreeTest::contextMenuItems_data()
{
    // Add template, Add catalog, Remove, Load template, Load template from,
    // Edit template, Delete.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<bool>>("enabled");
    // Unlike the main-window actions, the menu turns Remove off for every root and offers Delete
    // for folders and templates.
    QTest::newRow("default catalog") << "templates root" << QList<bool>{true, true, false, false, true, false, false};
    QTest::newRow("other catalog") << "other root" << QList<bool>{true, true, false, false, true, false, false};
    QTest::newRow("folder") << "folder" << QList<bool>{true, true, true, false, true, false, true};
    QTest::newRow("template") << "template" << QList<bool>{false, false, false, true, true, true, true};
}

void TCatalogTreeTest::contextMenuItems()
{
    QFETCH(QString, kind);
    QFETCH(QList<bool>, enabled);
    fillFixtureTree();
    FTree->setCurrentItem(nodeFor(QStringLiteral("folder")));
    // PreparePopupMenu gets a viewport point and returns true when that point is on a node.
    QVERIFY(FTree->PreparePopupMenu(centreOf(nodeFor(kind))));
    QCOMPARE(FTree->currentItem(), nodeFor(kind)); // the menu's node is selected first

    // The seven menu items, in the order of the data columns.
    const QList<QAction *> items{FTree->Addtemplate1, FTree->Addcatalog1, FTree->Remove1, FTree->Loadtemplate1,
                                 FTree->Loadtemplatefrom1, FTree->Edittemplate1, FTree->Delete1};
    QList<bool> states;
    for (const QAction *item : items)
        states << item->isEnabled();
    QCOMPARE(states, enabled);
    // The main window's Remove follows its own rule: on for any catalog but
    // "templates" and for templates, where the menu offers "Delete" instead.
    QCOMPARE(FActions[2]->isEnabled(), kind != QLatin1String("templates root"));
}

void TCatalogTreeTest::contextMenuOpensOnNodesOnly()
{
    fillFixtureTree();
    QTreeWidgetItem *folder = nodeFor(QStringLiteral("folder"));
    FTree->setCurrentItem(folder);

    // Empty space: no menu, and neither a right click nor the menu request
    // changes the selection.
    QTest::mousePress(FTree->viewport(), Qt::RightButton, {}, emptySpace());
    QTest::mouseRelease(FTree->viewport(), Qt::RightButton, {}, emptySpace());
    QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, emptySpace(), FTree->viewport()->mapToGlobal(emptySpace()));
    QApplication::sendEvent(FTree->viewport(), &onEmpty);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(FTree->currentItem(), folder);
    QVERIFY(folder->isSelected());

    // On a template: the template is selected and the menu shows its items.
    QTreeWidgetItem *templ = nodeFor(QStringLiteral("template"));
    QWidget *shown = nullptr;
    bool deleteEnabled = false;
    // Queued before the event is sent: it records the active popup and the state of Delete, then
    // closes the popup so that the sendEvent call below can return.
    QTimer::singleShot(0, this, [&] {
        shown = QApplication::activePopupWidget();
        deleteEnabled = FTree->Delete1->isEnabled();
        if (shown)
            shown->close();
    });
    QContextMenuEvent onNode(QContextMenuEvent::Mouse, centreOf(templ), FTree->viewport()->mapToGlobal(centreOf(templ)));
    QApplication::sendEvent(FTree->viewport(), &onNode);
    QCOMPARE(shown, FTree->PopupMenu1());
    QVERIFY(deleteEnabled);
    QCOMPARE(FTree->currentItem(), templ);

    // The items run the main window's actions; "Delete" is its Remove.
    QSignalSpy removed(FActions[2], &QAction::triggered);
    QSignalSpy loadedFrom(FActions[4], &QAction::triggered);
    // Each menu item forwards to a main-window action: Delete to Remove and Load template from to
    // action 4; each spy counts one trigger.
    FTree->Delete1->trigger();
    FTree->Loadtemplatefrom1->trigger();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(loadedFrom.count(), 1);
    QCOMPARE(FTree->Delete1->statusTip(), QStringLiteral("Delete template"));
}

void TCatalogTreeTest::templateActivation()
{
    fillFixtureTree();
    QSignalSpy activated(FTree, &TCatalogTree::TemplateActivated);
    QTreeWidgetItem *templ = nodeFor(QStringLiteral("template"));
    // The widget form of mouseDClick sends only the double-click; a real
    // one follows a press.
    QTest::mouseClick(FTree->viewport(), Qt::LeftButton, {}, centreOf(templ));
    QTest::mouseDClick(FTree->viewport(), Qt::LeftButton, {}, centreOf(templ));
    QCOMPARE(activated.count(), 1);
    // TemplateActivated carries the template's full path as its first argument.
    QCOMPARE(activated.last().at(0).toString(), path(QStringLiteral("templates/offer.RTF")));

    FTree->setCurrentItem(templ);
    // Return on the current template activates it a second time.
    QTest::keyClick(FTree, Qt::Key_Return);
    QCOMPARE(activated.count(), 2);

    // A folder's double-click or Enter opens nothing; the double-click expands it.
    QTreeWidgetItem *folder = nodeFor(QStringLiteral("folder"));
    QTest::mouseClick(FTree->viewport(), Qt::LeftButton, {}, centreOf(folder));
    QTest::mouseDClick(FTree->viewport(), Qt::LeftButton, {}, centreOf(folder));
    QVERIFY(folder->isExpanded());
    // The double-click expanded the folder and listed its one document.
    QCOMPARE(childNames(folder), QStringList({"letter.docx"}));
    FTree->setCurrentItem(folder);
    QTest::keyClick(FTree, Qt::Key_Return);
    // Return on a folder emits nothing, so the count stays at 2.
    QCOMPARE(activated.count(), 2);
}

void TCatalogTreeTest::hoverHints()
{
    fillFixtureTree();
    // The filter sits on the tree's parent window, since status tips propagate upwards from the
    // tree.
    THintCatcher catcher;
    FWindow->installEventFilter(&catcher);
    // Sends a mouse move with no buttons held straight to the viewport at pos.
    auto moveTo = [this](QPoint pos) {
        QMouseEvent move(QEvent::MouseMove, pos, FTree->viewport()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(FTree->viewport(), &move);
    };
    moveTo(centreOf(nodeFor(QStringLiteral("template"))));
    // value() yields an empty string instead of failing on an out-of-range index if no hint has
    // arrived yet.
    QCOMPARE(catcher.hints.value(catcher.hints.size() - 1), QStringLiteral("offer.RTF"));
    moveTo(centreOf(nodeFor(QStringLiteral("other root"))));
    QCOMPARE(catcher.hints.value(catcher.hints.size() - 1), QStringLiteral("Work"));
    moveTo(emptySpace());
    // One hint per move, three in all; the move to empty space sends an empty tip.
    QCOMPARE(catcher.hints.size(), 3);
    QCOMPARE(catcher.hints.last(), QString());
}

QF_TEST(TCatalogTreeTest)
#include "tcatalogtreetest.moc"
