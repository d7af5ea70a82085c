/*
 * Tests the options dialog against a TQFOptions built on an in-memory settings file and a scripted
 * prompter, so that saving and prompting can be checked without a registry or real message boxes.
 * init gives every test fresh state: a temporary folder holding templates/ and other/, options
 * with both catalogs stored, and a form built over them. Tests replace the catalog edit dialog
 * through RunCatalogEdit lambdas that record captions, fill fields and accept or cancel. They then
 * read the prompter's recorded messages, warnings and folder starts. The rows and stored helpers
 * flatten the tree and the store into "name=path" strings so the two can be compared directly.
 */
#include "qftest.h"

#include "memorysettingsfile.h"
#include "core/platform/tregistry.h"
#include "scriptedprompter.h"
#include "ui/settings/tfrmcatalogedit.h"
#include "ui/settings/tfrmoptions.h"
#include "core/settings/tqfoptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// Joins columns 0 and 1 of each top-level row as "name=path", in display order.
QStringList rows(const QTreeWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        result << list->topLevelItem(i)->text(0) + QLatin1Char('=') + list->topLevelItem(i)->text(1);
    return result;
}

// Uses the same "name=path" format as rows, so rows(list) == stored(options) checks that the view
// matches the store row for row.
QStringList stored(TQFOptions &options)
{
    QStringList result;
    for (const TTemplateCatalog &catalog : options.GetCatalogs())
        result << catalog.Name + QLatin1Char('=') + catalog.Path;
    return result;
}

} // namespace

// The program lives in FDir with its default catalog templates/; other/
// is a folder that may be registered.
class TfrmOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsTheStoredSettings();
    void editAndDeleteSpareTheDefaultCatalog_data();
    void editAndDeleteSpareTheDefaultCatalog();
    void addEditDelete();
    void addRefusedByTheStore();
    void mergeDefaultIsStoredAtOnce();
    void bracketsAndOutputFolderAtOk_data();
    void bracketsAndOutputFolderAtOk();
    void executeReportsOkAndCatalogChanges();
    void fillAllStoriesAtOk();
    void askEmptyTagsAtOk();

private:
    // Absolute path inside the temporary folder, so FDir must already be set by init.
    QString path(const QString &relative) const { return FDir->filePath(relative); }
    void select(const QString &name);

    // Each fixture is rebuilt in init; FSettings stays shared so tests can read its write counter
    // after the options have used it.
    std::unique_ptr<QTemporaryDir> FDir;
    TScriptedPrompter FPrompter;
    std::shared_ptr<TMemorySettingsFile> FSettings;
    std::unique_ptr<TQFOptions> FOptions;
    std::unique_ptr<TfrmOptions> FForm;
    // Window titles of every catalog edit dialog the form opened, in order; cleared in init.
    QStringList FEditCaptions;
};

void TfrmOptionsTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(path("templates")));
    QVERIFY(QDir().mkpath(path("other")));
    FPrompter = TScriptedPrompter();
    FSettings = std::make_shared<TMemorySettingsFile>();
    FOptions = std::make_unique<TQFOptions>(
        std::make_unique<TRegistry>(QStringLiteral("/mem/settings.json"), FSettings), FPrompter, FDir->path());
    // The catalogs are read before Other is added, and tests expect the default templates catalog
    // first and Other second.
    FOptions->GetCatalogs();
    FOptions->AddCatalog(QStringLiteral("Other"), path("other"));
    // The form holds references to FPrompter and *FOptions, so it is built last and must be
    // destroyed first.
    FForm = std::make_unique<TfrmOptions>(nullptr, FPrompter, *FOptions);
    FEditCaptions.clear();
}

void TfrmOptionsTest::cleanup()
{
    // Destroys objects in reverse dependency order: the form before the options it refers to, and
    // the options before their folder.
    FForm.reset();
    FOptions.reset();
    FDir.reset();
}

void TfrmOptionsTest::select(const QString &name)
{
    // Matches the name exactly in column 0 only; the QVERIFY fails the test when no row carries
    // that name.
    const QList<QTreeWidgetItem *> found = FForm->lvCatalogs->findItems(name, Qt::MatchExactly, 0);
    QVERIFY(!found.isEmpty());
    FForm->lvCatalogs->setCurrentItem(found.first());
}

void TfrmOptionsTest::showsTheStoredSettings()
{
    FOptions->SetMergeTags(true);
    FOptions->SetLeftBracket(QStringLiteral("<<"));
    FOptions->SetRightBracket(QStringLiteral(">>"));
    FOptions->SetOutputFolder(path("out"));
    // A new form is needed because FForm was built in init, before these values were set.
    TfrmOptions form(nullptr, FPrompter, *FOptions);
    QCOMPARE(form.windowTitle(), QStringLiteral("Options"));
    QCOMPARE(rows(form.lvCatalogs), QStringList({"templates=" + path("templates"), "Other=" + path("other")}));
    QVERIFY(form.chMergeTags->isChecked());
    QCOMPARE(form.eLeftBracket->text(), QStringLiteral("<<"));
    QCOMPARE(form.eRightBracket->text(), QStringLiteral(">>"));
    QCOMPARE(form.eOutputFolder->text(), path("out"));
    // A freshly opened form reports no catalog changes.
    QVERIFY(!form.CatalogsChanged);
}

void TfrmOptionsTest::editAndDeleteSpareTheDefaultCatalog_data()
{
    QTest::addColumn<QString>("templatesPath");
    QTest::addColumn<bool>("isDefault");
    QTest::newRow("the default catalog") << "templates" << true;
    // A trailing separator must still be recognised as the default folder.
    QTest::newRow("the default, with a trailing separator") << "templates/" << true;
    // A catalog named templates that points somewhere else is an ordinary catalog, so it can be
    // edited and deleted.
    QTest::newRow("a templates catalog elsewhere") << "other" << false;
}

void TfrmOptionsTest::editAndDeleteSpareTheDefaultCatalog()
{
    QFETCH(QString, templatesPath);
    QFETCH(bool, isDefault);
    // Repoints the templates catalog, then refreshes the list, because FForm was filled in init
    // from the old path.
    FOptions->EditCatalog(QStringLiteral("templates"), QStringLiteral("templates"), path(templatesPath));
    FForm->FillCatalogList();
    // Returning false acts like Cancel, so edits change nothing and only the caption is recorded.
    FForm->RunCatalogEdit = [this](TfrmCatalogEdit &edit) {
        FEditCaptions << edit.windowTitle();
        return false;
    };

    // Nothing selected: nothing happens.
    FForm->lvCatalogs->setCurrentItem(nullptr);
    FForm->btnEdit->click();
    FForm->btnDelete->click();
    QVERIFY(FEditCaptions.isEmpty());
    QVERIFY(FPrompter.messages.isEmpty());

    select(QStringLiteral("templates"));
    FForm->btnEdit->click();
    FForm->btnDelete->click();
    if (isDefault) {
        QCOMPARE(FPrompter.messages,
                 QStringList({"Can not edit default catalog.", "Can not delete default catalog."}));
        QVERIFY(FEditCaptions.isEmpty());
        QCOMPARE(FOptions->GetCatalogs().size(), 2);
        QVERIFY(!FForm->CatalogsChanged);
    } else {
        QVERIFY(FPrompter.messages.isEmpty());
        // The edit dialog opens with the row's name in its title, is cancelled, and then Delete
        // removes the row.
        QCOMPARE(FEditCaptions, QStringList{"Edit - templates"});
        QCOMPARE(rows(FForm->lvCatalogs), QStringList{"Other=" + path("other")});
        QVERIFY(FForm->CatalogsChanged);
    }
}

void TfrmOptionsTest::addEditDelete()
{
    QVERIFY(QDir().mkpath(path("third")));
    // Simulates a user who fills in both fields and presses OK.
    FForm->RunCatalogEdit = [this](TfrmCatalogEdit &edit) {
        FEditCaptions << edit.windowTitle();
        edit.edtCatalogName->setText(QStringLiteral("Third"));
        edit.sDirectoryEdit1->setText(path("third"));
        return true;
    };
    FForm->btnAdd->click();
    // Adding opens the dialog with the plain "Edit" caption, without a catalog name.
    QCOMPARE(FEditCaptions, QStringList{"Edit"});
    QVERIFY(FForm->CatalogsChanged);
    QCOMPARE(rows(FForm->lvCatalogs).last(), "Third=" + path("third"));

    // Edit shows the row and stores what the dialog returns; the folder
    // comes from the folder chooser.
    FPrompter.folders << path("other");
    FForm->RunCatalogEdit = [this](TfrmCatalogEdit &edit) {
        FEditCaptions << edit.windowTitle();
        if (edit.CatalogName() != QLatin1String("Third") || edit.CatalogPath() != path("third"))
            return false;
        edit.edtCatalogName->setText(QStringLiteral("Renamed"));
        edit.btnBrowse->click();
        return true;
    };
    select(QStringLiteral("Third"));
    FForm->btnEdit->click();
    QCOMPARE(FEditCaptions.last(), QStringLiteral("Edit - Third"));
    // The folder chooser starts at the catalog's current path.
    QCOMPARE(FPrompter.folderStarts, QStringList{path("third")});
    QVERIFY(stored(*FOptions).contains("Renamed=" + path("other")));

    // Delete removes the row at once, asks nothing, and leaves the folder.
    select(QStringLiteral("Other"));
    FForm->btnDelete->click();
    QCOMPARE(stored(*FOptions), QStringList({"templates=" + path("templates"), "Renamed=" + path("other")}));
    QCOMPARE(rows(FForm->lvCatalogs), stored(*FOptions));
    QVERIFY(QFileInfo(path("other")).isDir());
    QVERIFY(FPrompter.questions.isEmpty());
}

void TfrmOptionsTest::addRefusedByTheStore()
{
    // The folder "missing" is never created, so the store refuses the new catalog.
    FForm->RunCatalogEdit = [this](TfrmCatalogEdit &edit) {
        edit.SetCatalogName(QStringLiteral("Missing"));
        edit.SetCatalogPath(path("missing"));
        return true;
    };
    const QStringList before = rows(FForm->lvCatalogs);
    FForm->btnAdd->click();
    // The refusal may arrive as a message or as an error, so only the total is checked.
    QCOMPARE(FPrompter.messages.size() + FPrompter.errors.size(), 1); // the store's refusal
    QCOMPARE(rows(FForm->lvCatalogs), before);
    // CatalogsChanged is set once the dialog is accepted, even when the store then refuses.
    QVERIFY(FForm->CatalogsChanged);

    // Cancelled at the catalog dialog: nothing reaches the store.
    TfrmOptions form(nullptr, FPrompter, *FOptions);
    // Cancelling at the catalog dialog leaves CatalogsChanged false.
    form.RunCatalogEdit = [](TfrmCatalogEdit &) { return false; };
    form.btnAdd->click();
    QVERIFY(!form.CatalogsChanged);
}

void TfrmOptionsTest::mergeDefaultIsStoredAtOnce()
{
    FOptions->SetMergeTags(false);
    TfrmOptions form(nullptr, FPrompter, *FOptions);
    form.show();
    // Clicks at x = 5 so the click lands on the check indicator and toggles the box through real
    // input.
    QTest::mouseClick(form.chMergeTags, Qt::LeftButton, {}, QPoint(5, form.chMergeTags->height() / 2));
    QVERIFY(form.chMergeTags->isChecked());
    QVERIFY(FOptions->GetMergeTags());
    // Closing without OK does not undo the change, because the merge flag was stored when it was
    // clicked.
    form.reject(); // the close box
    QVERIFY(FOptions->GetMergeTags());
}

void TfrmOptionsTest::bracketsAndOutputFolderAtOk_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("unchanged pair is written all the same") << "{{" << "}}" << true;
    QTest::newRow("new pair") << "[" << "]" << true;
    // Brackets made only of spaces count as text, not as blanks.
    QTest::newRow("blanks are text") << " " << " " << true;
    QTest::newRow("left empty") << "" << "]" << false;
    QTest::newRow("right empty") << "[" << "" << false;
}

void TfrmOptionsTest::bracketsAndOutputFolderAtOk()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, accepted);
    FPrompter.folders << path("out");
    // Fills eOutputFolder from the scripted chooser; nothing is stored until OK.
    FForm->btnOutputFolder->click();
    QCOMPARE(FForm->eOutputFolder->text(), path("out"));
    FForm->eLeftBracket->setText(left);
    FForm->eRightBracket->setText(right);
    const int writesBefore = FSettings->writes;

    FForm->btnOK->click();

    QCOMPARE(FForm->result() == QDialog::Accepted, accepted);
    if (accepted) {
        QVERIFY(FPrompter.warnings.isEmpty());
        // Both brackets and the output folder, each stored on its own.
        QCOMPARE(FSettings->writes - writesBefore, 3);
        QCOMPARE(FOptions->ReadLeftBracket(), left);
        QCOMPARE(FOptions->ReadRightBracket(), right);
        QCOMPARE(FOptions->GetOutputFolder(), path("out"));
    } else {
        QCOMPARE(FPrompter.warnings, QStringList{"Brackets can not be blank."});
        // A blank bracket blocks every write at OK, including the output folder chosen earlier.
        QCOMPARE(FSettings->writes, writesBefore);
        // "{{" is the left bracket the options hold when none has been stored.
        QCOMPARE(FOptions->LeftBracket(), QStringLiteral("{{"));
        QVERIFY(FOptions->GetOutputFolder() != path("out"));
    }
}

// Off by default; the box is stored at "Ok" only and shown again.
void TfrmOptionsTest::fillAllStoriesAtOk()
{
    QCOMPARE(FForm->chFillAllStories->text(), QStringLiteral("Fill tags in headers and footers"));
    QVERIFY(!FForm->chFillAllStories->isChecked());
    FForm->show();
    FForm->chFillAllStories->setFocus();
    // Toggles the box from the keyboard, as a user would.
    QTest::keyClick(FForm->chFillAllStories, Qt::Key_Space);
    QVERIFY(FForm->chFillAllStories->isChecked());
    // Closing without OK discards the tick, and the stored value stays off.
    FForm->reject();
    QVERIFY(!FOptions->GetFillAllStories());

    TfrmOptions form(nullptr, FPrompter, *FOptions);
    form.chFillAllStories->setChecked(true);
    form.btnOK->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(FOptions->GetFillAllStories());
    // A new form shows the stored value again.
    TfrmOptions again(nullptr, FPrompter, *FOptions);
    QVERIFY(again.chFillAllStories->isChecked());
}

// On by default (a build asks before removing empty tags); off is stored at "Ok".
void TfrmOptionsTest::askEmptyTagsAtOk()
{
    QVERIFY(FForm->chAskEmptyTags->isChecked());
    FForm->chAskEmptyTags->setChecked(false);
    // Closing without OK discards the change, so the stored value stays on.
    FForm->reject();
    QVERIFY(FOptions->GetAskEmptyTags());
    TfrmOptions form(nullptr, FPrompter, *FOptions);
    form.chAskEmptyTags->setChecked(false);
    form.btnOK->click();
    QVERIFY(!FOptions->GetAskEmptyTags());
    TfrmOptions again(nullptr, FPrompter, *FOptions);
    QVERIFY(!again.chAskEmptyTags->isChecked());
}

void TfrmOptionsTest::executeReportsOkAndCatalogChanges()
{
    // Removes the fixture form, so the active modal widget can only be the dialog opened by
    // ExecuteOptionsDialog.
    FForm.reset();
    // Deletes "Other", then OK.
    QTimer::singleShot(0, this, [] {
        auto *form = qobject_cast<TfrmOptions *>(QApplication::activeModalWidget());
        QVERIFY(form);
        // Row 1 is Other, because row 0 is the default templates catalog, which cannot be deleted.
        form->lvCatalogs->setCurrentItem(form->lvCatalogs->topLevelItem(1));
        form->btnDelete->click();
        form->btnOK->click();
    });
    bool changed = false;
    QVERIFY(ExecuteOptionsDialog(nullptr, FPrompter, *FOptions, &changed));
    QVERIFY(changed);

    // Closing the window without OK makes ExecuteOptionsDialog return false and resets changed to
    // false.
    QTimer::singleShot(0, this, [] {
        if (QWidget *form = QApplication::activeModalWidget())
            form->close();
    });
    QVERIFY(!ExecuteOptionsDialog(nullptr, FPrompter, *FOptions, &changed));
    QVERIFY(!changed);
}

QF_TEST(TfrmOptionsTest)
#include "tfrmoptionstest.moc"
