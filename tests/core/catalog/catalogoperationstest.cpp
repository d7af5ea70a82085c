/*
 * Checks the catalog operations that rename, move, copy and delete templates and their folders,
 * and the prompts that settle name clashes. Each operation gets a scripted prompter, fed answers,
 * choices and typed inputs in the order they are asked and recording questions, input prompts,
 * messages and errors, plus a file-operations object whose flags make chosen renames, copies,
 * removals or folder creation fail, or make a path look like another file system. init gives every
 * test a fresh temporary folder and resets both objects. Results are judged by the returned status
 * and name and by the tree left on disk.
 */
#include "qftest.h"
#include "testfiles.h"

#include "core/catalog/catalogoperations.h"
#include "failingfileoperations.h"
#include "scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

// Lets TPromptAnswer be used in QTest data columns and fetched with QFETCH.
Q_DECLARE_METATYPE(TPromptAnswer)

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    // The "<missing>" marker makes a vanished file fail its comparison with readable output
    // instead of comparing as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every entry under root, sorted, folders with a trailing "/".
QStringList tree(const QString &root)
{
    QStringList names;
    const QDir dir(root);
    // Hidden and System bring in dot files, links, dangling links and FIFOs that a default listing
    // would skip.
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                   | QDir::System, QDir::Name)) {
        // Links are listed by name only, even links to folders, so the walk never follows a link
        // out of the tree or round a loop.
        if (info.isDir() && !info.isSymLink()) {
            names << info.fileName() + QLatin1Char('/');
            for (const QString &inner : tree(info.filePath()))
                names << info.fileName() + QLatin1Char('/') + inner;
        } else {
            names << info.fileName();
        }
    }
    return names;
}

} // namespace

class CatalogOperationsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void lastPathComponent_data();
    void lastPathComponent();
    void templateConflict_data();
    void templateConflict();
    void catalogConflict_data();
    void catalogConflict();
    void deleteFolderTreeRemovesEverythingButFollowsNoLink();
    void deleteFolderTreeStopsAtAFileItCannotDelete();
    void copyTemplateFile();
    void copyOntoItsOwnSourceFails_data();
    void copyOntoItsOwnSourceFails();
    void transfer_data();
    void transfer();
    void failedRenameIsReported();
    void moveAcrossFileSystems_data();
    void moveAcrossFileSystems();
    void failedFolderReplaceKeepsBoth();

private:
    // Ends with a separator, since the operations take folder paths in that form, as in root() +
    // "cat/".
    QString root() const { return FDir->path() + QLatin1Char('/'); }

    std::unique_ptr<QTemporaryDir> FDir; // a fresh folder for every test
    TScriptedPrompter FPrompter;
    TFailingFileOperations FFiles;
};

void CatalogOperationsTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // Fresh objects clear scripted answers and failure flags left by the previous test function or
    // data row, as init runs before each of them.
    FPrompter = TScriptedPrompter();
    FFiles = TFailingFileOperations();
}

void CatalogOperationsTest::lastPathComponent_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("folder");
    // FolderPart keeps its trailing separator, and one trailing separator on the path is dropped
    // before the last component is taken.
    QTest::newRow("file") << "/a/b/Offer.rtf" << "Offer.rtf" << "/a/b/";
    QTest::newRow("folder with separator") << "/a/b/" << "b" << "/a/";
    QTest::newRow("folder without") << "/a/b" << "b" << "/a/";
    // After one "/" is dropped "/a/b/" remains, whose last component is empty and whose folder is
    // all of it.
    QTest::newRow("only one separator dropped") << "/a/b//" << "" << "/a/b/";
}

void CatalogOperationsTest::lastPathComponent()
{
    QFETCH(QString, path);
    QFETCH(QString, last);
    QFETCH(QString, folder);
    QCOMPARE(LastPathComponent(path), last);
    QCOMPARE(FolderPart(path), folder);
}

void CatalogOperationsTest::templateConflict_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QList<TPromptAnswer>>("choices");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<TPromptAnswer>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("messages");

    using A = TPromptAnswer;
    // Each case starts from "Letter" plus the extension, so taken makes that name clash.
    const QStringList taken{QStringLiteral("Letter.doc")};
    QTest::newRow("free name asks nothing") << QStringList() << ".doc" << QList<A>() << QStringList()
                                            << A::No << "Letter.doc" << 0 << 0;
    QTest::newRow("yes replaces") << taken << ".doc" << QList<A>{A::Yes} << QStringList() << A::Yes
                                  << "Letter.doc" << 1 << 0;
    QTest::newRow("cancel at the question") << taken << ".doc" << QList<A>{A::Cancel} << QStringList()
                                            << A::Cancel << "Letter.doc" << 1 << 0;
    // A typed name loses any extension it had and gets the one passed in, so "Offer.rtf" becomes
    // "Offer.doc".
    QTest::newRow("Offer.rtf typed becomes Offer.doc")
        << taken << ".doc" << QList<A>{A::No} << QStringList{"Offer.rtf"} << A::No << "Offer.doc" << 1 << 0;
    QTest::newRow("Offer typed becomes Offer.doc")
        << taken << ".doc" << QList<A>{A::No} << QStringList{"Offer"} << A::No << "Offer.doc" << 1 << 0;
    QTest::newRow("a docx keeps .docx")
        << QStringList{"Letter.docx"} << ".docx" << QList<A>{A::No} << QStringList{"Offer.rtf"} << A::No
        << "Offer.docx" << 1 << 0;
    // A typed name is checked again: "Offer.doc" clashes too, so a second question is asked, and
    // "Deal.txt" is then free as "Deal.doc".
    QTest::newRow("repeated conflict, then a free name")
        << QStringList{"Letter.doc", "Offer.doc"} << ".doc" << QList<A>{A::No, A::No}
        << QStringList{"Offer", "Deal.txt"} << A::No << "Deal.doc" << 2 << 0;
    QTest::newRow("repeated conflict answered yes replaces the second")
        << QStringList{"Letter.doc", "Offer.doc"} << ".doc" << QList<A>{A::No, A::Yes}
        << QStringList{"Offer"} << A::Yes << "Offer.doc" << 2 << 0;
    // Cancel at any question leaves result at the first name, "Letter.doc", even after "Offer" was
    // typed.
    QTest::newRow("repeated conflict cancelled")
        << QStringList{"Letter.doc", "Offer.doc"} << ".doc" << QList<A>{A::No, A::Cancel}
        << QStringList{"Offer"} << A::Cancel << "Letter.doc" << 2 << 0;
    // With no input scripted the input box is cancelled, which gives Cancel although the question
    // was answered No.
    QTest::newRow("cancel at the input box") << taken << ".doc" << QList<A>{A::No} << QStringList()
                                             << A::Cancel << "Letter.doc" << 1 << 0;
    // A refused name shows one message and ends with Cancel instead of asking again.
    QTest::newRow("typed name reaching elsewhere is refused")
        << taken << ".doc" << QList<A>{A::No} << QStringList{"../Offer"} << A::Cancel << "Letter.doc" << 1 << 1;
    QTest::newRow("empty typed name is refused")
        << taken << ".doc" << QList<A>{A::No} << QStringList{""} << A::Cancel << "Letter.doc" << 1 << 1;
    // A folder with the template's name blocks it just as a file does.
    QTest::newRow("a folder of that name is a conflict too")
        << QStringList{"Letter.doc/"} << ".doc" << QList<A>{A::No} << QStringList{"Offer"} << A::No
        << "Offer.doc" << 1 << 0;
}

void CatalogOperationsTest::templateConflict()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, extension);
    QFETCH(QList<TPromptAnswer>, choices);
    QFETCH(QStringList, typed);
    QFETCH(TPromptAnswer, answer);
    QFETCH(QString, name);
    QFETCH(int, questions);
    QFETCH(int, messages);
    QfTest::makeEntries(FDir->path(), existing);
    const QStringList before = tree(FDir->path());
    FPrompter.choices = choices;
    for (const QString &text : typed)
        FPrompter.inputs << text;

    // result carries the wanted name in and the settled name out.
    QString result = QStringLiteral("Letter") + extension;
    QCOMPARE(ResolveTemplateNameConflict(FPrompter, FFiles, root(), result, extension), answer);
    QCOMPARE(result, name);
    QCOMPARE(FPrompter.questions.size(), questions);
    for (const QString &question : FPrompter.questions)
        QCOMPARE(question, QStringLiteral("Template with such name already exists.\n\rRewrite?"));
    // The input prompt joins title, label and proposed name with "|", and the proposal is the
    // clashing name.
    if (!FPrompter.inputPrompts.isEmpty())
        QCOMPARE(FPrompter.inputPrompts.first(),
                 QStringLiteral("Name of template|Input name of template|Letter") + extension);
    QCOMPARE(FPrompter.messages.size(), messages);
    // Settling a clash only picks a name; the tree must stay as it was, so even Yes replaces
    // nothing yet.
    QCOMPARE(tree(FDir->path()), before);
}

void CatalogOperationsTest::catalogConflict_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QList<TPromptAnswer>>("choices");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<TPromptAnswer>("answer");
    QTest::addColumn<QString>("name");

    using A = TPromptAnswer;
    QTest::newRow("free") << QStringList() << QList<A>() << QStringList() << A::No << "Offers";
    // Unlike a template name, a catalog name keeps its dot, since no extension is enforced.
    QTest::newRow("a dot in a typed name is kept")
        << QStringList{"Offers/"} << QList<A>{A::No} << QStringList{"new.folder"} << A::No << "new.folder";
    QTest::newRow("repeated conflict")
        << QStringList{"Offers/", "Old/"} << QList<A>{A::No, A::No} << QStringList{"Old", "Older"} << A::No
        << "Older";
    QTest::newRow("cancel at the input box") << QStringList{"Offers/"} << QList<A>{A::No} << QStringList()
                                             << A::Cancel << "Offers";
    // ".." would leave the folder, so it is refused and the call ends with Cancel.
    QTest::newRow("dot-dot refused") << QStringList{"Offers/"} << QList<A>{A::No} << QStringList{".."}
                                     << A::Cancel << "Offers";
}

void CatalogOperationsTest::catalogConflict()
{
    QFETCH(QStringList, existing);
    QFETCH(QList<TPromptAnswer>, choices);
    QFETCH(QStringList, typed);
    QFETCH(TPromptAnswer, answer);
    QFETCH(QString, name);
    QfTest::makeEntries(FDir->path(), existing);
    FPrompter.choices = choices;
    for (const QString &text : typed)
        FPrompter.inputs << text;

    QString result = QStringLiteral("Offers");
    // No extension is passed, since folder names get none.
    QCOMPARE(ResolveCatalogNameConflict(FPrompter, FFiles, root(), result), answer);
    QCOMPARE(result, name);
    for (const QString &question : FPrompter.questions)
        QCOMPARE(question, QStringLiteral("Catalog with such name already exists.\n\rRewrite?"));
    if (!FPrompter.inputPrompts.isEmpty())
        QCOMPARE(FPrompter.inputPrompts.first(), QStringLiteral("Name of catalog|Input name of catalog|Offers"));
}

void CatalogOperationsTest::deleteFolderTreeRemovesEverythingButFollowsNoLink()
{
    // Inside the folder to delete are links to "keep" and to a missing path, and "linked" beside
    // it is a link to "keep"; "keep" must outlive both deletions.
    QfTest::makeEntries(FDir->path(), {"keep/", "keep/precious.doc", "cat/", "cat/a.rtf", "cat/.hidden", "cat/sub/",
                              "cat/sub/deeper/", "cat/sub/deeper/b.docx",
                              "cat/sub/out->" + root() + "keep", "cat/sub/dangling->" + root() + "none",
                              "linked->" + root() + "keep"});
    // Links inside the tree are removed as links, so "keep" and its file remain.
    QVERIFY(DeleteFolderTree(FPrompter, FFiles, root() + "cat/"));
    // A folder that is itself a link goes as a link.
    QVERIFY(DeleteFolderTree(FPrompter, FFiles, root() + "linked/"));
    QCOMPARE(tree(FDir->path()), QStringList({"keep/", "keep/precious.doc"}));
    // A full success reports no error through the prompter.
    QVERIFY(FPrompter.errors.isEmpty());
}

void CatalogOperationsTest::deleteFolderTreeStopsAtAFileItCannotDelete()
{
    QfTest::makeEntries(FDir->path(), {"cat/", "cat/sub/", "cat/sub/stuck.rtf"});
    // The failure is given by bare file name, while the file sits two folders down.
    FFiles.failRemovalOf = QStringList{"stuck.rtf"};
    QVERIFY(!DeleteFolderTree(FPrompter, FFiles, root() + "cat/"));
    // A failed removal makes the call return false and report the file by name, not by path, and
    // the file stays.
    QCOMPARE(FPrompter.errors, QStringList{"Failed delete file stuck.rtf!"});
    QVERIFY(QFile::exists(root() + "cat/sub/stuck.rtf"));
}

void CatalogOperationsTest::copyTemplateFile()
{
    // Each plain file from makeEntries holds its own relative path, so copied contents show where
    // they came from.
    QfTest::makeEntries(FDir->path(), {"in/", "in/a.rtf", "out/", "out/a.rtf"});
    // Emptying the target shows that the copy overwrote it.
    QFile::resize(root() + "out/a.rtf", 0);
    QVERIFY(CopyTemplateFile(FFiles, root() + "in/a.rtf", root() + "out/a.rtf"));
    QCOMPARE(contents(root() + "out/a.rtf"), QByteArray("in/a.rtf"));
    QVERIFY(CopyTemplateFile(FFiles, root() + "in/a.rtf", root() + "out/b.rtf"));
    // No temporary file is left beside the copies.
    QCOMPARE(tree(root() + "out"), QStringList({"a.rtf", "b.rtf"}));
    // A missing source gives false and must leave no target behind.
    QVERIFY(!CopyTemplateFile(FFiles, root() + "in/missing.rtf", root() + "out/c.rtf"));
    QVERIFY(!QFile::exists(root() + "out/c.rtf"));
}

void CatalogOperationsTest::copyOntoItsOwnSourceFails_data()
{
    QTest::addColumn<QString>("dest");
    // Each destination leads to the same file as the source, through another spelling, a symbolic
    // link or a hard link.
    QTest::newRow("same path") << "in/a.rtf";
    QTest::newRow("other spelling") << "in/./a.rtf";
    QTest::newRow("link to the source") << "alias.rtf";
    QTest::newRow("hard link") << "hard.rtf";
}

void CatalogOperationsTest::copyOntoItsOwnSourceFails()
{
    QFETCH(QString, dest);
    QfTest::makeEntries(FDir->path(), {"in/", "in/a.rtf", "alias.rtf->" + root() + "in/a.rtf"});
    // The hard link is made with POSIX link, which returns 0 on success.
    QCOMPARE(::link(QFile::encodeName(root() + "in/a.rtf").constData(),
                    QFile::encodeName(root() + "hard.rtf").constData()), 0);
    QVERIFY(!CopyTemplateFile(FFiles, root() + "in/a.rtf", root() + dest));
    // Copying onto itself must fail before anything truncates the file, so the source keeps its
    // contents.
    QCOMPARE(contents(root() + "in/a.rtf"), QByteArray("in/a.rtf"));
}

void CatalogOperationsTest::transfer_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destFolder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<bool>>("confirms");
    QTest::addColumn<QList<TPromptAnswer>>("choices");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("after");

    using A = TPromptAnswer;
    // Statuses travel through the data as int and are compared as int in transfer.
    const int unchanged = int(TTransferStatus::Unchanged);
    const int done = int(TTransferStatus::Done);
    // A change of letter case only is no clash: one confirmation, no choice, and the file ends
    // with the new spelling.
    QTest::newRow("rename changing only letter case")
        << QStringList{"Offer.rtf"} << false << "Offer.rtf" << "" << "offer.rtf" << QList<bool>{true}
        << QList<A>() << QStringList() << "Rename the template Offer.rtf to offer.rtf?" << done << QStringList{"offer.rtf"};
    // "=>" gives the file a second name, so Alias.rtf and Offer.rtf are one file; renaming onto it
    // changes nothing even after Yes.
    QTest::newRow("rename onto another name of the same file")
        << QStringList{"Offer.rtf", "Alias.rtf=>Offer.rtf"} << false << "Offer.rtf" << "" << "Alias.rtf"
        << QList<bool>{true} << QList<A>{A::Yes} << QStringList() << "Rename the template Offer.rtf to Alias.rtf?" << unchanged
        << QStringList{"Alias.rtf", "Offer.rtf"};
    // A rename may drop the extension; none is forced here, unlike in the clash prompt.
    QTest::newRow("rename to a name without extension")
        << QStringList{"Offer.rtf"} << false << "Offer.rtf" << "" << "Offer" << QList<bool>{true}
        << QList<A>() << QStringList() << "Rename the template Offer.rtf to Offer?" << done << QStringList{"Offer"};
    QTest::newRow("rename cancelled")
        << QStringList{"Offer.rtf"} << false << "Offer.rtf" << "" << "X.rtf" << QList<bool>{false}
        << QList<A>() << QStringList() << "Rename the template Offer.rtf to X.rtf?" << unchanged
        << QStringList{"Offer.rtf"};
    QTest::newRow("rename onto another file, yes")
        << QStringList{"a.rtf", "b.rtf"} << false << "a.rtf" << "" << "b.rtf" << QList<bool>{true}
        << QList<A>{A::Yes} << QStringList() << "Rename the template a.rtf to b.rtf?" << done << QStringList{"b.rtf"};
    // A name holding a separator is refused before any question and without an error.
    QTest::newRow("rename with a separator is refused")
        << QStringList{"a.rtf", "sub/"} << false << "a.rtf" << "" << "sub/a.rtf" << QList<bool>()
        << QList<A>() << QStringList() << "" << unchanged << QStringList{"a.rtf", "sub/"};
    // Yes replaces the whole folder B, so y.doc goes with it.
    QTest::newRow("rename folder onto another, yes")
        << QStringList{"A/", "A/x.doc", "B/", "B/y.doc"} << false << "A" << "" << "B" << QList<bool>{true}
        << QList<A>{A::Yes} << QStringList() << "Rename the catalog of templates A to B?" << done
        << QStringList{"B/", "B/x.doc"};
    // No at the clash asks for a name; "Letter" gets the source's .doc, and the old to/Offer.doc
    // stays.
    QTest::newRow("move template, No, Letter")
        << QStringList{"Offer.doc", "to/", "to/Offer.doc"} << true << "Offer.doc" << "to/" << "Offer.doc"
        << QList<bool>{true} << QList<A>{A::No} << QStringList{"Letter"} << "Move the template Offer.doc?"
        << done << QStringList{"to/", "to/Letter.doc", "to/Offer.doc"};
    QTest::newRow("move folder, No, free name")
        << QStringList{"F/", "F/a.rtf", "to/", "to/F/"} << true << "F" << "to/" << "F" << QList<bool>{true}
        << QList<A>{A::No} << QStringList{"G"} << "Move the catalog of templates F?" << done
        << QStringList{"to/", "to/F/", "to/G/", "to/G/a.rtf"};
    // Replacing a folder removes its old contents instead of merging them, so old.rtf is gone.
    QTest::newRow("move folder onto a same-named one, yes")
        << QStringList{"F/", "F/new.rtf", "to/", "to/F/", "to/F/old.rtf"} << true << "F" << "to/" << "F"
        << QList<bool>{true} << QList<A>{A::Yes} << QStringList() << "Move the catalog of templates F?"
        << done << QStringList{"to/", "to/F/", "to/F/new.rtf"};
    // Replacing F would delete F/F, the very folder being moved, so nothing is done and the tree
    // stays.
    QTest::newRow("folder onto its grandparent, whose same-named child holds it")
        << QStringList{"F/", "F/F/", "F/F/x.rtf"} << true << "F/F" << "./" << "F" << QList<bool>{true}
        << QList<A>{A::Yes} << QStringList() << "Move the catalog of templates F?" << unchanged
        << QStringList{"F/", "F/F/", "F/F/x.rtf"};
    // A folder cannot move into its own descendant, and this ends before any question.
    QTest::newRow("folder into its own descendant")
        << QStringList{"F/", "F/sub/"} << true << "F" << "F/sub/" << "F" << QList<bool>() << QList<A>()
        << QStringList() << "" << unchanged << QStringList{"F/", "F/sub/"};
    // "here" links to the root itself, so the destination is the source's own place and nothing
    // changes.
    QTest::newRow("move onto a link to its own folder")
        << QStringList{"a.rtf", "here->."} << true << "a.rtf" << "here/" << "a.rtf" << QList<bool>{true}
        << QList<A>{A::Yes} << QStringList() << "Move the template a.rtf?" << unchanged
        << QStringList{"a.rtf", "here"};
}

void CatalogOperationsTest::transfer()
{
    QFETCH(QStringList, existing);
    QFETCH(bool, move);
    QFETCH(QString, source);
    QFETCH(QString, destFolder);
    QFETCH(QString, name);
    QFETCH(QList<bool>, confirms);
    QFETCH(QList<TPromptAnswer>, choices);
    QFETCH(QStringList, typed);
    QFETCH(QString, question);
    QFETCH(int, status);
    QFETCH(QStringList, after);
    QfTest::makeEntries(FDir->path(), existing);
    // answers feed yes/no confirmations, choices the Yes/No/Cancel clash questions and inputs the
    // typed names.
    FPrompter.answers = confirms;
    FPrompter.choices = choices;
    for (const QString &text : typed)
        FPrompter.inputs << text;

    const QString sourcePath = root() + source;
    // An empty destFolder means the source's own folder, as a rename needs.
    const QString destination = destFolder.isEmpty() ? FolderPart(sourcePath) : root() + destFolder;
    const TTransferResult result = TransferCatalogEntry(
        FPrompter, FFiles, move ? TTransferKind::Move : TTransferKind::Rename, sourcePath, destination, name);
    QCOMPARE(int(result.Status), status);
    if (question.isEmpty())
        QVERIFY(FPrompter.questions.isEmpty());
    else
        QCOMPARE(FPrompter.questions.value(0), question);
    QCOMPARE(tree(FDir->path()), after);
    if (result.Status == TTransferStatus::Done) {
        // On success Path is the destination folder joined with the final Name, which after a
        // clash can differ from the requested name.
        QCOMPARE(result.Path, destination + result.Name);
        QVERIFY(QFileInfo::exists(result.Path));
    }
    // None of these cases may report an error, the refused ones included.
    QVERIFY(FPrompter.errors.isEmpty());
}

void CatalogOperationsTest::failedRenameIsReported()
{
    QfTest::makeEntries(FDir->path(), {"a.rtf"});
    // Every rename fails, so the confirmed rename must report the full source path and leave a.rtf
    // where it was.
    FFiles.failRenames = true;
    FPrompter.answers = {true};
    const TTransferResult result =
        TransferCatalogEntry(FPrompter, FFiles, TTransferKind::Rename, root() + "a.rtf", root(), "b.rtf");
    QCOMPARE(result.Status, TTransferStatus::Failed);
    QCOMPARE(FPrompter.errors, QStringList{"Failed rename " + root() + "a.rtf!"});
    QCOMPARE(tree(FDir->path()), QStringList{"a.rtf"});
}

// "other/" is another file system: a move there is a copy, checked, then the
// source removed; a replaced entry is kept aside until the move succeeded.
void CatalogOperationsTest::moveAcrossFileSystems_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QString>("checked"); // a file of after and what it holds: "path=contents"

    const int done = int(TTransferStatus::Done);
    const int failedStatus = int(TTransferStatus::Failed);
    // This local list hides the tree() helper inside this function.
    const QStringList tree{"F/", "F/a.rtf", "F/sub/", "F/sub/b.rtf", "other/"};
    QTest::newRow("folder to a free name")
        << tree << "F/" << "" << done
        << QStringList{"other/", "other/F/", "other/F/a.rtf", "other/F/sub/", "other/F/sub/b.rtf"} << QStringList()
        << "other/F/sub/b.rtf=F/sub/b.rtf";
    const QStringList conflict = tree + QStringList{"other/F/", "other/F/old.rtf"};
    QTest::newRow("folder replacing one")
        << conflict << "F/" << "" << done
        << QStringList{"other/", "other/F/", "other/F/a.rtf", "other/F/sub/", "other/F/sub/b.rtf"} << QStringList()
        << "other/F/a.rtf=F/a.rtf";
    // Any failure must restore the starting tree exactly, the replaced other/F coming back with
    // old.rtf and its contents.
    QTest::newRow("folder replacing one, a copy fails")
        << conflict << "F/" << "copy b.rtf" << failedStatus << conflict << QStringList{"Failed move ROOTF/!"}
        << "other/F/old.rtf=other/F/old.rtf";
    // A copy that differs from its source is caught, and F/a.rtf keeps its own contents.
    QTest::newRow("folder replacing one, the copy differs")
        << conflict << "F/" << "corrupt" << failedStatus << conflict << QStringList{"Failed move ROOTF/!"}
        << "F/a.rtf=F/a.rtf";
    QTest::newRow("folder replacing one, no folder can be made")
        << conflict << "F/" << "make folder" << failedStatus << conflict << QStringList{"Failed move ROOTF/!"}
        << "other/F/old.rtf=other/F/old.rtf";
    // Once the copy is in place, a source that cannot be removed still gives Done; the leftover
    // file is reported by name.
    QTest::newRow("folder whose source cannot be removed entirely")
        << QStringList{"F/", "F/a.rtf", "other/"} << "F/" << "remove a.rtf" << done
        << QStringList{"F/", "F/a.rtf", "other/", "other/F/", "other/F/a.rtf"}
        << QStringList{"Failed delete file a.rtf!"} << "other/F/a.rtf=F/a.rtf";
    const QStringList files{"a.rtf", "other/", "other/a.rtf"};
    QTest::newRow("template replacing one")
        << files << "a.rtf" << "" << done << QStringList{"other/", "other/a.rtf"} << QStringList()
        << "other/a.rtf=a.rtf";
    // After the failed copy the replaced template is back with its own contents.
    QTest::newRow("template replacing one, the copy fails")
        << files << "a.rtf" << "copy a.rtf" << failedStatus << files << QStringList{"Failed move ROOTa.rtf!"}
        << "other/a.rtf=other/a.rtf";
}

void CatalogOperationsTest::moveAcrossFileSystems()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, source);
    QFETCH(QString, failure);
    QFETCH(int, status);
    QFETCH(QStringList, after);
    QFETCH(QStringList, errors);
    QFETCH(QString, checked);
    QfTest::makeEntries(FDir->path(), existing);
    // Paths under "other" are on another file system, so the move has to copy instead of renaming.
    FFiles.otherFileSystem = root() + "other";
    // The failure text picks one flag: "copy X" and "remove X" name a file, while "corrupt" and
    // "make folder" act on every copy or new folder.
    if (failure.startsWith(QLatin1String("copy ")))
        FFiles.failCopyOf << failure.mid(5);
    if (failure.startsWith(QLatin1String("remove ")))
        FFiles.failRemovalOf << failure.mid(7);
    FFiles.corruptCopies = failure == QLatin1String("corrupt");
    FFiles.failMakeFolder = failure == QLatin1String("make folder");
    // Confirms the move and answers Yes to the clash that the conflict rows raise.
    FPrompter.answers = {true};
    FPrompter.choices = {TPromptAnswer::Yes};

    const QString name = LastPathComponent(source);
    const TTransferResult result =
        TransferCatalogEntry(FPrompter, FFiles, TTransferKind::Move, root() + source, root() + "other/", name);
    QCOMPARE(int(result.Status), status);
    QCOMPARE(tree(FDir->path()), after);
    QCOMPARE(FPrompter.errors, errors.replaceInStrings(QStringLiteral("ROOT"), root()));
    // checked is split at its first "=" into a path under the root and the contents that file must
    // hold.
    const qsizetype eq = checked.indexOf(QLatin1Char('='));
    QCOMPARE(contents(root() + checked.left(eq)), checked.mid(eq + 1).toUtf8());
}

// On one file system a folder replacing another used to delete it first; a
// rename that then failed lost both. The replaced one is kept aside now.
void CatalogOperationsTest::failedFolderReplaceKeepsBoth()
{
    QfTest::makeEntries(FDir->path(), {"F/", "F/new.rtf", "to/", "to/F/", "to/F/old.rtf"});
    // Only the rename of F/ fails, on a single file system, with to/F about to be replaced.
    FFiles.failRenameFrom = root() + "F/";
    FPrompter.answers = {true};
    FPrompter.choices = {TPromptAnswer::Yes};
    const TTransferResult result =
        TransferCatalogEntry(FPrompter, FFiles, TTransferKind::Move, root() + "F/", root() + "to/", "F");
    QCOMPARE(result.Status, TTransferStatus::Failed);
    // Both folders must be exactly as before, old.rtf still under to/F.
    QCOMPARE(tree(FDir->path()), (QStringList{"F/", "F/new.rtf", "to/", "to/F/", "to/F/old.rtf"}));
}

QF_TEST(CatalogOperationsTest)
#include "catalogoperationstest.moc"
