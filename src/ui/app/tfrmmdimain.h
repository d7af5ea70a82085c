#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class IDesktop;
class IPrompter;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class TRegistry;
struct TDataLayout;
class TSQLiteDB;
class TWordLabel;
class TWorkPage;
class TCatalogTree;
class TCatalogCommands;
class TFontNameCombo;
class TFontSizeBox;
class TfrmColorInput;
class THelpWindow;
class TQFOptions;

// The program's main window: the catalog tree, the toolbars, the tabs of
// work pages, the menus and the status bar. It owns the settings, which it
// hands to what it creates, and the profile database connection.
class TfrmMDIMain : public QMainWindow {
    Q_OBJECT
public:
    // registry: the settings store to use (the user's own when null);
    // executableFolder: where the default database and catalog live (the
    // running program's folder when empty).
    // The help and the default "templates" folder are then relative to the
    // current folder.
    TfrmMDIMain(IPrompter &prompter, IDesktop &desktop, std::unique_ptr<TRegistry> registry = {},
                const QString &executableFolder = {}, QWidget *parent = nullptr);
    // The installed program: the database and the default catalog in the
    // layout's user folder, the help from its shared folder, whatever the
    // current folder is.
    TfrmMDIMain(IPrompter &prompter, IDesktop &desktop, const TDataLayout &layout,
                std::unique_ptr<TRegistry> registry = {}, QWidget *parent = nullptr);
    ~TfrmMDIMain() override;

    TWorkPage *CurrentWorkPage() const;
    TSQLiteDB *Database() const { return FDatabase.get(); }
    // Null until start-up has read them, and after shut-down.
    TQFOptions *Options() const { return FOptions.get(); }
    QTabWidget *WorkPages() const { return pcWorkPages; }
    QMenu *RecentMenu() const { return OpenrecentItem; }
    // The recent entries, oldest first.
    QStringList RecentFiles() const;

    void OpenTemplate(const QString &path);
    // Opens the template selected in the tree and records it in the recent list.
    void LoadSelectedTemplate();
    // Shows the options; afterwards the tree and the Merge box follow them.
    void actionOptionsExecute();
    void LoadTemplateFromFile();
    void AddRecentFile(const QString &path);
    void LoadRecentFiles();
    void SaveRecentFiles();
    void UpdateCaption(const QString &templateName);
    // Closes the current page or every page; a page that is busy stays.
    void ClosePage(int index);
    void CloseAllPages();

    QAction *actionAddTemplate;
    QAction *actionAddCatalog;
    QAction *actionRemove;
    QAction *actionLoadTemplate;
    QAction *actionLoadTemplateFrom;
    QAction *actionEditTemplate;
    QAction *actionRename;
    QAction *actionMoveTo;
    QAction *actionCheckTemplate;
    QAction *actAutoFill;
    QAction *actionBuild;
    QAction *actionBuildFromTable;
    QAction *actionExportTags;
    QAction *actionSaveValues;
    QAction *actionOpenValues;
    QAction *actEditProfiles;
    QAction *actionOptions;
    QAction *actionHelp;
    QAction *actionAbout;
    QAction *actionClosePage;
    QAction *actionCloseAllPage;
    QAction *actionClose;
    QAction *actMergeLabels;
    QAction *actShowValues;
    QAction *actionLBLPrev;
    QAction *actionLBLNext;
    QAction *actionClearLabel;
    QAction *actionUndo;
    QAction *actionBold;
    QAction *actionItalic;
    QAction *actionUnderline;
    QAction *actionStrike;
    QAction *actionFontColor;
    QAction *actionBackGraundColor;

    QToolBar *ToolBar1;
    QToolBar *ToolBar2;
    QCheckBox *chMergeTags;
    QComboBox *cbProfiles;
    QTabWidget *pcWorkPages;
    TCatalogTree *TemplsTree;
    TCatalogCommands *CatalogCommands;
    TFontNameCombo *actFontName;
    TFontSizeBox *actFontSize;
    // The two colour popups; their choice arrives through ColorChosen.
    TfrmColorInput *FontColorPopup;
    TfrmColorInput *BackColorPopup;
    QMenu *OpenrecentItem;
    // The help window, made the first time help is asked for.
    THelpWindow *HelpWindow = nullptr;
    // Where the last build went, in the status bar, with a button that opens its folder.
    QLabel *BuildStatus;
    QPushButton *OpenFolderButton;
    // What the work area shows while no page is open.
    QLabel *EmptyWorkHint;

signals:
    // A failure shown to the user (for tests and logs).
    void ErrorShown(const QString &message);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TfrmMDIMain(IPrompter &prompter, IDesktop &desktop, std::unique_ptr<TRegistry> registry,
                const QString &executableFolder, const QString &helpFile, const QString &catalogFolder,
                QWidget *parent);
    void createActions();
    void createMenus();
    void createToolBars();
    void startUp();
    void shutDown();
    // Runs an action's work; a failure is shown in an error box.
    void guarded(const std::function<void()> &work);
    void onTemplateLoaded(TWorkPage *page, const QString &fileName);
    void onTagSelected(TWorkPage *page, TWordLabel *label);
    void onDocumentBuilt(const QString &path);
    void openBuiltFolder();
    // Asks before a page whose values were typed and neither built nor saved
    // goes; true when it may go (saved, or the user let them go).
    bool mayClosePage(TWorkPage *page);
    void pcWorkPagesChange(int index);
    void withPage(const std::function<void(TWorkPage &)> &work);
    void updateBusyState();
    // The actions for the current page's template follow whether it has one.
    void updatePageActions();
    void numberRecentEntries();
    // Pages and recent entries follow a template or folder renamed, moved or removed in the tree.
    void onCatalogEntryMoved(const QString &from, const QString &to);
    void onCatalogEntryRemoved(const QString &path);
    void FillProfiles();
    void AutoFill();
    void FillTree();
    // Shows the tag's formatting on the formatting toolbar without applying it back.
    void SyncFormatControls(const TWordLabel *label);
    void toggleStyle(void (TWorkPage::*toggle)());
    void showColorPopup(TfrmColorInput *popup);
    void showError(const QString &message);

    IPrompter &FPrompter;
    IDesktop &FDesktop;
    std::unique_ptr<TRegistry> FRegistryForStart;
    QString FExecutableFolder;
    QString FHelpFile;      // relative paths are taken from the current folder when used
    QString FCatalogFolder; // created at start-up when missing
    std::unique_ptr<TQFOptions> FOptions;
    std::unique_ptr<TSQLiteDB> FDatabase;
    bool FApplyFormat = true;
    QWidget *FTreePanel = nullptr;
    QAction *FFormatSlot = nullptr; // where the font controls stand on ToolBar2
    bool FShutDown = false;
    QString FBuiltFolder;
    QStackedWidget *FWorkStack = nullptr;
};
