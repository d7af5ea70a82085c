/*
 * Runs the program's main window: a catalog tree on the left, and on the right the format toolbar
 * above a stack showing either a hint or the tabbed work pages. Commands reach the current page
 * through withPage, which skips busy pages and routes exceptions through guarded to the prompter;
 * afterwards updatePageActions enables the actions from the current page's state. Pages report
 * back through signals that keep the caption, the format controls and the status bar in step.
 * startUp opens the options, recent files, tree and profile database once; shutDown saves the
 * recent files and releases them.
 */
#include "ui/app/tfrmmdimain.h"

#include "core/catalog/ttempltreedata.h"
#include "core/db/tprofilesmanager.h"
#include "core/db/tsqlitedb.h"
#include "core/platform/datalayout.h"
#include "core/platform/idesktop.h"
#include "core/platform/iprompter.h"
#include "core/platform/tregistry.h"
#include "core/settings/tqfoptions.h"
#include "core/tags/twordlabel.h"
#include "ui/app/tfontnamecombo.h"
#include "ui/app/tfontsizebox.h"
#include "ui/app/tformatcontrols.h"
#include "ui/app/tfrmcolorinput.h"
#include "ui/catalog/tcatalogcommands.h"
#include "ui/catalog/tcatalogtree.h"
#include "ui/profiles/tfrmprofiles.h"
#include "ui/settings/tfrmoptions.h"
#include "ui/support/showingerrors.h"
#include "ui/support/tfrmabout.h"
#include "ui/support/thelpwindow.h"
#include "ui/workpage/tfindingspanel.h"
#include "ui/workpage/tstringgrid.h"
#include "ui/workpage/tworkarea.h"
#include "ui/workpage/tworkpage.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString AppTitle = QStringLiteral("Quillform");
// At most ten recent entries, which is what lets numberRecentEntries give each one a single digit
// as its key.
constexpr int MaxRecentFiles = 10;

// The theme's icon when the desktop has one, otherwise the style's standard pixmap, so every
// action built with it shows some icon.
QIcon themeIcon(const char *name, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

// A 16-pixel letter icon for the style actions, so that the toolbar reads the
// same whatever icon theme the desktop has.
QIcon letterIcon(const QString &letter, const std::function<void(QFont &)> &style, const QColor &bar = {})
{
    // Drawn at 32 pixels and scaled down by QIcon for the 16-pixel format toolbar, which keeps the
    // antialiased edges smooth.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(24);
    style(font);
    painter.setFont(font);
    painter.setPen(QColor(0x1D, 0x27, 0x33));
    // With a colour bar the letter is lifted three pixels to leave room for the bar, which covers
    // rows 25 to 30.
    painter.drawText(QRect(0, bar.isValid() ? -3 : 0, 32, 32), Qt::AlignCenter, letter);
    if (bar.isValid())
        painter.fillRect(QRect(3, 25, 26, 6), bar);
    return QIcon(pixmap);
}

} // namespace

// These relative paths are resolved against the current directory when used: the help file in the
// Help action, the catalog folder by mkpath in startUp.
TfrmMDIMain::TfrmMDIMain(IPrompter &prompter, IDesktop &desktop, std::unique_ptr<TRegistry> registry,
                         const QString &executableFolder, QWidget *parent)
    : TfrmMDIMain(prompter, desktop, std::move(registry), executableFolder, QStringLiteral("help/index.html"),
                  QStringLiteral("templates"), parent)
{
}

// The folders come from the data layout that main prepared.
TfrmMDIMain::TfrmMDIMain(IPrompter &prompter, IDesktop &desktop, const TDataLayout &layout,
                         std::unique_ptr<TRegistry> registry, QWidget *parent)
    : TfrmMDIMain(prompter, desktop, std::move(registry), layout.UserFolder, layout.HelpFile(), layout.CatalogFolder(),
                  parent)
{
}

// Every constructor ends here. FRegistryForStart is held only until startUp moves it into the
// options.
TfrmMDIMain::TfrmMDIMain(IPrompter &prompter, IDesktop &desktop, std::unique_ptr<TRegistry> registry,
                         const QString &executableFolder, const QString &helpFile, const QString &catalogFolder,
                         QWidget *parent)
    : QMainWindow(parent),
      FPrompter(prompter),
      FDesktop(desktop),
      FRegistryForStart(std::move(registry)),
      FExecutableFolder(executableFolder),
      FHelpFile(helpFile),
      FCatalogFolder(catalogFolder)
{
    setObjectName(QStringLiteral("frmMDIMain"));
    setWindowTitle(AppTitle);
    resize(927, 572);

    // Order matters: the menus, toolbars and tree below take the actions by pointer, and the right
    // column built next adds ToolBar2, which createToolBars makes.
    createActions();
    createMenus();
    createToolBars();

    pcWorkPages = new QTabWidget(this);
    pcWorkPages->setObjectName(QStringLiteral("pcWorkPages"));
    pcWorkPages->setTabsClosable(true);
    pcWorkPages->setMovable(false);
    pcWorkPages->setDocumentMode(false);
    // tabBarClicked comes before the current index changes, so the sync is queued to run after the
    // switch; a page made current from code does not pass through here.
    connect(pcWorkPages->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        // Only the user's choice of a tab syncs the window with that page.
        if (index >= 0 && index != pcWorkPages->currentIndex())
            QMetaObject::invokeMethod(
                this, [this] { pcWorkPagesChange(pcWorkPages->currentIndex()); }, Qt::QueuedConnection);
    });
    // currentChanged fires on every switch, code-driven ones included, so the action states follow
    // the current page even where caption and format controls are not resynced.
    connect(pcWorkPages, &QTabWidget::tabCloseRequested, this, &TfrmMDIMain::ClosePage);
    connect(pcWorkPages, &QTabWidget::currentChanged, this, &TfrmMDIMain::updatePageActions);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    // ToolBar2 sits in the right column above the pages, not in the window's toolbar area, so it
    // spans the work side only.
    rightLayout->addWidget(ToolBar2);
    // With no page open, the work area tells a new user where to begin.
    EmptyWorkHint = new QLabel(tr("Double-click a template on the left, or choose File > Open..."), right);
    EmptyWorkHint->setObjectName(QStringLiteral("EmptyWorkHint"));
    EmptyWorkHint->setAlignment(Qt::AlignCenter);
    EmptyWorkHint->setWordWrap(true);
    // The stack's first page is the hint and its second the tabs; updatePageActions picks between
    // them by the tab count.
    FWorkStack = new QStackedWidget(right);
    FWorkStack->addWidget(EmptyWorkHint);
    FWorkStack->addWidget(pcWorkPages);
    rightLayout->addWidget(FWorkStack, 1);

    FTreePanel = new QWidget(this);
    FTreePanel->setObjectName(QStringLiteral("TreePanel"));
    FTreePanel->setMinimumWidth(120);
    auto *treeLayout = new QVBoxLayout(FTreePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    TemplsTree = new TCatalogTree(FTreePanel);
    treeLayout->addWidget(TemplsTree);
    TemplsTree->SetActions({actionAddTemplate, actionAddCatalog, actionRemove, actionLoadTemplate,
                            actionLoadTemplateFrom, actionEditTemplate, actionRename, actionMoveTo});
    // F2 renames in the tree only: in the grid it edits the value.
    actionRename->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    TemplsTree->addAction(actionRename);
    // Root nodes can be neither renamed nor moved. The same lambda runs once right away, so the
    // two actions start correct before any selection change.
    auto followSelection = [this](QTreeWidgetItem *node) {
        const TCatalogTreeItem *item = TCatalogTree::CatalogItem(node);
        const bool movable = item && item->Kind() != TCatalogNodeKind::Root;
        actionRename->setEnabled(movable);
        actionMoveTo->setEnabled(movable);
    };
    connect(TemplsTree, &QTreeWidget::currentItemChanged, this, followSelection);
    followSelection(TemplsTree->currentItem());
    // Through guarded, a load that fails shows as an error instead of leaving the slot by an
    // exception.
    connect(TemplsTree, &TCatalogTree::TemplateActivated, this,
            [this] { guarded([this] { LoadSelectedTemplate(); }); });
    // The catalog commands show their own errors.
    auto *catalogCommands = new TCatalogCommands(*TemplsTree, FPrompter, FDesktop, nullptr, this);
    CatalogCommands = catalogCommands;
    connect(actionRename, &QAction::triggered, catalogCommands, &TCatalogCommands::RenameSelectedNode);
    connect(actionMoveTo, &QAction::triggered, catalogCommands, &TCatalogCommands::MoveSelectedNode);
    // Moves and removals made in the tree are passed on to the open pages and the recent entries.
    connect(catalogCommands, &TCatalogCommands::EntryMoved, this, &TfrmMDIMain::onCatalogEntryMoved);
    connect(catalogCommands, &TCatalogCommands::EntryRemoved, this, &TfrmMDIMain::onCatalogEntryRemoved);
    connect(actionAddTemplate, &QAction::triggered, catalogCommands, &TCatalogCommands::AddTemplateFile);
    connect(actionAddCatalog, &QAction::triggered, catalogCommands, &TCatalogCommands::AddCatalogFolder);
    connect(actionRemove, &QAction::triggered, catalogCommands, &TCatalogCommands::RemoveSelectedNode);
    connect(actionEditTemplate, &QAction::triggered, catalogCommands, &TCatalogCommands::EditSelectedTemplate);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(FTreePanel);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    // The starting widths add up to the window's 927 pixels; the stretch factor gives any extra
    // width to the work side only.
    splitter->setSizes({225, 702});
    setCentralWidget(splitter);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(true);
    BuildStatus = new QLabel(statusBar());
    BuildStatus->setObjectName(QStringLiteral("BuildStatus"));
    // Selectable, so the saved path can be copied from the status bar.
    BuildStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OpenFolderButton = new QPushButton(tr("Open folder"), statusBar());
    OpenFolderButton->setObjectName(QStringLiteral("OpenFolderButton"));
    OpenFolderButton->setStatusTip(tr("Open the folder of the document built last"));
    // Hidden until a document is built: before that there is no folder to open.
    OpenFolderButton->hide();
    connect(OpenFolderButton, &QPushButton::clicked, this, &TfrmMDIMain::openBuiltFolder);
    statusBar()->addWidget(BuildStatus, 1);
    statusBar()->addPermanentWidget(OpenFolderButton);

    // startUp needs the tree, the combos and the catalog commands made above; updatePageActions
    // then disables the page actions, since no page is open yet.
    startUp();
    updatePageActions();
}

TfrmMDIMain::~TfrmMDIMain()
{
    // shutDown returns at once when it has already run.
    shutDown();
}

// ---- actions, menus, toolbars ----------------------------------------------------

void TfrmMDIMain::createActions()
{
    // make clears the tooltip so that Qt does not derive one from the caption; the icon-only
    // actions get a tooltip again further down.
    auto make = [this](const QString &caption, const QString &hint, const QIcon &icon = {}) {
        auto *action = new QAction(icon, caption, this);
        action->setStatusTip(hint);
        action->setToolTip(QString()); // hints go to the status bar only
        return action;
    };
    actionAddTemplate = make(tr("Add &template..."), tr("Add a template file to the selected catalog or folder"),
                             themeIcon("document-new", QStyle::SP_FileIcon));
    actionAddCatalog = make(tr("Add &catalog"), tr("Add a new folder to the selected catalog or folder"),
                            themeIcon("folder-new", QStyle::SP_FileDialogNewFolder));
    actionRemove = make(tr("&Remove..."), tr("Remove the selected template or folder"),
                        themeIcon("edit-delete", QStyle::SP_TrashIcon));
    actionLoadTemplate = make(tr("&Load template"), tr("Open the selected template in a page"),
                              themeIcon("document-open", QStyle::SP_DialogOpenButton));
    actionLoadTemplateFrom = make(tr("&Open..."), tr("Load template from any location"),
                                  themeIcon("document-open-folder", QStyle::SP_DirOpenIcon));
    actionEditTemplate =
        make(tr("&Edit template"), tr("Open the selected template in its office application to change it"),
             themeIcon("document-edit", QStyle::SP_FileDialogDetailedView));
    actionRename = make(tr("Re&name"), tr("Rename the selected template or folder"));
    actionRename->setShortcut(Qt::Key_F2);
    actionCheckTemplate = make(tr("&Check template"), tr("Show what the template check found in the open template"));
    actionMoveTo = make(tr("&Move to..."), tr("Move the selected template or folder to another catalog or folder"));
    actAutoFill = make(tr("&Auto Fill"), tr("Fill the values from the selected profile"),
                       themeIcon("edit-paste", QStyle::SP_ArrowDown));
    actionBuild =
        make(tr("&Build"), tr("Build the document from the values"), themeIcon("system-run", QStyle::SP_MediaPlay));
    actionBuildFromTable = make(tr("Build from &table..."), tr("Build one document per row of a table or per profile"),
                                themeIcon("x-office-spreadsheet", QStyle::SP_FileDialogListView));
    actionExportTags = make(tr("E&xport tags..."),
                            tr("Save the tag names as a CSV header, or with their values and formatting as JSON"),
                            themeIcon("document-save-as", QStyle::SP_DialogSaveButton));
    actionSaveValues =
        make(tr("&Save values..."), tr("Save the values typed and their formatting to finish or build later"),
             themeIcon("document-save", QStyle::SP_DialogSaveButton));
    actionOpenValues = make(tr("Open &values..."), tr("Fill the page from a saved values file"),
                            themeIcon("document-revert", QStyle::SP_DialogOpenButton));
    actEditProfiles = make(tr("Edit &profiles..."), tr("Edit the profiles that Auto Fill takes values from"));
    actionOptions = make(tr("&Options..."), tr("Show options"));
    actionHelp = make(tr("Quillform &Help"), tr("View Help"), themeIcon("help-contents", QStyle::SP_DialogHelpButton));
    actionAbout = make(tr("&About Quillform"), tr("About"));
    actionClosePage = make(tr("&Close page"), tr("Close current page"));
    actionCloseAllPage = make(tr("Close &all pages"), tr("Close all pages"));
    actionClose = make(tr("E&xit"), tr("Close Quillform"));
    // Its check mark mirrors the merge setting of the options at start-up and of the current page
    // after a tab switch.
    actMergeLabels = make(tr("&Merge tags"), tr("Merge tags"));
    actMergeLabels->setCheckable(true);
    actShowValues = make(tr("Show &values"), tr("Show the document as it will be built, with the values typed"),
                         themeIcon("document-print-preview", QStyle::SP_FileDialogContentsView));
    actShowValues->setCheckable(true);
    actShowValues->setShortcut(Qt::Key_F5);
    actionLBLPrev = make(tr("&Previous tag"), tr("Previous tag"), themeIcon("go-previous", QStyle::SP_ArrowLeft));
    actionLBLNext = make(tr("&Next tag"), tr("Next tag"), themeIcon("go-next", QStyle::SP_ArrowRight));
    actionClearLabel = make(tr("&Clear tags"), tr("Clear tags"), themeIcon("edit-clear", QStyle::SP_DialogResetButton));
    actionUndo = make(tr("&Undo clear tags"), tr("Put back the values that Clear tags removed"),
                      themeIcon("edit-undo", QStyle::SP_ArrowBack));
    actionUndo->setShortcut(QKeySequence::Undo);
    // Starts disabled; updatePageActions enables it only while the current page can undo a Clear
    // tags.
    actionUndo->setEnabled(false);
    // The style actions have no caption: the toolbar shows their letter icon, and the status tip
    // names them.
    actionBold = make(QString(), tr("Bold"), letterIcon(QStringLiteral("B"), [](QFont &f) { f.setBold(true); }));
    actionItalic = make(QString(), tr("Italic"), letterIcon(QStringLiteral("I"), [](QFont &f) { f.setItalic(true); }));
    actionUnderline =
        make(QString(), tr("Underline"), letterIcon(QStringLiteral("U"), [](QFont &f) { f.setUnderline(true); }));
    actionStrike =
        make(QString(), tr("Strike"), letterIcon(QStringLiteral("S"), [](QFont &f) { f.setStrikeOut(true); }));
    actionFontColor = make(QString(), tr("Choose font color"),
                           letterIcon(
                               QStringLiteral("A"), [](QFont &) {}, QColor(0xC0, 0x00, 0x00)));
    actionBackGraundColor =
        make(QString(), tr("Choose background color"),
             letterIcon(
                 QStringLiteral("ab"), [](QFont &f) { f.setPixelSize(18); }, QColor(0xFF, 0xE0, 0x00)));
    // Checkable so that the check mark can show the current tag's style, which SyncFormatControls
    // sets.
    for (QAction *a : {actionBold, actionItalic, actionUnderline, actionStrike})
        a->setCheckable(true);
    // The toolbar keeps its short words; the menus name the command in full.
    actionLoadTemplateFrom->setIconText(tr("Load from"));
    actionAddTemplate->setIconText(tr("Add template"));
    actionRemove->setIconText(tr("Remove"));
    actionHelp->setIconText(tr("Help"));
    // The keys people expect of a desktop program; the rest is reached
    // through the menus' access keys.
    actionLoadTemplateFrom->setShortcut(QKeySequence::Open);
    actionClosePage->setShortcut(QKeySequence::Close);
    // Not QKeySequence::Quit: outside KDE and GNOME it names no key at all.
    actionClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    actionHelp->setShortcut(QKeySequence::HelpContents);
    actionBuild->setShortcut(Qt::Key_F9);
    actionLBLNext->setShortcut(QKeySequence::FindNext);
    actionLBLPrev->setShortcut(QKeySequence::FindPrevious);
    actionBold->setShortcut(QKeySequence::Bold);
    actionItalic->setShortcut(QKeySequence::Italic);
    actionUnderline->setShortcut(QKeySequence::Underline);
    // The icon-only buttons say what they do when the mouse rests on them.
    for (QAction *a : {actionLBLPrev, actionLBLNext, actionClearLabel, actionBold, actionItalic, actionUnderline,
                       actionStrike, actionFontColor, actionBackGraundColor, actShowValues}) {
        // An action with a key gets it in brackets, such as "Bold (Ctrl+B)"; Strike, with no key,
        // gets just "Strike".
        const QString key = a->shortcut().toString(QKeySequence::NativeText);
        a->setToolTip(key.isEmpty() ? a->statusTip() : a->statusTip() + QStringLiteral(" (") + key + QLatin1Char(')'));
    }
    // A name for each, so that the actions can be found (and tested) by name.
    const std::pair<QAction *, const char *> names[] = {
        {actionAddTemplate, "actionAddTemplate"},
        {actionAddCatalog, "actionAddCatalog"},
        {actionRemove, "actionRemove"},
        {actionLoadTemplate, "actionLoadTemplate"},
        {actionLoadTemplateFrom, "actionLoadTemplateFrom"},
        {actionEditTemplate, "actionEditTemplate"},
        {actionRename, "actionRename"},
        {actionMoveTo, "actionMoveTo"},
        {actionCheckTemplate, "actionCheckTemplate"},
        {actAutoFill, "actAutoFill"},
        {actionBuild, "actionBuild"},
        {actEditProfiles, "actEditProfiles"},
        {actionBuildFromTable, "actionBuildFromTable"},
        {actionExportTags, "actionExportTags"},
        {actionSaveValues, "actionSaveValues"},
        {actionOpenValues, "actionOpenValues"},
        {actionOptions, "actionOptions"},
        {actionHelp, "actionHelp"},
        {actionAbout, "actionAbout"},
        {actionClosePage, "actionClosePage"},
        {actionCloseAllPage, "actionCloseAllPage"},
        {actionClose, "actionClose"},
        {actMergeLabels, "actMergeLabels"},
        {actShowValues, "actShowValues"},
        {actionLBLPrev, "actionLBLPrev"},
        {actionLBLNext, "actionLBLNext"},
        {actionClearLabel, "actionClearLabel"},
        {actionUndo, "actionUndo"},
        {actionBold, "actionBold"},
        {actionItalic, "actionItalic"},
        {actionUnderline, "actionUnderline"},
        {actionStrike, "actionStrike"},
        {actionFontColor, "actionFontColor"},
        {actionBackGraundColor, "actionBackGraundColor"},
    };
    for (const auto &[action, name] : names)
        action->setObjectName(QString::fromLatin1(name));
    for (QAction *a : {actionHelp, actionAbout})
        a->setProperty("category", QStringLiteral("Help"));
    for (QAction *a : {actionBold, actionItalic, actionUnderline, actionStrike, actionFontColor, actionBackGraundColor})
        a->setProperty("category", QStringLiteral("Format"));

    // Commands on the open page go through withPage, which does nothing without a page or with a
    // busy one; commands that need no page go through guarded directly.
    connect(actionLoadTemplate, &QAction::triggered, this, [this] { guarded([this] { LoadSelectedTemplate(); }); });
    connect(actionBuildFromTable, &QAction::triggered, this,
            [this] { withPage([](TWorkPage &p) { p.BuildFromTable(); }); });
    connect(actionExportTags, &QAction::triggered, this, [this] { withPage([](TWorkPage &p) { p.ExportTags(); }); });
    connect(actionSaveValues, &QAction::triggered, this, [this] { withPage([](TWorkPage &p) { p.SaveValues(); }); });
    connect(actionOpenValues, &QAction::triggered, this, [this] { withPage([](TWorkPage &p) { p.OpenValues(); }); });
    actionSaveValues->setShortcut(QKeySequence::Save);
    // Disabled until a page with tags is current; updatePageActions decides from there on.
    for (QAction *a : {actionBuildFromTable, actionExportTags, actionSaveValues, actionOpenValues})
        a->setEnabled(false);
    connect(actEditProfiles, &QAction::triggered, this, [this] {
        guarded([this] {
            // Throwing inside guarded turns a missing database into an error message. After the
            // dialog the profile combo is refilled, so added or renamed profiles show.
            if (!FDatabase)
                throw Exception(tr("No profile database is open."));
            TfrmProfiles::Execute(this, *FDatabase, FPrompter);
            FillProfiles();
        });
    });
    connect(actionAbout, &QAction::triggered, this, [this] { TfrmAbout::Execute(this, FDesktop); });
    connect(actionOptions, &QAction::triggered, this, [this] { guarded([this] { actionOptionsExecute(); }); });
    connect(actionLoadTemplateFrom, &QAction::triggered, this, [this] { guarded([this] { LoadTemplateFromFile(); }); });
    connect(actionBuild, &QAction::triggered, this, [this] { withPage([](TWorkPage &p) { p.BuildDocument(); }); });
    connect(actAutoFill, &QAction::triggered, this, [this] { guarded([this] { AutoFill(); }); });
    connect(actionLBLPrev, &QAction::triggered, this, [this] { withPage([](TWorkPage &p) { p.PrevTag(); }); });
    connect(actionLBLNext, &QAction::triggered, this, [this] { withPage([](TWorkPage &p) { p.NextTag(); }); });
    connect(actionClearLabel, &QAction::triggered, this, [this] { withPage([](TWorkPage &p) { p.ClearValues(); }); });
    connect(actionCheckTemplate, &QAction::triggered, this,
            [this] { withPage([](TWorkPage &p) { p.Area()->FindingsPanel->Reveal(); }); });
    connect(actionUndo, &QAction::triggered, this, [this] { withPage([](TWorkPage &p) { p.UndoClearValues(); }); });
    connect(actionBold, &QAction::triggered, this, [this] { toggleStyle(&TWorkPage::ToggleTagBold); });
    connect(actionItalic, &QAction::triggered, this, [this] { toggleStyle(&TWorkPage::ToggleTagItalic); });
    connect(actionUnderline, &QAction::triggered, this, [this] { toggleStyle(&TWorkPage::ToggleTagUnderline); });
    connect(actionStrike, &QAction::triggered, this, [this] { toggleStyle(&TWorkPage::ToggleTagStrikeOut); });
    // triggered, not toggled: it fires for the user's click or the forwarded click of the Merge
    // check box, so setChecked at start-up or on a tab switch never writes the state into a page.
    connect(actMergeLabels, &QAction::triggered, this,
            [this](bool checked) { withPage([checked](TWorkPage &p) { p.SetMergeTags(checked); }); });
    // One switch for the window: each page follows it when it is shown.
    connect(actShowValues, &QAction::toggled, this,
            [this](bool checked) { withPage([checked](TWorkPage &p) { p.SetShowValues(checked); }); });
    // With no tab the index is -1, and ClosePage returns because widget(-1) is null.
    connect(actionClosePage, &QAction::triggered, this, [this] { ClosePage(pcWorkPages->currentIndex()); });
    connect(actionCloseAllPage, &QAction::triggered, this, &TfrmMDIMain::CloseAllPages);
    // close() goes through closeEvent, which refuses while a page is busy or when the user cancels
    // a save question.
    connect(actionClose, &QAction::triggered, this, &QWidget::close);
    FontColorPopup = new TfrmColorInput(this);
    BackColorPopup = new TfrmColorInput(this);
    // Both popups report to one handler, which chooses between font colour and highlight by the
    // kind the popup sends.
    for (TfrmColorInput *popup : {FontColorPopup, BackColorPopup}) {
        connect(popup, &TfrmColorInput::ColorChosen, this, [this](quint32 color, TColorKind kind) {
            withPage([color, kind](TWorkPage &p) {
                if (kind == ckFont)
                    p.SetTagFontColor(color);
                else
                    p.SetTagHighlight(color);
            });
        });
    }
    // Prepared once here, and again at each opening by showColorPopup.
    FontColorPopup->Prepare(ckFont);
    BackColorPopup->Prepare(ckBackground);
    connect(actionFontColor, &QAction::triggered, this, [this] { showColorPopup(FontColorPopup); });
    connect(actionBackGraundColor, &QAction::triggered, this, [this] { showColorPopup(BackColorPopup); });
    connect(actionHelp, &QAction::triggered, this, [this] {
        // The help window is made on first use and reused afterwards; the main window owns it as
        // its parent.
        if (!HelpWindow)
            HelpWindow = new THelpWindow(this);
        HelpWindow->ShowHelp(QDir::current().absoluteFilePath(FHelpFile));
    });
}

void TfrmMDIMain::createMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->addAction(actionLoadTemplateFrom);
    OpenrecentItem = file->addMenu(tr("Open &recent"));
    OpenrecentItem->setObjectName(QStringLiteral("OpenrecentItem"));
    // An entry whose file has gone is shown, greyed, and never opened.
    connect(OpenrecentItem, &QMenu::aboutToShow, this, [this] {
        // Checked each time the menu opens, so a file deleted while the program runs is caught.
        for (QAction *entry : OpenrecentItem->actions())
            entry->setEnabled(QFileInfo(entry->data().toString()).isFile());
    });
    file->addSeparator();
    file->addAction(actionOpenValues);
    file->addAction(actionSaveValues);
    file->addSeparator();
    file->addAction(actionClosePage);
    file->addAction(actionCloseAllPage);
    file->addSeparator();
    file->addAction(actionClose);

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(actionUndo);
    edit->addSeparator();
    edit->addAction(actionLBLPrev);
    edit->addAction(actionLBLNext);
    edit->addAction(actionClearLabel);

    QMenu *templates = menuBar()->addMenu(tr("&Templates"));
    templates->addAction(actionLoadTemplate);
    templates->addSeparator();
    templates->addAction(actionAddTemplate);
    templates->addAction(actionAddCatalog);
    templates->addSeparator();
    templates->addAction(actionEditTemplate);
    templates->addAction(actionRename);
    templates->addAction(actionMoveTo);
    templates->addSeparator();
    templates->addAction(actionRemove);

    QMenu *view = menuBar()->addMenu(tr("&View"));
    view->addAction(actShowValues);
    view->addAction(actMergeLabels);

    QMenu *tools = menuBar()->addMenu(tr("T&ools"));
    tools->addAction(actionBuild);
    tools->addAction(actionBuildFromTable);
    tools->addAction(actionExportTags);
    tools->addAction(actionCheckTemplate);
    tools->addSeparator();
    tools->addAction(actAutoFill);
    tools->addAction(actEditProfiles);
    tools->addSeparator();
    tools->addAction(actionOptions);

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    help->addAction(actionAbout);
    help->addAction(actionHelp);
}

void TfrmMDIMain::createToolBars()
{
    // ToolBar1 joins the window's toolbar area; ToolBar2 is only created here, and the constructor
    // places it in the right column.
    ToolBar1 = addToolBar(tr("Templates"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->addActions({actionAddTemplate, actionAddCatalog, actionRemove});
    ToolBar1->addSeparator();
    ToolBar1->addActions({actionLoadTemplate, actionLoadTemplateFrom, actionEditTemplate});
    ToolBar1->addSeparator();
    ToolBar1->addActions({actAutoFill, actionBuild, actionBuildFromTable});
    ToolBar1->addSeparator();
    ToolBar1->addAction(actionHelp);

    ToolBar2 = new QToolBar(tr("Format"), this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setIconSize(QSize(16, 16));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    chMergeTags = new QCheckBox(tr("Merge"), ToolBar2);
    chMergeTags->setObjectName(QStringLiteral("chMergeTags"));
    chMergeTags->setStatusTip(actMergeLabels->statusTip());
    chMergeTags->setMinimumWidth(55);
    // The check box and the action mirror each other: a click triggers the action, which flips it
    // and emits triggered, and every change of the action sets the box. There is no loop, since
    // setChecked on the box emits no clicked.
    connect(chMergeTags, &QCheckBox::clicked, actMergeLabels, &QAction::trigger);
    connect(actMergeLabels, &QAction::toggled, chMergeTags, &QCheckBox::setChecked);
    ToolBar2->addWidget(chMergeTags);
    ToolBar2->addAction(actShowValues);
    ToolBar2->addSeparator();
    ToolBar2->addActions({actionLBLPrev, actionLBLNext, actionClearLabel});
    ToolBar2->addSeparator();
    actFontName = new TFontNameCombo(ToolBar2);
    actFontName->setObjectName(QStringLiteral("actFontName"));
    actFontName->setFixedWidth(123);
    ToolBar2->addWidget(actFontName);
    actFontSize = new TFontSizeBox(ToolBar2);
    actFontSize->setObjectName(QStringLiteral("actFontSize"));
    actFontSize->setMinimumWidth(37);
    ToolBar2->addWidget(actFontSize);
    // The name combo emits only for the user's choices; the size box's SizeChosen is additionally
    // held back while FApplyFormat is false during SyncFormatControls.
    connect(actFontName, &TFontNameCombo::FontNameChosen, this,
            [this](const QString &name) { withPage([&name](TWorkPage &p) { p.SetTagFontName(name); }); });
    connect(actFontSize, &TFontSizeBox::SizeChosen, this, [this](double size) {
        if (FApplyFormat)
            withPage([size](TWorkPage &p) { p.SetTagFontSize(size); });
    });
    FFormatSlot = ToolBar2->addSeparator();
    ToolBar2->addActions({actionBold, actionItalic, actionUnderline, actionStrike});
    ToolBar2->addSeparator();
    ToolBar2->addActions({actionFontColor, actionBackGraundColor});
    ToolBar2->addSeparator();
    cbProfiles = new QComboBox(ToolBar2);
    cbProfiles->setObjectName(QStringLiteral("cbProfiles"));
    cbProfiles->setFixedWidth(123);
    // Editable so a profile can be picked by typing its name; NoInsert keeps typed text out of the
    // list, and AutoFill treats text matching no item as no profile.
    cbProfiles->setEditable(true);
    cbProfiles->setInsertPolicy(QComboBox::NoInsert);
    ToolBar2->addWidget(cbProfiles);
    // A tool button with its text beside the icon: added as a plain action, it would show the icon
    // only, ToolBar2 being icon-only.
    auto addButton = [this](QAction *action) {
        auto *button = new QToolButton(ToolBar2);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        ToolBar2->addWidget(button);
    };
    addButton(actAutoFill);
    addButton(actionBuild);
}

// ---- start-up and shutdown ---------------------------------------------------------

void TfrmMDIMain::startUp()
{
    // Each step's failure is shown and ends the sequence; the window still opens.
    try {
        // A registry passed to the constructor is used once; otherwise the default one is opened.
        auto registry = FRegistryForStart ? std::move(FRegistryForStart) : TQFOptions::openDefaultRegistry();
        // Read before the registry is moved into the options, and shown only after the options
        // exist.
        const QString notice = registry->recoveryNotice();
        FOptions = std::make_unique<TQFOptions>(std::move(registry), FPrompter, FExecutableFolder);
        CatalogCommands->SetOptions(FOptions.get());
        if (!notice.isEmpty())
            FPrompter.showMessage(notice);
        actMergeLabels->setChecked(FOptions->GetMergeTags());
        // From here on, sizes chosen in the size box are applied to the tag.
        FApplyFormat = true;
        actFontName->FillFontList();
        LoadRecentFiles();
        FillTree();
        // A failure anywhere above skips the database and the profiles, leaving FDatabase null;
        // the commands that need it then report that no profile database is open.
        QDir().mkpath(FCatalogFolder);
        FDatabase = std::make_unique<TSQLiteDB>(FOptions->GetDBPath(), true);
        FillProfiles();
    } catch (const std::exception &e) {
        showError(ErrorText(e));
    }
}

void TfrmMDIMain::shutDown()
{
    if (FShutDown)
        return;
    // Set before any work, so a second call, such as the destructor's after an explicit shutdown,
    // returns at once.
    FShutDown = true;
    try {
        // A failed save is shown but does not stop the database and options from being released
        // below.
        if (FOptions)
            SaveRecentFiles();
    } catch (const std::exception &e) {
        showError(ErrorText(e));
    }
    // The database goes first, and the catalog commands drop their pointer before the options are
    // destroyed, so they never hold a pointer to deleted options.
    FDatabase.reset();
    CatalogCommands->SetOptions(nullptr);
    FOptions.reset();
}

void TfrmMDIMain::closeEvent(QCloseEvent *event)
{
    // A page that is loading or building still uses itself and the window.
    for (int i = 0; i < pcWorkPages->count(); ++i) {
        // Every page is checked for busy first, so the close is refused before any save question
        // is asked.
        if (auto *page = qobject_cast<TWorkPage *>(pcWorkPages->widget(i)); page && page->IsBusy()) {
            event->ignore();
            return;
        }
    }
    for (int i = 0; i < pcWorkPages->count(); ++i) {
        // Any page whose save question is cancelled, or whose save fails, keeps the window open;
        // pages asked before it have already answered and may have saved.
        if (auto *page = qobject_cast<TWorkPage *>(pcWorkPages->widget(i)); page && !mayClosePage(page)) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void TfrmMDIMain::showError(const QString &message)
{
    // The signal goes out before the prompter shows the message.
    emit ErrorShown(message);
    FPrompter.showError(message);
}

void TfrmMDIMain::guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        showError(ErrorText(e));
    }
    // Runs after success and after a caught error alike, so the actions also reflect a page whose
    // work failed halfway.
    updateBusyState();
}

// ---- pages ---------------------------------------------------------------------------

TWorkPage *TfrmMDIMain::CurrentWorkPage() const
{
    return qobject_cast<TWorkPage *>(pcWorkPages->currentWidget());
}

void TfrmMDIMain::withPage(const std::function<void(TWorkPage &)> &work)
{
    TWorkPage *page = CurrentWorkPage();
    // A page that is loading or building ignores commands; without a page the call does nothing
    // and shows no error.
    if (!page || page->IsBusy())
        return;
    guarded([&] { work(*page); });
}

void TfrmMDIMain::OpenTemplate(const QString &path)
{
    // A recent entry or a command-line name may point at a file that has
    // gone since: no page for it.
    if (!QFileInfo(path).isFile())
        throw Exception(tr("%1 does not exist any more.").arg(QDir::toNativeSeparators(path)));
    // The page gets raw pointers to the database and the options, which are null when startUp
    // failed before making them.
    auto *page = new TWorkPage(FPrompter, &FDesktop, FDatabase.get(), FOptions.get(), pcWorkPages);
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor(0xD2, 0xE3, 0xFA));
    page->setPalette(palette);
    connect(page, &TWorkPage::OnTemplateLoaded, this, &TfrmMDIMain::onTemplateLoaded);
    connect(page, &TWorkPage::OnTagSelected, this, &TfrmMDIMain::onTagSelected);
    connect(page, &TWorkPage::PrevTagRequested, actionLBLPrev, &QAction::trigger);
    connect(page, &TWorkPage::NextTagRequested, actionLBLNext, &QAction::trigger);
    connect(page, &TWorkPage::OnDocumentBuilt, this,
            [this](TWorkPage *, const QString &built, bool) { onDocumentBuilt(built); });
    const int index =
        pcWorkPages->addTab(page, themeIcon("x-office-document", QStyle::SP_FileIcon), QFileInfo(path).fileName());
    pcWorkPages->setCurrentIndex(index);
    // Closing is disabled while the template loads, so the page cannot be removed under
    // LoadTemplate; updateBusyState enables it again afterwards, also when loading throws.
    actionClosePage->setEnabled(false);
    actionCloseAllPage->setEnabled(false);
    try {
        // Whether tags merge is read from the toolbar's Merge check box, the window's current
        // setting.
        page->LoadTemplate(path, chMergeTags->isChecked());
    } catch (...) {
        updateBusyState();
        throw;
    }
    updateBusyState();
    // The user goes on by typing the first value.
    if (pcWorkPages->currentWidget() == page)
        page->Area()->WorkGrid->setFocus(Qt::OtherFocusReason);
}

void TfrmMDIMain::updateBusyState()
{
    updatePageActions();
}

void TfrmMDIMain::updatePageActions()
{
    // Any busy page disables closing every page and the window itself.
    bool busy = false;
    for (int i = 0; i < pcWorkPages->count(); ++i)
        if (auto *page = qobject_cast<TWorkPage *>(pcWorkPages->widget(i)))
            busy = busy || page->IsBusy();
    actionClosePage->setEnabled(!busy && pcWorkPages->count() > 0);
    actionCloseAllPage->setEnabled(!busy && pcWorkPages->count() > 0);
    actionClose->setEnabled(!busy);

    FWorkStack->setCurrentWidget(pcWorkPages->count() > 0 ? static_cast<QWidget *>(pcWorkPages) : EmptyWorkHint);
    TWorkPage *page = CurrentWorkPage();
    // The page commands need a current page that is idle and holds a template; the table, export
    // and values commands also need at least one tag.
    const bool open = page && !page->IsBusy() && page->HasTemplate();
    for (QAction *a : {actionBuild, actAutoFill, actionCheckTemplate, actionLBLPrev, actionLBLNext, actionClearLabel,
                       actionBold, actionItalic, actionUnderline, actionStrike, actionFontColor, actionBackGraundColor})
        a->setEnabled(open);
    // page is never null when open is true, so CanUndoClearValues is only reached on a real page.
    actionUndo->setEnabled(open && page->CanUndoClearValues());
    const bool ready = open && page->HasTags();
    for (QAction *a : {actionBuildFromTable, actionExportTags, actionSaveValues, actionOpenValues})
        a->setEnabled(ready);
}

void TfrmMDIMain::onTemplateLoaded(TWorkPage *page, const QString &fileName)
{
    // The caption and the format controls follow the page that has just loaded.
    UpdateCaption(QFileInfo(fileName).fileName());
    SyncFormatControls(page->SelectedTag());
    updatePageActions();
}

void TfrmMDIMain::onDocumentBuilt(const QString &path)
{
    // Only the folder is kept; the Open folder button hands it to the desktop later.
    FBuiltFolder = QFileInfo(path).absolutePath();
    BuildStatus->setText(tr("Saved as %1").arg(QDir::toNativeSeparators(path)));
    BuildStatus->setToolTip(QDir::toNativeSeparators(path));
    OpenFolderButton->show();
}

void TfrmMDIMain::openBuiltFolder()
{
    if (FBuiltFolder.isEmpty())
        return;
    // openDocument returns false when the desktop found no application for the folder.
    if (!FDesktop.openDocument(FBuiltFolder))
        showError(tr("No application could open the folder %1.").arg(QDir::toNativeSeparators(FBuiltFolder)));
}

void TfrmMDIMain::onTagSelected(TWorkPage *, TWordLabel *label)
{
    SyncFormatControls(label);
}

void TfrmMDIMain::pcWorkPagesChange(int index)
{
    auto *page = qobject_cast<TWorkPage *>(pcWorkPages->widget(index));
    if (!page)
        return;
    UpdateCaption(pcWorkPages->tabText(index));
    SyncFormatControls(page->SelectedTag());
    // setChecked emits toggled but not triggered, so the page's own merge state is shown without
    // being written back; SetShowValues pushes the window's Show values switch into the page.
    actMergeLabels->setChecked(page->MergeTags());
    page->SetShowValues(actShowValues->isChecked());
}

void TfrmMDIMain::UpdateCaption(const QString &templateName)
{
    // Only the main window names the template; dialogs keep their own titles.
    setWindowTitle(templateName.isEmpty() ? AppTitle : AppTitle + QStringLiteral(" \u2014 ") + templateName);
}

void TfrmMDIMain::ClosePage(int index)
{
    auto *page = qobject_cast<TWorkPage *>(pcWorkPages->widget(index));
    if (!page || page->IsBusy() || !mayClosePage(page))
        return;
    // The index is looked up again from the page itself after the save question.
    index = pcWorkPages->indexOf(page);
    // The tab to the right takes over, or the first when the closed one was last.
    const bool wasLast = index == pcWorkPages->count() - 1;
    pcWorkPages->removeTab(index);
    if (pcWorkPages->count() > 0)
        pcWorkPages->setCurrentIndex(wasLast ? 0 : index);
    // deleteLater lets the page outlive any of its own slots still on the call stack.
    page->deleteLater();
    if (pcWorkPages->count() == 0)
        UpdateCaption(QString());
    updatePageActions();
}

bool TfrmMDIMain::mayClosePage(TWorkPage *page)
{
    if (!page->HasUnsavedValues())
        return true;
    // The user sees the page the question is about.
    pcWorkPages->setCurrentWidget(page);
    // setCurrentWidget alone does not resync the caption and the format controls, which only a tab
    // click queues, so the sync is called here.
    pcWorkPagesChange(pcWorkPages->currentIndex());
    const QString name = pcWorkPages->tabText(pcWorkPages->currentIndex());
    switch (FPrompter.askYesNoCancel(
        AppTitle, tr("The values typed in %1 were neither built nor saved. Save them before closing?").arg(name))) {
    case TPromptAnswer::No: return true;
    case TPromptAnswer::Cancel: return false;
    case TPromptAnswer::Yes: break;
    }
    // A false result from SaveValues keeps the page open, as does an exception, which is shown
    // first.
    try {
        return page->SaveValues();
    } catch (const std::exception &e) {
        showError(ErrorText(e));
        return false;
    }
}

void TfrmMDIMain::CloseAllPages()
{
    // Always closes the current tab, so each close moves on to the next one; the count check ends
    // the loop when a page stays, busy or kept by Cancel, instead of spinning forever.
    while (pcWorkPages->count() > 0) {
        const int before = pcWorkPages->count();
        ClosePage(pcWorkPages->currentIndex());
        if (pcWorkPages->count() == before)
            return; // a busy page stays
    }
}

void TfrmMDIMain::LoadTemplateFromFile()
{
    const std::optional<QString> path = FPrompter.chooseOpenFile(TCatalogCommands::TemplateFilter);
    if (!path)
        return;
    // Recorded as recent only after OpenTemplate returns; a file that failed to open is not
    // remembered.
    OpenTemplate(*path);
    AddRecentFile(*path);
}

// ---- recent files --------------------------------------------------------------------

QStringList TfrmMDIMain::RecentFiles() const
{
    // The menu's entries are the list itself, oldest first, each holding its exact path in data().
    QStringList paths;
    for (const QAction *entry : OpenrecentItem->actions())
        paths << entry->data().toString();
    return paths;
}

void TfrmMDIMain::AddRecentFile(const QString &path)
{
    const QList<QAction *> entries = OpenrecentItem->actions();
    // At ten entries the oldest, at the top, is removed and deleted before the new one is appended
    // at the bottom.
    if (entries.size() >= MaxRecentFiles) {
        OpenrecentItem->removeAction(entries.first());
        delete entries.first();
    }
    // "&" marks an accelerator in a menu caption: double it to show it, and
    // keep the exact path in the entry's data.
    QAction *entry = OpenrecentItem->addAction(themeIcon("document-open-recent", QStyle::SP_FileIcon), QString());
    entry->setData(path);
    // numberRecentEntries rewrites every caption, so the new entry gets its text and the others
    // their new numbers.
    numberRecentEntries();
    entry->setStatusTip(path);
    // The path is read from the entry when it is triggered, not captured now, so an entry whose
    // data a move changed opens the new location.
    connect(entry, &QAction::triggered, this, [this, entry] {
        const QString target = entry->data().toString();
        guarded([this, target] { OpenTemplate(target); });
    });
}

void TfrmMDIMain::numberRecentEntries()
{
    // Each entry gets a digit as its access key: 1 to 9, then 0 for the tenth.
    const QList<QAction *> entries = OpenrecentItem->actions();
    for (int i = 0; i < entries.size(); ++i) {
        // "&" marks an access key in a menu caption: double it to show it,
        // and keep the exact path in the entry's data.
        QString caption = entries[i]->data().toString();
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The third entry for /tmp/a&b.docx reads "&3 /tmp/a&&b.docx", shown as "3 /tmp/a&b.docx"
        // with 3 as its key; the tenth's "1&0" shows "10" with 0 as its key.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        entries[i]->setText(number + QLatin1Char(' ') + caption);
    }
}

namespace {

// Where path lives after from moved to to, or "" when the move did not touch it.
QString movedPath(const QString &path, const QString &from, const QString &to)
{
    // Both paths are cleaned, so a trailing slash or a ".." segment does not defeat the
    // comparison.
    const QString cleanFrom = QDir::cleanPath(from);
    const QString cleanPath = QDir::cleanPath(path);
    if (cleanPath == cleanFrom)
        return QDir::cleanPath(to);
    // The added "/" keeps a sibling that shares the prefix out: moving /a/b leaves /a/bc alone,
    // while /a/b/x.docx becomes the new folder followed by /x.docx.
    if (cleanPath.startsWith(cleanFrom + QLatin1Char('/')))
        return QDir::cleanPath(to) + cleanPath.mid(cleanFrom.size());
    return {};
}

} // namespace

void TfrmMDIMain::onCatalogEntryMoved(const QString &from, const QString &to)
{
    for (int i = 0; i < pcWorkPages->count(); ++i) {
        auto *page = qobject_cast<TWorkPage *>(pcWorkPages->widget(i));
        // A tab that is not a work page gives an empty result, as does a template the move did not
        // touch.
        const QString now = page ? movedPath(page->Area()->TemplateFileName(), from, to) : QString();
        if (now.isEmpty())
            continue;
        // The page learns its new path, and the tab and, for the current page, the caption show
        // the new file name.
        page->Area()->TemplateFileMoved(now);
        pcWorkPages->setTabText(i, QFileInfo(now).fileName());
        if (i == pcWorkPages->currentIndex())
            UpdateCaption(QFileInfo(now).fileName());
    }
    for (QAction *entry : OpenrecentItem->actions())
        if (const QString now = movedPath(entry->data().toString(), from, to); !now.isEmpty()) {
            entry->setData(now);
            entry->setStatusTip(now);
        }
    // Renumbered so that the captions, which show the path, follow the new data.
    numberRecentEntries();
}

void TfrmMDIMain::onCatalogEntryRemoved(const QString &path)
{
    // Backwards, because ClosePage removes tabs and shifts the indices after them. movedPath with
    // the same from and to only tests whether the template lies at or under the removed path.
    for (int i = pcWorkPages->count() - 1; i >= 0; --i) {
        auto *page = qobject_cast<TWorkPage *>(pcWorkPages->widget(i));
        // ClosePage may refuse, for a busy page or a cancelled save question, and then the page
        // stays open.
        if (page && !movedPath(page->Area()->TemplateFileName(), path, path).isEmpty())
            ClosePage(i);
    }
    for (QAction *entry : OpenrecentItem->actions())
        if (!movedPath(entry->data().toString(), path, path).isEmpty()) {
            // actions() returned a copy of the list, so removing entries does not disturb the
            // loop.
            OpenrecentItem->removeAction(entry);
            delete entry;
        }
    numberRecentEntries();
}

void TfrmMDIMain::LoadRecentFiles()
{
    TRegistry &registry = FOptions->Registry();
    // The key is not created here: no key yet means no recent files.
    if (!registry.OpenKey(TQFOptions::RecentKey, false))
        return;
    // Each string value becomes an entry in the order GetValueNames gives; AddRecentFile keeps
    // only the last ten.
    for (const QString &name : registry.GetValueNames()) {
        if (!registry.ValueExists(name))
            continue;
        // A value of another type is skipped here and dropped at the next
        // save, instead of stopping the whole start-up.
        try {
            AddRecentFile(registry.ReadString(name));
        } catch (const ERegistryException &) {
            continue;
        }
    }
}

void TfrmMDIMain::SaveRecentFiles()
{
    TRegistry &registry = FOptions->Registry();
    // Creates the key when missing; entries are written under the names 0, 1, 2..., replacing
    // earlier values of the same names.
    registry.OpenKey(TQFOptions::RecentKey, true);
    const QStringList paths = RecentFiles();
    for (int i = 0; i < paths.size(); ++i)
        registry.WriteString(QString::number(i), paths[i]);
    // Values of another type were skipped at start-up; drop them now.
    for (const QString &name : registry.GetValueNames()) {
        try {
            registry.ReadString(name);
        } catch (const ERegistryException &) {
            registry.DeleteValue(name);
        }
    }
}

// ---- profiles ------------------------------------------------------------------------

void TfrmMDIMain::FillProfiles()
{
    cbProfiles->clear();
    // Cleared first, so without a database the combo is empty.
    if (!FDatabase)
        return;
    // Each item keeps the profile's Id as its data, which AutoFill passes to the page; the text is
    // for the user only.
    TProfilesManager profiles(*FDatabase);
    const int count = profiles.Count();
    for (int i = 0; i < count; ++i) {
        TProfileData profile;
        profiles.GetProfile(i, profile);
        cbProfiles->addItem(profile.Name, profile.Id);
    }
}

void TfrmMDIMain::AutoFill()
{
    TWorkPage *page = CurrentWorkPage();
    if (!page)
        return;
    if (!FDatabase)
        throw Exception(tr("No profile database is open."));
    // The current index can stay on an item while the user edits the text, so the text is compared
    // as well: typing "Hom" over an item "Home" fills nothing.
    const int index = cbProfiles->currentIndex();
    // A typed text that matches no item is no profile.
    if (index < 0 || cbProfiles->currentText() != cbProfiles->itemText(index))
        return;
    page->AutoFill(cbProfiles->itemData(index).toInt());
}

// ---- tree and formatting controls ---------------------------------------------------

void TfrmMDIMain::FillTree()
{
    TemplsTree->clear();
    // Without options, when start-up failed early, the tree stays empty.
    if (FOptions)
        TemplsTree->FillTree(FOptions->GetCatalogs());
}

void TfrmMDIMain::LoadSelectedTemplate()
{
    const TTemplTreeData *data = TCatalogTree::NodeData(TemplsTree->SelectedNode());
    // Folder and catalog nodes are ignored; only template nodes open.
    if (!data || !data->IsTemplate)
        return;
    const QString path = data->Path;
    OpenTemplate(path);
    AddRecentFile(path);
}

void TfrmMDIMain::actionOptionsExecute()
{
    bool catalogsChanged = false;
    // Nothing changes when the dialog is cancelled or no options exist.
    if (!FOptions || !ExecuteOptionsDialog(this, FPrompter, *FOptions, &catalogsChanged))
        return;
    if (catalogsChanged)
        FillTree();
    const bool merge = FOptions->GetMergeTags();
    // The new merge setting goes to the toolbar and to the current page only; other open pages
    // keep their own, and switching to one shows its state again.
    if (actMergeLabels->isChecked() != merge) {
        actMergeLabels->setChecked(merge);
        if (TWorkPage *page = CurrentWorkPage())
            page->SetMergeTags(merge);
    }
}

void TfrmMDIMain::SyncFormatControls(const TWordLabel *label)
{
    // FApplyFormat is false for the whole sync, so a size the box might report while it is being
    // set is not applied to the tag.
    FApplyFormat = false;
    TFormatControls controls;
    controls.FontName = actFontName;
    controls.FontSize = actFontSize;
    controls.Bold = actionBold;
    controls.Italic = actionItalic;
    controls.Underline = actionUnderline;
    controls.Strike = actionStrike;
    controls.SyncFormatControls(label);
    // The shared helper leaves the controls alone for a null tag, so the window clears the style
    // checks itself: no tag shows no style.
    if (!label)
        for (QAction *style : {actionBold, actionItalic, actionUnderline, actionStrike})
            style->setChecked(false);
    FApplyFormat = true;
}

void TfrmMDIMain::toggleStyle(void (TWorkPage::*toggle)())
{
    // A member-function pointer lets the four style actions share this one path.
    withPage([toggle](TWorkPage &p) { (p.*toggle)(); });
    // The check marks show the current tag, whatever the click did to them.
    TWorkPage *page = CurrentWorkPage();
    SyncFormatControls(page ? page->SelectedTag() : nullptr);
}

void TfrmMDIMain::showColorPopup(TfrmColorInput *popup)
{
    // Rebuilt at each opening, so no button of a previous opening stays; the popup opens two
    // pixels below the mouse pointer, and Popup pulls it inside the screen.
    popup->Prepare(popup == FontColorPopup ? ckFont : ckBackground);
    popup->Popup(QCursor::pos() + QPoint(0, 2));
}
