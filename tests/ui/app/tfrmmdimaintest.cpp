/*
 * Drives the main window TfrmMDIMain through its actions, signals and public widgets, and checks
 * what it shows, stores, asks and opens. Each test builds its window with start(), which gives it
 * the shipped database in an "app" folder inside a temporary directory, a TRegistry over an
 * in-memory settings file, a scripted prompter and a recording desktop. init moves the current
 * folder into that directory and resets the prompter, desktop and settings; cleanup moves back and
 * empties the directory. Within one test every window and every TRegistry share FSettings, so
 * values one window saves can be read back by a later window.
 */
#include "qftest.h"

#include "ui/app/tfontnamecombo.h"
#include "ui/app/tfontsizebox.h"
#include "ui/app/tfrmcolorinput.h"
#include "ui/app/tfrmmdimain.h"
#include "core/tags/twordlabel.h"
#include "ui/catalog/tcatalogcommands.h"
#include "ui/catalog/tcatalogtree.h"
#include "core/exception.h"
#include "core/db/tcustomfieldsmanager.h"
#include "core/db/tprofilesmanager.h"
#include "core/db/tsqlitedb.h"
#include "core/catalog/ttempltreedata.h"
#include "memorysettingsfile.h"
#include "core/platform/datalayout.h"
#include "recordingdesktop.h"
#include "core/platform/tregistry.h"
#include "scriptedprompter.h"
#include "core/settings/tqfoptions.h"
#include "ui/support/thelpwindow.h"
#include "ui/workpage/tstringgrid.h"
#include "ui/workpage/tworkarea.h"
#include "ui/workpage/tworkpage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTabBar>
#include <QTextBrowser>
#include <QUrl>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Every TRegistry in these tests pairs this path with FSettings, so the window and the tests' own
// registries read and write the same stored values.
const QString SettingsPath = QStringLiteral("/mem/settings.json");

} // namespace

// Qt Test runs each private slot as a test function and calls init before it and cleanup after it.
class TfrmMDIMainTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStart();
    void missingDatabaseIsReported();
    void installedSystemWide();
    void recentList();
    void storedRecentValues();
    void recentEntryWithAmpersand();
    void pagesAndTheMergeBox();
    void closingPages();
    void actionsWithoutPageDoNothing();
    void treeOpensTemplates();
    void formattingToolbar();
    void autoFillFromProfile();
    void profilesNeedADatabase();
    void profileSelectorFollowsTheEditor();
    void buildShowsWhereTheDocumentWent();
    void typedValuesAreNotLostUnasked();
    void keyboardOnly();
    void catalogChangesReachPagesAndRecent();

private:
    std::unique_ptr<TfrmMDIMain> start(bool withDatabase = true);
    QString templatePath(const QString &name);

    // Created once for the whole test object; cleanup empties and recreates it, so every test
    // starts in an empty folder at the same path.
    QTemporaryDir FDir;
    QString FPreviousCurrent;
    // Replaced in init, so stored values never carry over from one test to the next.
    std::shared_ptr<TMemorySettingsFile> FSettings;
    // The tests read its errors, messages and questions after the window acts, and fill its
    // choices, answers, files and saveFiles before a step that prompts.
    TScriptedPrompter FPrompter;
    // Records each path the window asks to open in `opened`; `answer` decides whether the opening
    // counts as a success, and buildShowsWhereTheDocumentWent sets it to false.
    TRecordingDesktop FDesktop;
};

void TfrmMDIMainTest::init()
{
    // The program works relative to its current folder (templates/, help/).
    FPreviousCurrent = QDir::currentPath();
    // The old folder is saved first so cleanup can return to it.
    QDir::setCurrent(FDir.path());
    FSettings = std::make_shared<TMemorySettingsFile>();
    // A freshly built prompter drops the choices and records left by the previous test.
    FPrompter = TScriptedPrompter();
    // The desktop is reset field by field rather than replaced: the record is cleared and openings
    // succeed again by default.
    FDesktop.opened.clear();
    FDesktop.answer = true;
}

void TfrmMDIMainTest::cleanup()
{
    // Restored before the delete, so the process no longer sits inside the folder that is being
    // removed.
    QDir::setCurrent(FPreviousCurrent);
    QDir(FDir.path()).removeRecursively();
    // Recreated because the next init makes this path the current folder, and QDir::setCurrent
    // fails on a folder that does not exist.
    QDir().mkpath(FDir.path());
}

std::unique_ptr<TfrmMDIMain> TfrmMDIMainTest::start(bool withDatabase)
{
    // The window treats this folder as its executable's folder, and looks for qlform_db.db inside
    // it.
    const QString exeFolder = FDir.filePath(QStringLiteral("app"));
    QDir().mkpath(exeFolder);
    // The copy happens only when no database is there yet, so a database a test prepared in
    // advance (autoFillFromProfile) or one an earlier window already used (recentList) is kept;
    // start(false) leaves the folder without one.
    if (withDatabase && !QFile::exists(exeFolder + QStringLiteral("/qlform_db.db")))
        QFile::copy(QStringLiteral(QF_SHIPPED_DB), exeFolder + QStringLiteral("/qlform_db.db"));
    auto window = std::make_unique<TfrmMDIMain>(
        FPrompter, FDesktop, std::make_unique<TRegistry>(SettingsPath, FSettings), exeFolder);
    // Shown so that visibility, tab clicks and focus behave as they do for a real window.
    window->show();
    return window;
}

QString TfrmMDIMainTest::templatePath(const QString &name)
{
    // The name may include subfolders or special characters ("t/Offer.docx", "Smith &
    // Sons/Offer.docx"); the missing folders are created and the absolute path is returned.
    const QString target = FDir.filePath(name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(QfTest::fixturePath(QStringLiteral("ui-abab.docx")), target);
    return target;
}

void TfrmMDIMainTest::firstStart()
{
    auto window = start();
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillform"));
    QVERIFY(FPrompter.errors.isEmpty());
    QVERIFY(window->Database());
    QVERIFY(window->Options());
    QVERIFY(window->RecentFiles().isEmpty());
    // The current folder is the temporary directory that init set, so this folder can only exist
    // because the window created it.
    QVERIFY(QFileInfo(FDir.filePath(QStringLiteral("templates"))).isDir());
    QVERIFY(!window->chMergeTags->isChecked());
    QCOMPARE(window->cbProfiles->count(), 0);
    // No help page installed: the help window says which file is missing.
    window->actionHelp->trigger();
    // The failure message prints the whole browser text, which shows which path the window
    // reported.
    QVERIFY2(window->HelpWindow->Browser->toPlainText().contains(QStringLiteral("help/index.html")),
             qPrintable(window->HelpWindow->Browser->toPlainText()));
    window.reset();
}

void TfrmMDIMainTest::missingDatabaseIsReported()
{
    auto window = start(false);
    // Exactly one error is reported, and it names the full path where the database was expected.
    QCOMPARE(FPrompter.errors.size(), 1);
    QVERIFY2(FPrompter.errors.first().contains(FDir.filePath(QStringLiteral("app/qlform_db.db"))),
             qPrintable(FPrompter.errors.first()));
    QVERIFY(!window->Database());
    // The failed open does not leave an empty database file behind, and the window still comes up.
    QVERIFY(!QFile::exists(FDir.filePath(QStringLiteral("app/qlform_db.db"))));
    QVERIFY(window->isVisible());
}

void TfrmMDIMainTest::installedSystemWide()
{
    // A package under usr/: the user's copies live in the data folder, the
    // help is read from the shared one, and neither usr/ nor the current
    // folder is written.
    const QString shared = FDir.filePath(QStringLiteral("usr/share/quillform/"));
    // The executable folder sits under usr/bin, so that forExecutable identifies the install as
    // system-wide and reads shared data from usr/share/quillform.
    QDir().mkpath(FDir.filePath(QStringLiteral("usr/bin")));
    QDir().mkpath(shared + QStringLiteral("help"));
    QDir().mkpath(shared + QStringLiteral("templates"));
    QFile help(shared + QStringLiteral("help/index.html"));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    QVERIFY(QFile::copy(QStringLiteral(QF_SHIPPED_DB), shared + QStringLiteral("qlform_db.db")));
    QVERIFY(QFile::copy(QfTest::fixturePath(QStringLiteral("ui-abab.docx")), shared + QStringLiteral("templates/Offer.docx")));
    const QString dataHome = FDir.filePath(QStringLiteral("home/.local/share"));
    const TDataLayout layout = TDataLayout::forExecutable(FDir.filePath(QStringLiteral("usr/bin")), dataHome);
    QVERIFY(layout.SystemWide);
    // The user folder is prepared before the window is built, and the test expects an empty list
    // back.
    QCOMPARE(layout.prepareUserFolder(), QStringList());
    // A snapshot of the shared folder, compared at the end to show that the window wrote nothing
    // there.
    const QStringList shippedEntries = QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // This constructor takes the prepared layout instead of an executable folder, so start() is
    // not used.
    auto window = std::make_unique<TfrmMDIMain>(FPrompter, FDesktop, layout,
                                                 std::make_unique<TRegistry>(SettingsPath, FSettings));
    QVERIFY2(FPrompter.errors.isEmpty(), qPrintable(FPrompter.errors.join(QLatin1Char('\n'))));
    QVERIFY(window->Database());
    // The database and the catalog both point into the user data folder, not into usr/share.
    QCOMPARE(window->Options()->GetDBPath(), dataHome + QStringLiteral("/quillform/qlform_db.db"));
    QCOMPARE(window->Options()->GetCatalogs().first().Path, dataHome + QStringLiteral("/quillform/templates"));
    QTreeWidgetItem *root = window->TemplsTree->topLevelItem(0);
    root->setExpanded(true);
    // The single child is Offer.docx, which was present only in the shared templates folder.
    QCOMPARE(root->childCount(), 1);
    // Help opens in the program's own window, whatever browser the desktop has.
    window->actionHelp->trigger();
    QVERIFY(window->HelpWindow && window->HelpWindow->isVisible());
    QCOMPARE(window->HelpWindow->Browser->source(), QUrl::fromLocalFile(shared + QStringLiteral("help/index.html")));
    // Help is shown in the window's own browser, so the desktop is never asked to open anything.
    QVERIFY(FDesktop.opened.isEmpty());

    // Unlike firstStart, no templates folder appears in the current folder.
    QVERIFY(!QFileInfo::exists(FDir.filePath(QStringLiteral("templates"))));
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), shippedEntries);
    QCOMPARE(QDir(shared + QStringLiteral("templates")).entryList(QDir::Files), QStringList{QStringLiteral("Offer.docx")});
}

void TfrmMDIMainTest::recentList()
{
    const QString path = templatePath(QStringLiteral("t/Offer.docx"));
    {
        auto window = start();
        // Eleven additions against a list that holds ten: /x/1.docx, the oldest entry, drops out,
        // and /x/2 to /x/11 remain in the order they were added.
        for (int i = 1; i <= 11; ++i)
            window->AddRecentFile(QStringLiteral("/x/%1.docx").arg(i));
        QStringList expected;
        for (int i = 2; i <= 11; ++i)
            expected << QStringLiteral("/x/%1.docx").arg(i);
        QCOMPARE(window->RecentFiles(), expected);

        // Opening from the menu leaves the list as it is.
        window->AddRecentFile(path);
        const QStringList before = window->RecentFiles();
        window->RecentMenu()->actions().last()->trigger();
        QCOMPARE(window->WorkPages()->count(), 1);
        QCOMPARE(window->RecentFiles(), before);
    }
    auto again = start();
    QCOMPARE(again->RecentFiles().size(), 10);
    // After the restart the list still holds ten entries, and the template that was added last is
    // still at the end.
    QCOMPARE(again->RecentFiles().last(), path);
}

void TfrmMDIMainTest::storedRecentValues()
{
    {
        TRegistry registry(SettingsPath, FSettings);
        registry.OpenKey(TQFOptions::RecentKey, true);
        // Twelve entries under keys "0" to "11", plus one integer value that is not a path.
        for (int i = 0; i < 12; ++i)
            registry.WriteString(QString::number(i), QStringLiteral("/r/%1.docx").arg(i));
        registry.WriteInteger(QStringLiteral("bad"), 7);
    }
    {
        auto window = start();
        QVERIFY(FPrompter.errors.isEmpty());
        QCOMPARE(window->RecentFiles().size(), 10);
        // Only ten are loaded, /r/2.docx to /r/11.docx, and the integer value is dropped without
        // any error being reported.
        QCOMPARE(window->RecentFiles().first(), QStringLiteral("/r/2.docx"));
    }
    TRegistry registry(SettingsPath, FSettings);
    registry.OpenKey(TQFOptions::RecentKey, false);
    // Keys "0" to "9" are written again with the ten loaded paths, so "0" now holds /r/2.docx and
    // "9" holds /r/11.docx.
    QCOMPARE(registry.ReadString(QStringLiteral("0")), QStringLiteral("/r/2.docx"));
    QCOMPARE(registry.ReadString(QStringLiteral("9")), QStringLiteral("/r/11.docx"));
    // Keys "10" and "11" are still there with their old values, while the "bad" value has been
    // removed.
    QCOMPARE(registry.ReadString(QStringLiteral("10")), QStringLiteral("/r/10.docx"));
    QCOMPARE(registry.ReadString(QStringLiteral("11")), QStringLiteral("/r/11.docx"));
    QVERIFY(!registry.ValueExists(QStringLiteral("bad")));
}

void TfrmMDIMainTest::recentEntryWithAmpersand()
{
    const QString path = templatePath(QStringLiteral("Smith & Sons/Offer.docx"));
    auto window = start();
    window->AddRecentFile(path);
    QAction *entry = window->RecentMenu()->actions().last();
    // In a Qt menu, "&&" shows a literal ampersand; a single "&" would instead mark the following
    // letter as the access key.
    QVERIFY(entry->text().contains(QStringLiteral("Smith && Sons")));
    entry->trigger();
    QVERIFY(FPrompter.errors.isEmpty());
    auto *page = qobject_cast<TWorkPage *>(window->WorkPages()->currentWidget());
    QVERIFY(page);
    QCOMPARE(page->Area()->TemplateFileName(), path);
    // The title names the file of the current page after an em dash.
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillform \u2014 Offer.docx"));
}

void TfrmMDIMainTest::pagesAndTheMergeBox()
{
    const QString path = templatePath(QStringLiteral("Letter.docx"));
    auto window = start();
    window->OpenTemplate(path);
    // The merge box belongs to the current page; checking it here sets only the first page.
    window->chMergeTags->click();
    QVERIFY(window->chMergeTags->isChecked());
    auto *first = qobject_cast<TWorkPage *>(window->WorkPages()->widget(0));
    QVERIFY(first->MergeTags());
    window->OpenTemplate(path); // the same file twice: two pages
    QCOMPARE(window->WorkPages()->count(), 2);
    // After this click the second page is off while the first page stays on, so the click reaches
    // only the page that is current.
    window->chMergeTags->click();
    auto *second = qobject_cast<TWorkPage *>(window->WorkPages()->widget(1));
    QVERIFY(!second->MergeTags());
    QVERIFY(first->MergeTags());

    // Picking a tab shows that page's mode; the page keeps it.
    QTest::mouseClick(window->WorkPages()->tabBar(), Qt::LeftButton, {},
                      window->WorkPages()->tabBar()->tabRect(0).center());
    QTRY_VERIFY(window->chMergeTags->isChecked());
    QVERIFY(first->MergeTags());
    QVERIFY(!second->MergeTags());
}

void TfrmMDIMainTest::closingPages()
{
    const QString path = templatePath(QStringLiteral("Letter.docx"));
    auto window = start();
    // With no pages open, closing all pages has to pass quietly.
    window->actionCloseAllPage->trigger(); // none open: nothing happens
    for (int i = 0; i < 3; ++i)
        window->OpenTemplate(path);
    QVERIFY(!window->EmptyWorkHint->isVisible());
    window->WorkPages()->setCurrentIndex(1);
    // The middle page of three is closed; the page that was third moves to index 1 and stays
    // current.
    window->actionClosePage->trigger();
    QCOMPARE(window->WorkPages()->count(), 2);
    QCOMPARE(window->WorkPages()->currentIndex(), 1);
    window->actionCloseAllPage->trigger();
    QCOMPARE(window->WorkPages()->count(), 0);
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillform")); // no page: no template named
    QVERIFY(window->EmptyWorkHint->isVisible());
}

void TfrmMDIMainTest::actionsWithoutPageDoNothing()
{
    auto window = start();
    // The prompter and the desktop record nothing, so none of these actions report anything or
    // open anything while no page exists.
    for (QAction *action : {window->actionBuild, window->actAutoFill, window->actionClearLabel,
                            window->actionLBLPrev, window->actionLBLNext, window->actionBold,
                            window->actionItalic, window->actionUnderline, window->actionStrike})
        action->trigger();
    QVERIFY(FPrompter.errors.isEmpty());
    QVERIFY(FPrompter.messages.isEmpty());
    QVERIFY(FDesktop.opened.isEmpty());
}

void TfrmMDIMainTest::treeOpensTemplates()
{
    // The catalog root comes from the templates folder next to the executable, so the file is
    // placed there before start.
    QDir().mkpath(FDir.filePath(QStringLiteral("app/templates")));
    QFile::copy(QfTest::fixturePath(QStringLiteral("ui-abab.docx")), FDir.filePath(QStringLiteral("app/templates/Offer.docx")));
    auto window = start();
    TCatalogTree *tree = window->TemplsTree;
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    // The single top-level node is the catalog folder, named after it.
    QCOMPARE(TCatalogTree::NodeData(root)->Name, QStringLiteral("templates"));

    // A catalog selected: "Load template" does nothing.
    tree->setCurrentItem(root);
    window->actionLoadTemplate->trigger();
    QCOMPARE(window->WorkPages()->count(), 0);

    // The node is expanded before its first child is read.
    root->setExpanded(true);
    QTreeWidgetItem *offer = root->child(0);
    QVERIFY(offer);
    QVERIFY(TCatalogTree::NodeData(offer)->IsTemplate);
    tree->setCurrentItem(offer);
    QVERIFY(window->actionEditTemplate->isEnabled());
    window->actionLoadTemplate->trigger();
    QCOMPARE(window->WorkPages()->count(), 1);
    // Loading a template from the tree also adds it to the recent list.
    QCOMPARE(window->RecentFiles(), QStringList{FDir.filePath(QStringLiteral("app/templates/Offer.docx"))});
    window->actionEditTemplate->trigger();
    // Editing hands the template file to the desktop, and no page is opened for it.
    QCOMPARE(FDesktop.opened, QStringList{FDir.filePath(QStringLiteral("app/templates/Offer.docx"))});
}

void TfrmMDIMainTest::formattingToolbar()
{
    auto window = start();
    window->OpenTemplate(templatePath(QStringLiteral("Letter.docx")));
    TWorkPage *page = window->CurrentWorkPage();
    // The template rows are A, B, A, a and Total (see autoFillFromProfile), and four Next steps
    // land on Total.
    for (int i = 0; i < 4; ++i)
        window->actionLBLNext->trigger();
    TWordLabel *total = page->SelectedTag();
    QCOMPARE(total->TagName, QStringLiteral("Total"));
    // Total is bold and not italic in the template, and the toolbar shows that state.
    QVERIFY(window->actionBold->isChecked()); // the toolbar follows the current tag
    QVERIFY(!window->actionItalic->isChecked());

    window->actionItalic->trigger();
    // Italic is added to the tag's style, and the second trigger removes the bold that was already
    // set.
    QVERIFY(total->Font.Style.testFlag(TFontStyle::Italic));
    QVERIFY(window->actionItalic->isChecked());
    window->actionBold->trigger();
    QVERIFY(!total->Font.Style.testFlag(TFontStyle::Bold));
    QVERIFY(!window->actionBold->isChecked());

    // The toolbar's own signals are emitted directly, which skips the combo and popup widgets and
    // still applies the values to the selected tag.
    emit window->actFontSize->SizeChosen(10.5);
    QCOMPARE(total->Font.Size, 10.5);
    emit window->actFontName->FontNameChosen(QStringLiteral("DejaVu Sans"));
    QCOMPARE(total->Font.Name, QStringLiteral("DejaVu Sans"));
    emit window->FontColorPopup->ColorChosen(0x0000FF, ckFont);
    QCOMPARE(total->Font.Color, TColor(0x0000FF));
    emit window->BackColorPopup->ColorChosen(0x00FFFF, ckBackground);
    QCOMPARE(total->HighlightColor, TColor(0x00FFFF));
    // clNone removes the highlight instead of setting a colour.
    emit window->BackColorPopup->ColorChosen(clNone, ckBackground);
    QCOMPARE(total->HighlightColor, clNone);

    // Moving to another tag shows its formatting and applies nothing back.
    window->actionLBLPrev->trigger();
    // The previous tag shows its own size, 12, and Total keeps the 10.5 it was given.
    QCOMPARE(page->SelectedTag()->Font.Size, 12.0);
    QCOMPARE(total->Font.Size, 10.5);
}

void TfrmMDIMainTest::autoFillFromProfile()
{
    // Two profiles in the database: the selector lists them, the first selected.
    {
        // The database is prepared before start; start finds the file already there and does not
        // copy over it.
        const QString exeFolder = FDir.filePath(QStringLiteral("app"));
        QDir().mkpath(exeFolder);
        QFile::copy(QStringLiteral(QF_SHIPPED_DB), exeFolder + QStringLiteral("/qlform_db.db"));
        TSQLiteDB db(exeFolder + QStringLiteral("/qlform_db.db"), true);
        TProfilesManager profiles(db);
        // AddProfile returns the new profile's id, and Home's fields are stored under that id.
        const int home = profiles.AddProfile({0, QStringLiteral("Home"), QString()});
        profiles.AddProfile({0, QStringLiteral("Work"), QString()});
        TCustomFieldsManager custom(db, home);
        custom.AddField({0, QStringLiteral("a"), QStringLiteral("from profile")});
        custom.AddField({0, QStringLiteral("total"), QStringLiteral("42")});
        // A field name that matches no row, so it fills nothing.
        custom.AddField({0, QStringLiteral("Nowhere"), QStringLiteral("x")});
    }
    auto window = start();
    QCOMPARE(window->cbProfiles->count(), 2);
    QCOMPARE(window->cbProfiles->currentText(), QStringLiteral("Home"));
    window->OpenTemplate(templatePath(QStringLiteral("Letter.docx")));
    TStringGrid *grid = window->CurrentWorkPage()->Area()->WorkGrid;
    // Row 2 (B) has a value typed in and no field of its own, so auto-fill leaves it as it is.
    grid->SetCell(2, 2, QStringLiteral("typed"));
    window->actAutoFill->trigger();
    QVERIFY(FPrompter.errors.isEmpty());
    // Rows A, B, A, a, Total: names match without case; unmatched rows keep their values.
    QCOMPARE(grid->Cell(2, 1), QStringLiteral("from profile"));
    QCOMPARE(grid->Cell(2, 2), QStringLiteral("typed"));
    // Rows 1, 3 and 4 (A, A, a) all take the value of field "a", and row 5 (Total) takes "42" from
    // "total".
    QCOMPARE(grid->Cell(2, 3), QStringLiteral("from profile"));
    QCOMPARE(grid->Cell(2, 4), QStringLiteral("from profile"));
    QCOMPARE(grid->Cell(2, 5), QStringLiteral("42"));

    // A typed text that names no profile fills nothing.
    window->cbProfiles->setEditText(QStringLiteral("Nobody"));
    // The values are cleared first, so an empty row 1 shows that nothing was filled.
    window->CurrentWorkPage()->ClearValues();
    window->actAutoFill->trigger();
    QCOMPARE(grid->Cell(2, 1), QString());
}

void TfrmMDIMainTest::profilesNeedADatabase()
{
    auto window = start(false);
    // start(false) has already reported the missing database; only the error from opening the
    // editor is compared.
    FPrompter.errors.clear();
    window->actEditProfiles->trigger();
    QCOMPARE(FPrompter.errors, QStringList{QStringLiteral("No profile database is open.")});
}

void TfrmMDIMainTest::profileSelectorFollowsTheEditor()
{
    auto window = start();
    QCOMPARE(window->cbProfiles->count(), 0);
    // While the editor is open, a profile appears in the database (as saving
    // one in the editor does); closing the editor lists it.
    bool editorWasOpen = false;
    // The zero-delay timer fires inside the editor's modal event loop, and trigger() returns only
    // after the editor closes.
    QTimer::singleShot(0, window.get(), [&] {
        QWidget *editor = QApplication::activeModalWidget();
        editorWasOpen = editor != nullptr;
        {
            // A separate connection adds the profile while the editor is open; the inner scope
            // closes that connection before the editor is closed.
            TSQLiteDB db(FDir.filePath(QStringLiteral("app/qlform_db.db")), false);
            TProfilesManager(db).AddProfile({0, QStringLiteral("Office"), QString()});
        }
        if (editor)
            editor->close();
    });
    window->actEditProfiles->trigger();
    QVERIFY(editorWasOpen);
    // The selector is refilled after the editor closes, so it lists the profile the editor never
    // showed.
    QCOMPARE(window->cbProfiles->count(), 1);
    QCOMPARE(window->cbProfiles->itemText(0), QStringLiteral("Office"));
}

void TfrmMDIMainTest::buildShowsWhereTheDocumentWent()
{
    auto window = start();
    // No page: nothing to build, fill, clear, save or close.
    for (QAction *action : {window->actionBuild, window->actAutoFill, window->actionClearLabel,
                            window->actionUndo, window->actionLBLNext, window->actionBold,
                            window->actionSaveValues, window->actionClosePage, window->actionCloseAllPage})
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    const QString out = FDir.filePath(QStringLiteral("out"));
    window->Options()->SetOutputFolder(out);
    window->OpenTemplate(templatePath(QStringLiteral("Letter.docx")));
    QVERIFY(window->actionBuild->isEnabled());
    QVERIFY(window->actionClosePage->isEnabled());
    QVERIFY(window->OpenFolderButton->isHidden());
    TStringGrid *grid = window->CurrentWorkPage()->Area()->WorkGrid;
    // Row 0 is skipped and every value row from 1 on is filled.
    for (int r = 1; r < grid->RowCount(); ++r)
        grid->SetCell(2, r, QStringLiteral("v%1").arg(r));

    window->actionBuild->trigger();
    // The built document is the one thing opened, and its path is the one the status line shows.
    QCOMPARE(FDesktop.opened.size(), 1);
    const QString built = FDesktop.opened.first();
    QVERIFY2(window->BuildStatus->text().contains(built), qPrintable(window->BuildStatus->text()));
    QVERIFY(window->OpenFolderButton->isVisible());
    QTest::mouseClick(window->OpenFolderButton, Qt::LeftButton);
    // After this click `opened` holds the document and then the output folder.
    QCOMPARE(FDesktop.opened.last(), out);

    // A desktop that opens nothing: a message says where the document is,
    // and that its folder did not open either.
    FDesktop.answer = false;
    // This answer is for the question that follows the failed opening; the failed attempt is still
    // recorded, and becomes `opened[2]`.
    FPrompter.answers = {true};
    window->actionBuild->trigger();
    QCOMPARE(FPrompter.questions.size(), 1);
    QVERIFY2(FPrompter.questions.first().contains(FDesktop.opened[2]), qPrintable(FPrompter.questions.first()));
    QCOMPARE(FPrompter.errors.size(), 1);
    // The folder that was tried after the question did not open either, and the error names it.
    QVERIFY2(FPrompter.errors.first().contains(out), qPrintable(FPrompter.errors.first()));
    QVERIFY(window->BuildStatus->text().contains(FDesktop.opened[2]));
    QTest::mouseClick(window->OpenFolderButton, Qt::LeftButton);
    // The folder button tries again, and a second error is reported.
    QCOMPARE(FPrompter.errors.size(), 2);

    window->actionClosePage->trigger();
    QCOMPARE(window->WorkPages()->count(), 0);
    QVERIFY(!window->actionBuild->isEnabled());
}

void TfrmMDIMainTest::typedValuesAreNotLostUnasked()
{
    auto window = start();
    // The window has to be active before Ctrl+Z sent to it can reach the shortcut.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const QString path = templatePath(QStringLiteral("Letter.docx"));
    window->OpenTemplate(path);
    TStringGrid *grid = window->CurrentWorkPage()->Area()->WorkGrid;
    // The lambda captures `grid` by reference, so it reads the new page's grid after `grid` is
    // reassigned further down.
    auto values = [&grid] {
        QStringList cells;
        for (int r = 1; r < grid->RowCount(); ++r)
            cells << grid->Cell(2, r);
        return cells;
    };
    // Clear tags comes back with Ctrl+Z; a row typed into since keeps its text.
    grid->SetCell(2, 1, QStringLiteral("Jane"));
    grid->SetCell(2, 5, QStringLiteral("42"));
    QVERIFY(!window->actionUndo->isEnabled());
    window->actionClearLabel->trigger();
    QCOMPARE(values(), (QStringList{"", "", "", "", ""}));
    QVERIFY(window->actionUndo->isEnabled());
    // A row typed into after the clear keeps its new text when the clear is undone.
    grid->SetCell(2, 5, QStringLiteral("43"));
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    // The undo brings back "Jane" in row 1 and keeps "43" in row 5; one undo uses up the clear.
    QCOMPARE(values(), (QStringList{"Jane", "", "", "", "43"}));
    QVERIFY(!window->actionUndo->isEnabled());

    // Closing the page or quitting asks; Cancel keeps everything.
    FPrompter.choices = {TPromptAnswer::Cancel, TPromptAnswer::Cancel};
    window->actionClosePage->trigger();
    QVERIFY(!window->close());
    QCOMPARE(window->WorkPages()->count(), 1);
    QCOMPARE(FPrompter.questions.size(), 2);
    QVERIFY2(FPrompter.questions.first().contains(QStringLiteral("Letter.docx")), qPrintable(FPrompter.questions.first()));
    // Yes saves the values first; a cancelled save keeps the page.
    FPrompter.choices = {TPromptAnswer::Yes, TPromptAnswer::Yes};
    const QString saved = FDir.filePath(QStringLiteral("letter.json"));
    FPrompter.saveFiles = {std::nullopt, QPair<QString, QString>{saved, QString()}};
    window->actionClosePage->trigger();
    QCOMPARE(window->WorkPages()->count(), 1);
    window->actionClosePage->trigger();
    QCOMPARE(window->WorkPages()->count(), 0);
    QVERIFY(QFileInfo::exists(saved));

    // Values loaded from a file, or built, were not typed: no question.
    FPrompter.questions.clear();
    window->OpenTemplate(path);
    grid = window->CurrentWorkPage()->Area()->WorkGrid;
    // Values loaded from the saved file count as not typed, so closing this page asks nothing.
    FPrompter.files = {saved};
    window->actionOpenValues->trigger();
    QCOMPARE(values().first(), QStringLiteral("Jane"));
    window->actionClosePage->trigger();
    QCOMPARE(window->WorkPages()->count(), 0);
    window->Options()->SetOutputFolder(FDir.filePath(QStringLiteral("out")));
    window->OpenTemplate(path);
    grid = window->CurrentWorkPage()->Area()->WorkGrid;
    // Values typed and then built count as kept, so the build ends any need to ask.
    for (int r = 1; r < grid->RowCount(); ++r)
        grid->SetCell(2, r, QStringLiteral("v"));
    window->actionBuild->trigger();
    QVERIFY(FPrompter.questions.isEmpty());
    // Typed again after the build: No lets them go.
    grid->SetCell(2, 1, QStringLiteral("w"));
    // Typing after the build brings back one question, and No lets the window close.
    FPrompter.choices = {TPromptAnswer::No};
    QVERIFY(window->close());
    QCOMPARE(FPrompter.questions.size(), 1);
}

void TfrmMDIMainTest::keyboardOnly()
{
    auto window = start();
    window->AddRecentFile(QStringLiteral("/r/Offer.docx"));
    // Every menu item has an access key, none used twice in its menu.
    QList<QMenu *> menus{window->TemplsTree->PopupMenu1()};
    for (QAction *top : window->menuBar()->actions())
        menus << top->menu();
    menus << window->RecentMenu();
    for (QMenu *menu : menus) {
        QSet<QChar> keys;
        for (QAction *item : menu->actions()) {
            if (item->isSeparator())
                continue;
            // Literal "&&" pairs are removed first, so the first single "&" left marks the access
            // key.
            const QString text = QString(item->text()).replace(QStringLiteral("&&"), QString());
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            // A "&" must be present with a character after it.
            QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(menu->title() + ": " + item->text()));
            // The key is lower-cased, so "&Open" and "&open" in the same menu count as the same
            // key.
            const QChar key = text[amp + 1].toLower();
            QVERIFY2(!keys.contains(key), qPrintable(menu->title() + ": " + item->text()));
            keys.insert(key);
        }
    }
    QCOMPARE(window->actionClose->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Opening a template puts the focus on its first value.
    window->TemplsTree->setFocus();
    window->OpenTemplate(templatePath(QStringLiteral("Letter.docx")));
    TStringGrid *grid = window->CurrentWorkPage()->Area()->WorkGrid;
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(grid->Row(), 1);
    // Tab walks the values, typing into them; past the last it leaves the grid.
    grid->SetCurrentCell(2, 4);
    // Tab from row 4 moves to row 5 and keeps the focus in the grid.
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(grid->Row(), 5);
    QCOMPARE(QApplication::focusWidget(), grid);
    // Typing a character opens an editor, which is a child of the grid and takes the focus.
    QTest::keyClick(grid, Qt::Key_4);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != grid && grid->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_2);
    // Tab from the editor on the last row saves "42" and moves the focus out of the grid.
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(grid->Cell(2, 5), QStringLiteral("42"));
    QVERIFY(QApplication::focusWidget() != grid && !grid->isAncestorOf(QApplication::focusWidget()));
    grid->setFocus();
    // Tab from the last row leaves the grid even when no editor is open.
    QTest::keyClick(grid, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != grid);
    // Shift+Tab from the first row leaves it backwards.
    grid->setFocus();
    grid->SetCurrentCell(2, 1);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(QApplication::focusWidget() != grid);

    // Ctrl+Q quits (the value typed was built nowhere: the question comes first).
    FPrompter.choices = {TPromptAnswer::No};
    // The key goes to whichever widget has the focus, so the shortcut has to work from anywhere in
    // the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window->isVisible());
}

void TfrmMDIMainTest::catalogChangesReachPagesAndRecent()
{
    auto window = start();
    const QString path = templatePath(QStringLiteral("t/Letter.docx"));
    window->OpenTemplate(path);
    window->AddRecentFile(path);
    // The folder was renamed: the page builds from the new place.
    const QString moved = FDir.filePath(QStringLiteral("u/Letter.docx"));
    // A moved folder changes both the open page's template path and the recent entry under it,
    // t/Letter.docx becoming u/Letter.docx.
    emit window->CatalogCommands->EntryMoved(FDir.filePath(QStringLiteral("t")), FDir.filePath(QStringLiteral("u")));
    QCOMPARE(window->CurrentWorkPage()->Area()->TemplateFileName(), moved);
    QCOMPARE(window->RecentFiles(), QStringList{moved});
    // A renamed file updates the tab text and the window title.
    emit window->CatalogCommands->EntryMoved(moved, FDir.filePath(QStringLiteral("u/Offer.docx")));
    QCOMPARE(window->WorkPages()->tabText(0), QStringLiteral("Offer.docx"));
    QVERIFY2(window->windowTitle().contains(QStringLiteral("Offer.docx")), qPrintable(window->windowTitle()));
    // Removed: its page closes and its recent entry goes.
    emit window->CatalogCommands->EntryRemoved(FDir.filePath(QStringLiteral("u")));
    QCOMPARE(window->WorkPages()->count(), 0);
    QVERIFY(window->RecentFiles().isEmpty());

    // A recent entry whose file has gone shows greyed and opens no page.
    const QString gone = FDir.filePath(QStringLiteral("gone.docx"));
    // Added first, so it is the menu's first action, and there.docx is the last.
    window->AddRecentFile(gone);
    window->AddRecentFile(templatePath(QStringLiteral("there.docx")));
    // Emitting aboutToShow makes the menu refresh its entries, which greys out the entry whose
    // file is missing.
    emit window->RecentMenu()->aboutToShow();
    QVERIFY(!window->RecentMenu()->actions().first()->isEnabled());
    QVERIFY(window->RecentMenu()->actions().last()->isEnabled());
    // Opening a file that is missing throws, and no page is added.
    QVERIFY_THROWS_EXCEPTION(Exception, window->OpenTemplate(gone));
    QCOMPARE(window->WorkPages()->count(), 0);
}

QF_TEST(TfrmMDIMainTest)
#include "tfrmmdimaintest.moc"
