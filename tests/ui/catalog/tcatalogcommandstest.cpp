/*
 * Tests TCatalogCommands, which adds, removes, renames, moves and edits entries in a TCatalogTree
 * of template catalogs. init creates a new temporary folder of files, each holding its own
 * relative path as content so a copy can be traced to its source. It registers templates/ as the
 * default root and second/ as "Second", fills and shows the tree, and wires the commands to a
 * scripted prompter, switchable failing file operations, a recording trash and a recording
 * desktop. Each test queues prompter answers, runs one command, then checks the disk, the tree
 * nodes and the prompts recorded. node() expands every ancestor on its path, so tests also call it
 * just to get folders listed before a command runs.
 */
#include "qftest.h"

#include "failingfileoperations.h"
#include "ui/catalog/itrashcan.h"
#include "ui/catalog/tcatalogcommands.h"
#include "ui/catalog/tcatalogtree.h"
#include "memorysettingsfile.h"
#include "recordingdesktop.h"
#include "core/platform/tregistry.h"
#include "scriptedprompter.h"
#include "core/settings/tqfoptions.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Registers the answer type so QTest data columns can hold QList<TPromptAnswer>.
Q_DECLARE_METATYPE(TPromptAnswer)

namespace {


void write(const QString &path, const QByteArray &bytes)
{
    // A failed QVERIFY here returns only from this helper, but the failure is still recorded
    // against the running test.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A missing file yields a marker instead of an empty array, so it never equals the content of
    // a real file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList childNames(QTreeWidgetItem *node)
{
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i)
        names << node->child(i)->text(0);
    // Sorted, so comparisons do not depend on the order in which the tree lists children.
    names.sort();
    return names;
}

// A trash that takes entries away (as the desktop's does) and records them,
// or has no room for anything.
struct TRecordingTrash final : ITrashCan {
    QStringList trashed;
    // When false, moveToTrash changes nothing and reports failure, which sends the commands down
    // their delete-for-good path.
    bool available = true;
    // Records the path and then really deletes it, as a desktop trash would, so later checks find
    // it gone from disk.
    bool moveToTrash(const QString &path) override
    {
        if (!available)
            return false;
        trashed << path;
        return QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
    }
};

} // namespace

// The program lives in FDir; templates/ is its default catalog and the
// first root, second/ is registered as "Second".
class TCatalogCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addTemplateFile_data();
    void addTemplateFile();
    void addCatalogFolder();
    void removeTemplateAndFolder();
    void removeRoots();
    void removalStopsAtAFileThatCannotBeDeleted();
    void removalWithoutTrashAsksToDelete();
    void editTemplateHandsItToTheDesktop();
    void renameInPlace();
    void renameInPlaceCancelledByEscape();
    void rename_data();
    void rename();
    void ctrlPressPicksTheNodeUp();
    void dropRules_data();
    void dropRules();
    void move_data();
    void move();
    void moveToChosenFolder();

private:
    QString path(const QString &relative) const { return FDir->filePath(relative); }
    // The node of a path relative to FDir, its ancestors expanded (listed).
    TCatalogTreeItem *node(const QString &relative);

    // Recreated in init, so every test function and every data row starts from a new copy of the
    // files.
    std::unique_ptr<QTemporaryDir> FDir;
    TScriptedPrompter FPrompter;
    // A separate prompter for the options, so their prompts never mix with the answers and records
    // of the commands under test.
    TScriptedPrompter FOptionsPrompter;
    TFailingFileOperations FFiles;
    TRecordingTrash FTrash;
    TRecordingDesktop FDesktop;
    std::unique_ptr<TQFOptions> FOptions;
    std::unique_ptr<TCatalogTree> FTree;
    std::unique_ptr<TCatalogCommands> FCommands;
};

// Resets the doubles, recreates the folder and options, and rebuilds the tree and commands in
// dependency order: the commands take the tree and need the options.
void TCatalogCommandsTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    for (const char *file : {"templates/Offer.rtf", "templates/Letters/letter.docx",
                             "templates/Letters/contract.doc", "templates/Letters/Sub/deep.doc",
                             "templates/F/old.rtf", "second/contract.doc", "second/F/a.rtf",
                             "second/G/G/x.rtf", "outside/New.rtf", "outside/Offer.rtf"})
        write(path(QString::fromLatin1(file)), file);
    FPrompter = TScriptedPrompter();
    FFiles = TFailingFileOperations();
    FTrash = TRecordingTrash();
    FDesktop = TRecordingDesktop();
    FOptions = std::make_unique<TQFOptions>(
        std::make_unique<TRegistry>(QStringLiteral("/mem/settings.json"), std::make_shared<TMemorySettingsFile>()),
        FOptionsPrompter, FDir->path());
    FOptions->GetCatalogs(); // registers the default catalog first
    FOptions->AddCatalog(QStringLiteral("Second"), path(QStringLiteral("second")));

    FTree = std::make_unique<TCatalogTree>();
    FTree->resize(300, 600);
    // Reads the catalogs back, so the roots are the default catalog (index 0) and Second (index
    // 1).
    FTree->FillTree(FOptions->GetCatalogs());
    FTree->show();
    // Mouse clicks and visualItemRect need a laid-out, exposed tree.
    QVERIFY(QTest::qWaitForWindowExposed(FTree.get()));
    FCommands = std::make_unique<TCatalogCommands>(*FTree, FPrompter, FDesktop, &FFiles, nullptr, &FTrash);
    FCommands->SetOptions(FOptions.get());
}

// Torn down in reverse: the commands hold the tree by reference, and the folder goes last once
// nothing refers to its files.
void TCatalogCommandsTest::cleanup()
{
    FCommands.reset();
    FTree.reset();
    FOptions.reset();
    FDir.reset();
}

TCatalogTreeItem *TCatalogCommandsTest::node(const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    // The first part only picks the root, 0 for "templates" and 1 for anything else, so "second"
    // reaches the root labelled "Second".
    QTreeWidgetItem *current = FTree->topLevelItem(parts[0] == QLatin1String("templates") ? 0 : 1);
    for (qsizetype i = 1; current && i < parts.size(); ++i) {
        // Expanding each ancestor is what lists its children, so the next part can be found among
        // them.
        current->setExpanded(true);
        QTreeWidgetItem *next = nullptr;
        for (int c = 0; c < current->childCount(); ++c)
            if (current->child(c)->text(0) == parts[i])
                next = current->child(c);
        // Becomes null when no child has the text, which ends the walk; tests rely on a null
        // result for a path that has no node.
        current = next;
    }
    return TCatalogTree::CatalogItem(current);
}

// Each row selects a node, queues a chosen file, the Yes/No/Cancel answers to a name conflict and
// any typed names, then names the file expected afterwards, or none, and the expected error.
// "Deal.doc" typed for an .rtf source gives "Deal.rtf", so the source's extension is kept.
void TCatalogCommandsTest::addTemplateFile_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QList<TPromptAnswer>>("choices");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("added");     // relative path of the new file; empty: none
    QTest::addColumn<QString>("error");

    using A = TPromptAnswer;
    QTest::newRow("into the selected folder") << "templates/Letters" << "outside/New.rtf" << QList<A>()
                                              << QStringList() << "templates/Letters/New.rtf" << "";
    QTest::newRow("a template selected: beside it") << "templates/Offer.rtf" << "outside/New.rtf" << QList<A>()
                                                    << QStringList() << "templates/New.rtf" << "";
    QTest::newRow("conflict, No, typed Deal.doc keeps .rtf")
        << "templates" << "outside/Offer.rtf" << QList<A>{A::No} << QStringList{"Deal.doc"}
        << "templates/Deal.rtf" << "";
    QTest::newRow("conflict, Yes replaces")
        << "templates" << "outside/Offer.rtf" << QList<A>{A::Yes} << QStringList() << "templates/Offer.rtf" << "";
    QTest::newRow("conflict, Cancel") << "templates" << "outside/Offer.rtf" << QList<A>{A::Cancel}
                                      << QStringList() << "" << "";
    QTest::newRow("its own file, Yes, fails and leaves it")
        << "templates" << "templates/Offer.rtf" << QList<A>{A::Yes} << QStringList() << ""
        << "Failed copy file %1!";
    QTest::newRow("nothing chosen") << "templates" << "" << QList<A>() << QStringList() << "" << "";
}

void TCatalogCommandsTest::addTemplateFile()
{
    QFETCH(QString, selected);
    QFETCH(QString, chosen);
    QFETCH(QList<TPromptAnswer>, choices);
    QFETCH(QStringList, typed);
    QFETCH(QString, added);
    QFETCH(QString, error);
    TCatalogTreeItem *selection = node(selected);
    FTree->setCurrentItem(selection);
    // An empty chosen path queues no file, which makes the file chooser return nothing.
    if (!chosen.isEmpty())
        FPrompter.files << path(chosen);
    FPrompter.choices = choices;
    for (const QString &text : typed)
        FPrompter.inputs << text;
    const QByteArray offerBefore = contents(path("templates/Offer.rtf"));

    FCommands->AddTemplateFile();

    // The add command's chooser was shown with the template filter.
    QCOMPARE(FPrompter.fileFilters.value(0), TCatalogCommands::TemplateFilter);
    QCOMPARE(FTree->SelectedNode(), selection); // the selection does not move
    if (!added.isEmpty()) {
        // The new file holds the chosen file's relative path, as written in init, proving which
        // file was copied.
        QCOMPARE(contents(path(added)), chosen.toUtf8());
        TCatalogTreeItem *addedNode = node(added);
        QVERIFY(addedNode);
        QCOMPARE(addedNode->Data().Path, path(added));
        QVERIFY(addedNode->Data().IsTemplate);
        // Never a second node for one file.
        QCOMPARE(childNames(addedNode->parent()).count(addedNode->text(0)), 1);
    } else {
        // With nothing added, Offer.rtf keeps its bytes, even after the failed copy onto itself,
        // and the root keeps exactly its original children.
        QCOMPARE(contents(path("templates/Offer.rtf")), offerBefore);
        QCOMPARE(childNames(node("templates")), QStringList({"F", "Letters", "Offer.rtf"}));
    }
    // The expected error has a %1 for the chosen file's full path.
    QCOMPARE(FPrompter.errors,
             error.isEmpty() ? QStringList() : QStringList{error.arg(path(chosen))});
}

void TCatalogCommandsTest::addCatalogFolder()
{
    FTree->setCurrentItem(node("templates/Offer.rtf"));
    FCommands->AddCatalogFolder();
    // Both folders land beside the selected template, in templates/; the second takes the next
    // free name, "newtemplates1", and a failed third would have been "newtemplates2".
    FCommands->AddCatalogFolder(); // the first name is taken now
    QVERIFY(QFileInfo(path("templates/newtemplates")).isDir());
    QVERIFY(QFileInfo(path("templates/newtemplates1")).isDir());
    TCatalogTreeItem *added = node("templates/newtemplates1");
    QVERIFY(added);
    QCOMPARE(added->Data().Path, path("templates/newtemplates1"));
    QVERIFY(!added->Data().IsTemplate);

    // With folder creation failing, the error names the folder that would have been made, and no
    // node is added.
    FFiles.failMakeFolder = true;
    FCommands->AddCatalogFolder();
    QCOMPARE(FPrompter.errors, QStringList{"Failed create folder " + path("templates/newtemplates2") + "!"});
    QVERIFY(!node("templates/newtemplates2"));
}

void TCatalogCommandsTest::removeTemplateAndFolder()
{
    FTree->setCurrentItem(node("templates/Offer.rtf"));
    // No: the template stays on disk and in the tree.
    FPrompter.answers = {false};
    FCommands->RemoveSelectedNode();
    QVERIFY(QFile::exists(path("templates/Offer.rtf")));
    QVERIFY(node("templates/Offer.rtf"));

    FTree->setCurrentItem(node("templates/Offer.rtf"));
    FPrompter.answers = {true};
    FCommands->RemoveSelectedNode();
    QVERIFY(!QFile::exists(path("templates/Offer.rtf")));

    // The spy starts after the template's removal, so it counts only the folder's removal.
    QSignalSpy removed(FCommands.get(), &TCatalogCommands::EntryRemoved);
    node("templates/Letters/Sub"); // listed, so that its node goes too
    FTree->setCurrentItem(node("templates/Letters"));
    FPrompter.answers = {true};
    FCommands->RemoveSelectedNode();
    QVERIFY(!QFileInfo::exists(path("templates/Letters")));
    // Letters and its listed Sub are gone from the tree; only F remains beside it.
    QCOMPARE(childNames(FTree->topLevelItem(0)), QStringList{"F"});
    QCOMPARE(FPrompter.questions,
             QStringList({"Move the template Offer.rtf to the trash?", "Move the template Offer.rtf to the trash?",
                          "Move the catalog of templates Letters and everything in it to the trash?"}));
    // Both went to the trash, not deleted.
    QCOMPARE(FTrash.trashed, QStringList({path("templates/Offer.rtf"), path("templates/Letters")}));
    QCOMPARE(removed.size(), 1);
    QVERIFY(FPrompter.errors.isEmpty());
}

void TCatalogCommandsTest::removalWithoutTrashAsksToDelete()
{
    // With no trash, each removal asks twice, first about the trash and then about deleting for
    // good, so two removals record four questions.
    FTrash.available = false;
    FTree->setCurrentItem(node("templates/Offer.rtf"));
    FPrompter.answers = {true, false}; // to the trash: yes; for good: no
    FCommands->RemoveSelectedNode();
    QVERIFY(QFile::exists(path("templates/Offer.rtf")));
    QVERIFY(node("templates/Offer.rtf"));
    FTree->setCurrentItem(node("templates/Offer.rtf"));
    FPrompter.answers = {true, true};
    FCommands->RemoveSelectedNode();
    QVERIFY(!QFile::exists(path("templates/Offer.rtf")));
    QCOMPARE(FPrompter.questions.value(1), QStringLiteral("There is no trash for Offer.rtf. Delete the template for good?"));
    QCOMPARE(FPrompter.questions.size(), 4);
}

void TCatalogCommandsTest::removeRoots()
{
    FTree->setCurrentItem(FTree->topLevelItem(0));
    FPrompter.answers = {true};
    FCommands->RemoveSelectedNode();
    QCOMPARE(FPrompter.messages, QStringList{"The root catalog \"templates\" it is impossible delete."});
    QVERIFY(FPrompter.questions.isEmpty());
    QCOMPARE(FTree->topLevelItemCount(), 2);

    // Another root is unregistered; its folder stays on disk.
    FTree->setCurrentItem(FTree->topLevelItem(1));
    FCommands->RemoveSelectedNode();
    QCOMPARE(FPrompter.questions, QStringList{"Remove the catalog of templates second?"});
    QVERIFY(FTrash.trashed.isEmpty());
    QCOMPARE(FTree->topLevelItemCount(), 1);
    QVERIFY(QFile::exists(path("second/F/a.rtf")));
    QCOMPARE(FOptions->GetCatalogs().size(), 1);
}

void TCatalogCommandsTest::removalStopsAtAFileThatCannotBeDeleted()
{
    // Deleting Letters fails at its deep.doc; both answers are yes, to the trash and then for
    // good, since no trash is available.
    FFiles.failRemovalOf = QStringList{"deep.doc"};
    FTrash.available = false;
    FTree->setCurrentItem(node("templates/Letters"));
    FPrompter.answers = {true, true};
    FCommands->RemoveSelectedNode();
    QCOMPARE(FPrompter.errors, QStringList{"Failed delete file deep.doc!"});
    QVERIFY(QFile::exists(path("templates/Letters/Sub/deep.doc")));
    // The node stays, listed anew: it shows what is left.
    TCatalogTreeItem *letters = node("templates/Letters");
    QVERIFY(letters);
    // The folder keeps the selection after the failed removal.
    QCOMPARE(FTree->SelectedNode(), letters);
    QVERIFY(node("templates/Letters/Sub/deep.doc"));
}

void TCatalogCommandsTest::editTemplateHandsItToTheDesktop()
{
    FTree->setCurrentItem(node("templates/Offer.rtf"));
    // The template's path goes to the desktop to open.
    FCommands->EditSelectedTemplate();
    QCOMPARE(FDesktop.opened, QStringList{path("templates/Offer.rtf")});
    // When the desktop opens nothing, the command reports an error naming the path.
    FDesktop.answer = false;
    FCommands->EditSelectedTemplate();
    QCOMPARE(FPrompter.errors, QStringList{"No application could open " + path("templates/Offer.rtf") + "."});
}

void TCatalogCommandsTest::renameInPlace()
{
    TCatalogTreeItem *offer = node("templates/Offer.rtf");
    FTree->setCurrentItem(offer);
    FTree->setFocus();
    FPrompter.answers = {true};
    // F2 starts editing with only the base name selected, so typing would replace the name but
    // keep the extension.
    QTest::keyClick(FTree.get(), Qt::Key_F2);
    auto *editor = FTree->findChild<QLineEdit *>();
    QVERIFY(editor);
    QCOMPARE(editor->selectedText(), QStringLiteral("Offer")); // the extension stays out of the way
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("offer.rtf")); // letter case only: a real rename here
    QTest::keyClick(editor, Qt::Key_Return);
    // Retried, because the rename is applied only after the editor commits through the event loop.
    QTRY_COMPARE(offer->text(0), QStringLiteral("offer.rtf"));
    QCOMPARE(offer->Data().Path, path("templates/offer.rtf"));
    QVERIFY(QFile::exists(path("templates/offer.rtf")));
    QVERIFY(!QFile::exists(path("templates/Offer.rtf")));
    // Even a change of letter case only is confirmed and carried out on disk.
    QCOMPARE(FPrompter.questions, QStringList{"Rename the template Offer.rtf to offer.rtf?"});
}

void TCatalogCommandsTest::renameInPlaceCancelledByEscape()
{
    TCatalogTreeItem *offer = node("templates/Offer.rtf");
    FTree->setCurrentItem(offer);
    FTree->setFocus();
    QTest::keyClick(FTree.get(), Qt::Key_F2);
    auto *editor = FTree->findChild<QLineEdit *>();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Escape);
    // Gives any deferred commit time to run, so the checks prove that Escape dropped the edit.
    QTest::qWait(20);
    QCOMPARE(offer->text(0), QStringLiteral("Offer.rtf"));
    QVERIFY(FPrompter.questions.isEmpty());
}

// Rows give the entry, the text typed, confirmations and conflict answers, the expected label,
// paths that must exist afterwards, and whether the rename fails on disk. "Quote.v2" ends in
// something other than ".rtf", so ".rtf" is still appended, giving "Quote.v2.rtf". Typing "Offer"
// names the current file, so nothing is asked, and a name with a separator is refused without a
// prompt.
void TCatalogCommandsTest::rename_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<bool>>("confirms");
    QTest::addColumn<QList<TPromptAnswer>>("choices");
    QTest::addColumn<QString>("label");   // the node's text afterwards
    QTest::addColumn<QString>("exists");  // relative paths that exist afterwards, ";"-separated
    QTest::addColumn<bool>("failRename");

    using A = TPromptAnswer;
    QTest::newRow("root keeps its label") << "second" << "Other" << QList<bool>{true} << QList<A>() << "Second"
                                          << "second/contract.doc" << false;
    QTest::newRow("template without extension keeps it")
        << "templates/Offer.rtf" << "Quote" << QList<bool>{true} << QList<A>() << "Quote.rtf"
        << "templates/Quote.rtf" << false;
    QTest::newRow("template with another ending keeps its extension")
        << "templates/Offer.rtf" << "Quote.v2" << QList<bool>{true} << QList<A>() << "Quote.v2.rtf"
        << "templates/Quote.v2.rtf" << false;
    QTest::newRow("only the extension dropped: nothing to do")
        << "templates/Offer.rtf" << "Offer" << QList<bool>() << QList<A>() << "Offer.rtf"
        << "templates/Offer.rtf" << false;
    QTest::newRow("cancelled") << "templates/Offer.rtf" << "Quote.rtf" << QList<bool>{false} << QList<A>()
                               << "Offer.rtf" << "templates/Offer.rtf" << false;
    QTest::newRow("folder; listed descendants follow")
        << "templates/Letters" << "Mail" << QList<bool>{true} << QList<A>() << "Mail"
        << "templates/Mail/Sub/deep.doc" << false;
    QTest::newRow("folder onto a folder, Yes")
        << "templates/Letters" << "F" << QList<bool>{true} << QList<A>{A::Yes} << "F"
        << "templates/F/letter.docx" << false;
    QTest::newRow("name with a separator is refused")
        << "templates/Offer.rtf" << "../Offer.rtf" << QList<bool>() << QList<A>() << "Offer.rtf"
        << "templates/Offer.rtf" << false;
    QTest::newRow("failed on disk: reported, label kept")
        << "templates/Offer.rtf" << "Quote.rtf" << QList<bool>{true} << QList<A>() << "Offer.rtf"
        << "templates/Offer.rtf" << true;
}

void TCatalogCommandsTest::rename()
{
    QFETCH(QString, entry);
    QFETCH(QString, text);
    QFETCH(QList<bool>, confirms);
    QFETCH(QList<TPromptAnswer>, choices);
    QFETCH(QString, label);
    QFETCH(QString, exists);
    QFETCH(bool, failRename);
    TCatalogTreeItem *item = node(entry);
    QVERIFY(item);
    const QString oldPath = item->Data().Path;
    // Lists the Sub folder where the entry has one, so the check on child paths covers listed
    // descendants; for other entries this finds nothing.
    node(entry + "/Sub"); // lists a descendant where there is one
    FPrompter.answers = confirms;
    FPrompter.choices = choices;
    FFiles.failRenames = failRename;

    const bool changed = FCommands->RenameNode(item, text);

    QCOMPARE(item->text(0), label);
    // A rename took place when the label differs from the entry's last path segment. The Second
    // root is excluded because its label already differs from its folder name "second".
    QCOMPARE(changed, label != entry.section(QLatin1Char('/'), -1) && label != "Second");
    for (const QString &relative : exists.split(QLatin1Char(';')))
        QVERIFY2(QFileInfo::exists(path(relative)), qPrintable(relative));
    if (changed) {
        QCOMPARE(item->Data().Path, QFileInfo(oldPath).absolutePath() + "/" + label);
        QVERIFY(!QFileInfo::exists(oldPath));
        QCOMPARE(childNames(item->parent()).count(label), 1);
        // The paths of listed children must be rebuilt under the new path and still exist on disk.
        for (int i = 0; i < item->childCount(); ++i) {
            const TTemplTreeData *child = TCatalogTree::NodeData(item->child(i));
            QCOMPARE(child->Path, item->Data().Path + "/" + child->Name);
            QVERIFY2(QFileInfo::exists(child->Path), qPrintable(child->Path));
        }
    } else {
        QCOMPARE(item->Data().Path, oldPath);
    }
    QCOMPARE(FPrompter.errors.size(), failRename ? 1 : 0);
}

void TCatalogCommandsTest::ctrlPressPicksTheNodeUp()
{
    TCatalogTreeItem *offer = node("templates/Offer.rtf");
    const QPoint label = FTree->visualItemRect(offer).center();
    // A plain click picks nothing up; only a Ctrl click sets the drag node.
    QTest::mousePress(FTree->viewport(), Qt::LeftButton, {}, label);
    QTest::mouseRelease(FTree->viewport(), Qt::LeftButton, {}, label);
    QVERIFY(!FTree->DragNode());
    QTest::mousePress(FTree->viewport(), Qt::LeftButton, Qt::ControlModifier, label);
    QTest::mouseRelease(FTree->viewport(), Qt::LeftButton, Qt::ControlModifier, label);
    QCOMPARE(FTree->DragNode(), offer);
    QCOMPARE(FTree->SelectedNode(), offer); // a Ctrl click does not clear the selection
    QVERIFY(FTree->CanDropOn(node("templates/Letters")));

    // A root is picked up but goes nowhere.
    const QPoint rootLabel = FTree->visualItemRect(FTree->topLevelItem(1)).center();
    QTest::mousePress(FTree->viewport(), Qt::LeftButton, Qt::ControlModifier, rootLabel);
    QTest::mouseRelease(FTree->viewport(), Qt::LeftButton, Qt::ControlModifier, rootLabel);
    QCOMPARE(FTree->DragNode(), FTree->topLevelItem(1));
    // A root can be picked up but dropped nowhere, not even on the other root.
    QVERIFY(!FTree->CanDropOn(FTree->topLevelItem(0)));
}

void TCatalogCommandsTest::dropRules_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("drop");
    QTest::addColumn<bool>("accepted");
    // A drop is refused on the node itself, on its current parent, on a template and on its own
    // descendant.
    QTest::newRow("other catalog") << "templates/Letters" << "second" << true;
    QTest::newRow("other folder") << "templates/Offer.rtf" << "templates/Letters/Sub" << true;
    QTest::newRow("itself") << "templates/Letters" << "templates/Letters" << false;
    QTest::newRow("its parent") << "templates/Offer.rtf" << "templates" << false;
    QTest::newRow("a template") << "templates/Letters" << "templates/Offer.rtf" << false;
    QTest::newRow("its own descendant") << "templates/Letters" << "templates/Letters/Sub" << false;
}

void TCatalogCommandsTest::dropRules()
{
    QFETCH(QString, dragged);
    QFETCH(QString, drop);
    QFETCH(bool, accepted);
    // Lists the drop target before the dragged node is clicked.
    node(drop);
    TCatalogTreeItem *item = node(dragged);
    const QPoint label = FTree->visualItemRect(item).center();
    QTest::mousePress(FTree->viewport(), Qt::LeftButton, Qt::ControlModifier, label);
    QTest::mouseRelease(FTree->viewport(), Qt::LeftButton, Qt::ControlModifier, label);
    QCOMPARE(FTree->DragNode(), item);
    QCOMPARE(FTree->CanDropOn(node(drop)), accepted);
}

// Rows give the dragged entry and target, confirmation and conflict answers, typed names, the path
// expected afterwards (empty when not moved), the first question expected and whether the move
// fails on disk. Moving second/G/G onto second, which already holds the G being moved, is answered
// Yes but moves nothing.
void TCatalogCommandsTest::move_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QList<bool>>("confirms");
    QTest::addColumn<QList<TPromptAnswer>>("choices");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("movedTo");  // relative path afterwards; empty: not moved
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("failRename");

    using A = TPromptAnswer;
    // No to the conflict asks for a new name; "Letter" keeps the template's ".doc" extension.
    QTest::newRow("template, No, Letter") << "second/contract.doc" << "templates/Letters" << QList<bool>{true}
                                          << QList<A>{A::No} << QStringList{"Letter"}
                                          << "templates/Letters/Letter.doc" << "Move the template contract.doc?"
                                          << false;
    QTest::newRow("folder, No, a free name") << "second/F" << "templates" << QList<bool>{true} << QList<A>{A::No}
                                             << QStringList{"Free"} << "templates/Free"
                                             << "Move the catalog of templates F?" << false;
    QTest::newRow("folder onto a same-named one, Yes")
        << "second/F" << "templates" << QList<bool>{true} << QList<A>{A::Yes} << QStringList() << "templates/F"
        << "Move the catalog of templates F?" << false;
    QTest::newRow("folder onto its grandparent holding it, Yes")
        << "second/G/G" << "second" << QList<bool>{true} << QList<A>{A::Yes} << QStringList() << ""
        << "Move the catalog of templates G?" << false;
    QTest::newRow("cancelled") << "second/F" << "templates/Letters" << QList<bool>{false} << QList<A>()
                               << QStringList() << "" << "Move the catalog of templates F?" << false;
    QTest::newRow("failed on disk") << "second/F" << "templates/Letters" << QList<bool>{true} << QList<A>()
                                    << QStringList() << "" << "Move the catalog of templates F?" << true;
}

void TCatalogCommandsTest::move()
{
    QFETCH(QString, dragged);
    QFETCH(QString, drop);
    QFETCH(QList<bool>, confirms);
    QFETCH(QList<TPromptAnswer>, choices);
    QFETCH(QStringList, typed);
    QFETCH(QString, movedTo);
    QFETCH(QString, question);
    QFETCH(bool, failRename);
    node(drop + "/F"); // lists the drop folder
    TCatalogTreeItem *dropNode = node(drop);
    TCatalogTreeItem *item = node(dragged);
    QVERIFY(item && dropNode);
    QTreeWidgetItem *oldParent = item->parent();
    const QString oldPath = item->Data().Path;
    const QStringList before = childNames(dropNode);
    FPrompter.answers = confirms;
    FPrompter.choices = choices;
    for (const QString &text : typed)
        FPrompter.inputs << text;
    FFiles.failRenames = failRename;

    const bool moved = FCommands->MoveNode(item, dropNode);

    QCOMPARE(moved, !movedTo.isEmpty());
    QCOMPARE(FPrompter.questions.value(0), question);
    // A failed rename on disk must produce exactly one error.
    QCOMPARE(FPrompter.errors.size(), failRename ? 1 : 0);
    if (!moved) {
        QCOMPARE(item->parent(), oldParent);
        QCOMPARE(item->Data().Path, oldPath);
        QVERIFY(QFileInfo::exists(oldPath));
        QCOMPARE(childNames(dropNode), before);
        // Every row that moves nothing must leave second/G/G/x.rtf in place, including the row
        // that tries to replace its own parent.
        QVERIFY(QFileInfo::exists(path("second/G/G/x.rtf")));
        return;
    }
    QCOMPARE(item->parent(), dropNode);
    QCOMPARE(item->Data().Path, path(movedTo));
    QCOMPARE(item->text(0), movedTo.section(QLatin1Char('/'), -1));
    QVERIFY(QFileInfo::exists(path(movedTo)));
    QVERIFY(!QFileInfo::exists(oldPath));
    // The moved node appears once among the target's children, with no leftover node of the same
    // name.
    QCOMPARE(childNames(dropNode).count(item->text(0)), 1);
    if (item->Data().Name == QLatin1String("F")) {
        // Replaced wholesale: only the moved folder's content is left.
        QVERIFY(QFile::exists(path("templates/F/a.rtf")));
        QVERIFY(!QFile::exists(path("templates/F/old.rtf")));
    }
}

void TCatalogCommandsTest::moveToChosenFolder()
{
    // The list holds every catalog and folder but the template's own folder;
    // a folder the tree has not listed takes it on disk.
    FTree->setCurrentItem(node("templates/Offer.rtf"));
    QSignalSpy moved(FCommands.get(), &TCatalogCommands::EntryMoved);
    // The first list choice is empty, which cancels the move.
    FPrompter.itemChoices = {std::nullopt};
    FCommands->MoveSelectedNode();
    QCOMPARE(FPrompter.itemLists.size(), 1);
    const QStringList targets = FPrompter.itemLists.first();
    QVERIFY(!targets.contains(path("templates")));
    for (const char *folder : {"templates/Letters", "templates/Letters/Sub", "second", "second/G/G"})
        QVERIFY2(targets.contains(path(QString::fromLatin1(folder))), folder);
    QVERIFY(QFile::exists(path("templates/Offer.rtf"))); // cancelled

    FTree->setCurrentItem(node("templates/Offer.rtf"));
    // Picks second/G/G by its position in the offered list, and the queued true confirms the move.
    FPrompter.itemChoices = {int(targets.indexOf(path("second/G/G")))};
    FPrompter.answers = {true};
    FCommands->MoveSelectedNode();
    QVERIFY(QFile::exists(path("second/G/G/Offer.rtf")));
    QVERIFY(!QFile::exists(path("templates/Offer.rtf")));
    QVERIFY(!childNames(FTree->topLevelItem(0)).contains("Offer.rtf"));
    QCOMPARE(moved.size(), 1);
    // EntryMoved's second argument carries the new path.
    QCOMPARE(moved.first().value(1).toString(), path("second/G/G/Offer.rtf"));

    // A folder is never offered itself or its own sub-folders.
    FTree->setCurrentItem(node("templates/Letters"));
    // No choice is queued for this call; only the list offered is checked.
    FCommands->MoveSelectedNode();
    QVERIFY(!FPrompter.itemLists.last().contains(path("templates/Letters")));
    QVERIFY(!FPrompter.itemLists.last().contains(path("templates/Letters/Sub")));
}

QF_TEST(TCatalogCommandsTest)
#include "tcatalogcommandstest.moc"
