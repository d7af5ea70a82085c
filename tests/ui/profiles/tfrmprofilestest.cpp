/*
 * Exercises the TfrmProfiles editor and its two small dialogs against a copy of the shipped SQLite
 * database, reading results back through the profile, autofill and custom-field managers. Dialogs
 * are not run modally: open() installs a dialog runner that records each title and plays the next
 * queued TDialogAction, rejecting when the queue is empty. TScriptedPrompter collects messages,
 * errors and questions and gives scripted answers. cleanup() fails a test that leaves queued
 * actions unused. The tests cover the four pages reached by tabs and toolbar actions, when page
 * data is stored or discarded, code page checks on entered text, and database failures, including
 * a lock held by a second connection.
 */
#include "qftest.h"

#include "dbtestfiles.h"
#include "core/db/tautofillmanager.h"
#include "core/db/tcustomfieldsmanager.h"
#include "core/db/tprofilesmanager.h"
#include "core/db/tsqlitedb.h"
#include "ui/profiles/tfrmcustomfieldedit.h"
#include "ui/profiles/tfrmprofileedit.h"
#include "ui/profiles/tfrmprofiles.h"
#include "ui/profiles/tprofilegrid.h"
#include "scriptedprompter.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>

namespace {

// The message that each action needing a chosen profile shows when there is none.
const QString ChooseProfile = QStringLiteral("You must choose the profile.");

// What the user does in one of the small dialogs before it closes.
using TDialogAction = std::function<void(QDialog &)>;

// Clears the name edit and types the name key by key, as a user would, sets the description
// directly and presses Save; the reference cast throws std::bad_cast if another kind of dialog
// comes up.
TDialogAction fillProfile(const QString &name, const QString &description)
{
    return [=](QDialog &dialog) {
        auto &edit = dynamic_cast<TfrmProfileEdit &>(dialog);
        edit.edtProfileName->clear();
        QTest::keyClicks(edit.edtProfileName, name);
        edit.SetProfileDescr(description);
        edit.btnSave->click();
    };
}

// Sets the tag name and value directly and presses Save in a custom field dialog.
TDialogAction fillField(const QString &name, const QString &value)
{
    return [=](QDialog &dialog) {
        auto &edit = dynamic_cast<TfrmCustomFieldEdit &>(dialog);
        edit.SetTagName(name);
        edit.SetTagValue(value);
        edit.btnSave->click();
    };
}

// Presses Cancel in either kind of dialog; the pointer cast tests for the profile dialog, and
// anything else is taken to be the custom field dialog.
TDialogAction cancelDialog()
{
    return [](QDialog &dialog) {
        if (auto *edit = dynamic_cast<TfrmProfileEdit *>(&dialog))
            edit->btnCancel->click();
        else
            dynamic_cast<TfrmCustomFieldEdit &>(dialog).btnCancel->click();
    };
}

// Finds a page-1 editor by object name anywhere under TabAFInfo; returns null if there is none.
QLineEdit *lineEdit(TfrmProfiles &form, const char *name)
{
    return form.TabAFInfo->findChild<QLineEdit *>(QLatin1String(name));
}

// A real click on the tab's centre, so the page-change handling runs as it does for a user.
void clickTab(TfrmProfiles &form, int index)
{
    QTabBar *bar = form.pcWorkPages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Types text into a cell of the grid the way a user does: the cell's editor
// opens and is left open.
void typeIntoCell(TProfileGrid *grid, int column, int row, const QString &text)
{
    // Cell, SetCurrentCell and Col count the header as row 0 and take the column first, while
    // item() takes a table row without the header and then a column, hence row - 1.
    grid->SetCurrentCell(column, row);
    grid->editItem(grid->item(row - 1, column));
    // The open cell editor is taken to be the only QLineEdit under the viewport; it is left open,
    // so saving must commit it.
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
}

// Scans the profile's autofill rows for the control name; "<no row>" tells a missing row apart
// from a stored empty value.
QString storedValue(TSQLiteDB &db, int profileId, const QString &controlName)
{
    TAutoFillManager manager(db, profileId);
    for (int i = 0; i < manager.Count(); ++i) {
        TAutoFillData field;
        manager.GetField(i, field);
        if (field.ControlName == controlName)
            return field.TagValue;
    }
    return QStringLiteral("<no row>");
}

// The profile's custom fields as "name=value" strings, in the order the manager returns them.
QStringList storedFields(TSQLiteDB &db, int profileId)
{
    TCustomFieldsManager manager(db, profileId);
    QStringList fields;
    for (int i = 0; i < manager.Count(); ++i) {
        TCustomFieldData field;
        manager.GetField(i, field);
        fields << field.TagName + QLatin1Char('=') + field.TagValue;
    }
    return fields;
}

} // namespace

class TfrmProfilesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStartWithoutProfiles();
    void newEditAndDeleteProfile();
    void profileDialogNeedsAName();
    void pageOneIsStoredWhenLeftOrOk();
    void closeBoxDiscardsTheCurrentPage();
    void tagNamesOnPageTwo_data();
    void tagNamesOnPageTwo();
    void customFields();
    void customGridCannotBeTypedInto();
    void unencodableCharactersAreNamedAndAsked();
    void databaseFailuresAreShown();
    void lockedSaveKeepsTheDialog();

private:
    // A profile made in the database before the editor opens.
    int addProfile(const QString &name, const QString &description = {});
    std::unique_ptr<TfrmProfiles> open();

    // One directory for the whole test object; init copies the database into it before every test.
    QTemporaryDir FDir;
    QString FDbPath;
    std::unique_ptr<TSQLiteDB> FDb;
    TScriptedPrompter FPrompter;
    // Consumed from the front, one action per dialog shown.
    std::deque<TDialogAction> FDialogActions;
    // Title of every dialog shown, whether or not an action was queued for it.
    QStringList FDialogTitles;
};

void TfrmProfilesTest::init()
{
    FDbPath = DbTestFiles::copyShippedDb(FDir);
    QVERIFY(!FDbPath.isEmpty());
    // A fresh connection to the new copy for each test, closed again in cleanup.
    FDb = std::make_unique<TSQLiteDB>(FDbPath, true);
    // A fresh prompter, so messages, errors, questions and answers never carry over between tests.
    FPrompter = TScriptedPrompter();
    FDialogActions.clear();
    FDialogTitles.clear();
}

void TfrmProfilesTest::cleanup()
{
    QVERIFY2(FDialogActions.empty(), "a scripted dialog was never shown");
    FDb.reset();
}

int TfrmProfilesTest::addProfile(const QString &name, const QString &description)
{
    // The id field is passed as 0 and the manager returns the id of the new row.
    return TProfilesManager(*FDb).AddProfile({0, name, description});
}

std::unique_ptr<TfrmProfiles> TfrmProfilesTest::open()
{
    // A new form for each call, shown without a modal loop; the caller owns it.
    auto form = std::make_unique<TfrmProfiles>(nullptr, *FDb, FPrompter);
    // Replaces the modal run of a dialog: the queued action works the dialog, and the dialog's own
    // result() is what the form receives.
    form->SetDialogRunner([this](QDialog &dialog) {
        FDialogTitles << dialog.windowTitle();
        if (FDialogActions.empty())
            return int(QDialog::Rejected);
        TDialogAction action = FDialogActions.front();
        FDialogActions.pop_front();
        action(dialog);
        return dialog.result();
    });
    form->show();
    return form;
}

void TfrmProfilesTest::firstStartWithoutProfiles()
{
    auto form = open();
    QCOMPARE(form->windowTitle(), QStringLiteral("Profiles editor"));
    // An empty database still shows the header and one blank row, with row 1 current and no
    // profile chosen.
    QCOMPARE(form->StringGrid1->RowCount(), 2);
    QCOMPARE(form->StringGrid1->Cell(1, 0), QString());
    QCOMPARE(form->StringGrid1->Cell(1, 1), QString());
    QCOMPARE(form->StringGrid1->Row(), 1);
    QCOMPARE(form->ChosenProfileId(), 0);

    // Every action that needs a profile refuses with the same message.
    for (QAction *action : {form->ToolButton2, form->ToolButton5, form->ToolButton6,
                            form->ToolButton7, form->ToolButton8, form->ToolButton9,
                            form->ToolButton10})
        action->trigger();
    // Seven actions, seven identical messages.
    QCOMPARE(FPrompter.messages, QStringList(7, ChooseProfile));
    QCOMPARE(form->pcWorkPages->currentIndex(), 0);
    form->ToolButton4->trigger(); // deleting nothing says nothing
    QCOMPARE(FPrompter.messages.size(), 7);

    // Entering and leaving the pages by their tabs: a message for each load
    // and each save of pages 1 and 2, and the switch happens anyway.
    FPrompter.messages.clear();
    clickTab(*form, 1);
    QCOMPARE(form->pcWorkPages->currentIndex(), 1);
    clickTab(*form, 2);
    clickTab(*form, 3);
    clickTab(*form, 0);
    QCOMPARE(form->pcWorkPages->currentIndex(), 0);
    QCOMPARE(FPrompter.messages, QStringList(5, ChooseProfile));
    QVERIFY(FPrompter.errors.isEmpty());
}

void TfrmProfilesTest::newEditAndDeleteProfile()
{
    auto form = open();
    // The first name is three spaces, which the dialog accepts; profileDialogNeedsAName shows that
    // only an empty name is refused.
    FDialogActions = {fillProfile(QStringLiteral("   "), QStringLiteral("blank name")),
                      fillProfile(QStringLiteral("O'Brien Ltd"), QStringLiteral("line 1\nline 2"))};
    form->ToolButton1->trigger();
    form->ToolButton1->trigger();
    QCOMPARE(FDialogTitles, QStringList(2, QStringLiteral("Profile Edit")));
    // The header plus the two new profiles; row 1 stays current, so the memo shows the first
    // profile's description.
    QCOMPARE(form->StringGrid1->RowCount(), 3);
    QCOMPARE(form->StringGrid1->Cell(1, 0), QStringLiteral("Profile"));
    QCOMPARE(form->StringGrid1->Cell(1, 1), QStringLiteral("   "));
    QCOMPARE(form->StringGrid1->Cell(0, 2), QStringLiteral("2"));
    QCOMPARE(form->StringGrid1->Cell(1, 2), QStringLiteral("O'Brien Ltd"));
    QCOMPARE(form->StringGrid1->Row(), 1);
    QCOMPARE(form->Memo2->toPlainText(), QStringLiteral("blank name"));
    // Object() of a row holds the profile id, which the managers take.
    const int second = form->StringGrid1->Object(1, 2);
    // A new profile starts with 14 autofill rows.
    QCOMPARE(TAutoFillManager(*FDb, second).Count(), 14);

    // Selecting a row shows its description; editing starts from the stored texts.
    form->StringGrid1->SetCurrentCell(1, 2);
    QCOMPARE(form->Memo2->toPlainText(), QStringLiteral("line 1\nline 2"));
    FDialogActions = {[](QDialog &dialog) {
        auto &edit = dynamic_cast<TfrmProfileEdit &>(dialog);
        QCOMPARE(edit.ProfileName(), QStringLiteral("O'Brien Ltd"));
        QCOMPARE(edit.ProfileDescr(), QStringLiteral("line 1\nline 2"));
        edit.SetProfileName(QStringLiteral("Renamed"));
        edit.btnSave->click();
    }};
    form->ToolButton2->trigger();
    QCOMPARE(form->StringGrid1->Cell(1, 2), QStringLiteral("Renamed"));
    QCOMPARE(form->StringGrid1->Row(), 1);

    // Cancel stores nothing.
    FDialogActions = {cancelDialog()};
    form->ToolButton1->trigger();
    QCOMPARE(TProfilesManager(*FDb).Count(), 2);

    // Deleting the second profile removes its autofill and custom-field rows along with it.
    form->StringGrid1->SetCurrentCell(1, 2);
    TCustomFieldsManager(*FDb, second).AddField({0, QStringLiteral("Tag"), QStringLiteral("v")});
    form->ToolButton4->trigger();
    QCOMPARE(form->StringGrid1->RowCount(), 2);
    QCOMPARE(form->StringGrid1->Cell(1, 1), QStringLiteral("   "));
    QCOMPARE(TAutoFillManager(*FDb, second).Count(), 0);
    QCOMPARE(TCustomFieldsManager(*FDb, second).Count(), 0);

    // After the last profile goes, no stale description is left on screen.
    form->ToolButton4->trigger();
    QCOMPARE(form->StringGrid1->Cell(1, 1), QString());
    QCOMPARE(form->ChosenProfileId(), 0);
    QCOMPARE(form->Memo2->toPlainText(), QString());
    QVERIFY(FPrompter.messages.isEmpty());
    QVERIFY(FPrompter.errors.isEmpty());
}

void TfrmProfilesTest::profileDialogNeedsAName()
{
    // Used directly, without the editor form, so Save and the close box act on a visible dialog.
    TfrmProfileEdit profile(nullptr, FPrompter);
    QCOMPARE(profile.windowTitle(), QStringLiteral("Profile Edit"));
    QCOMPARE(profile.ProfileName(), QString());
    profile.show();
    profile.SetProfileDescr(QStringLiteral("kept"));
    // Save with an empty name keeps the dialog open, keeps the description and shows one message.
    profile.btnSave->click();
    QVERIFY(profile.isVisible());
    QCOMPARE(profile.ProfileDescr(), QStringLiteral("kept"));
    QCOMPARE(FPrompter.messages, QStringList{QStringLiteral("You must enter profile name.")});

    TfrmCustomFieldEdit field(nullptr, FPrompter);
    QCOMPARE(field.windowTitle(), QStringLiteral("Custom Field Edit"));
    field.show();
    field.SetTagValue(QStringLiteral("value"));
    field.btnSave->click();
    QVERIFY(field.isVisible());
    QCOMPARE(FPrompter.messages.last(), QStringLiteral("You must enter tag name."));
    // An empty value is fine.
    field.SetTagName(QStringLiteral("Tag"));
    field.SetTagValue(QString());
    field.btnSave->click();
    QVERIFY(!field.isVisible());
    QCOMPARE(field.result(), int(QDialog::Accepted));
    // The close box acts as Cancel.
    profile.SetProfileName(QStringLiteral("x"));
    profile.close();
    QCOMPARE(profile.result(), int(QDialog::Rejected));
}

void TfrmProfilesTest::pageOneIsStoredWhenLeftOrOk()
{
    // The only profile is the one chosen when the form opens.
    const int id = addProfile(QStringLiteral("Acme"));
    auto form = open();
    clickTab(*form, 1);
    QCOMPARE(lineEdit(*form, "edCompany")->text(), QString());
    QTest::keyClicks(lineEdit(*form, "edCompany"), QStringLiteral("ACME Corp"));
    auto *address = form->TabAFInfo->findChild<QPlainTextEdit *>(QStringLiteral("edAddress"));
    QVERIFY(address);
    address->setPlainText(QStringLiteral("1 Main St\nSpringfield"));
    // Leaving page 1 stores it; the untouched fax field gets an empty stored value, not a missing
    // row.
    clickTab(*form, 0);
    QCOMPARE(storedValue(*FDb, id, QStringLiteral("edCompany")), QStringLiteral("ACME Corp"));
    QCOMPARE(storedValue(*FDb, id, QStringLiteral("edAddress")), QStringLiteral("1 Main St\nSpringfield"));
    QCOMPARE(storedValue(*FDb, id, QStringLiteral("edFax")), QString());

    // Coming back loads what is stored; "Ok" stores the current page too.
    form->ToolButton5->trigger();
    QCOMPARE(form->pcWorkPages->currentIndex(), 1);
    QCOMPARE(lineEdit(*form, "edCompany")->text(), QStringLiteral("ACME Corp"));
    lineEdit(*form, "edEmail")->setText(QStringLiteral("info@acme.example"));
    form->btnOK->click();
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(storedValue(*FDb, id, QStringLiteral("edEmail")), QStringLiteral("info@acme.example"));
    QVERIFY(FPrompter.messages.isEmpty());
}

void TfrmProfilesTest::closeBoxDiscardsTheCurrentPage()
{
    const int id = addProfile(QStringLiteral("Acme"));
    auto form = open();
    clickTab(*form, 1);
    QTest::keyClicks(lineEdit(*form, "edCity"), QStringLiteral("Paris"));
    form->close();
    // Closing the form rejects it, and the city typed on page 1 is not stored, so its stored value
    // stays empty.
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), int(QDialog::Rejected));
    QCOMPARE(storedValue(*FDb, id, QStringLiteral("edCity")), QString());
}

void TfrmProfilesTest::tagNamesOnPageTwo_data()
{
    // Page 2 is left either by its tab or by Ok; both must store it.
    QTest::addColumn<bool>("byOk");
    QTest::newRow("leaving the page") << false;
    QTest::newRow("Ok") << true;
}

void TfrmProfilesTest::tagNamesOnPageTwo()
{
    QFETCH(bool, byOk);
    const int id = addProfile(QStringLiteral("Acme"));
    auto form = open();
    form->ToolButton6->trigger();
    QCOMPARE(form->pcWorkPages->currentIndex(), 2);
    TProfileGrid *grid = form->StringGrid2;
    // The header plus 14 rows, one per autofill field.
    QCOMPARE(grid->RowCount(), 15);
    QCOMPARE(grid->Cell(1, 0), QStringLiteral("Field"));
    QCOMPARE(grid->Cell(3, 0), QStringLiteral("Tag Name"));
    QCOMPARE(grid->Cell(0, 4), QStringLiteral("4"));
    QCOMPARE(grid->Cell(1, 4), QStringLiteral("Company"));
    QCOMPARE(grid->Cell(2, 4), QStringLiteral("="));
    QCOMPARE(grid->Cell(3, 4), QStringLiteral("Company"));
    // Only the tag name column takes the cursor.
    grid->SetCurrentCell(1, 4);
    // Col() returns -1 when the requested cell cannot become current.
    QCOMPARE(grid->Col(), -1);

    // The cell editor stays open, so storing the page has to commit it.
    typeIntoCell(grid, 3, 4, QStringLiteral("Firm"));
    if (byOk)
        form->btnOK->click();
    else
        clickTab(*form, 0);
    TAutoFillTags tags;
    TProfilesManager(*FDb).GetAutoFillTags(id, tags);
    QStringList names;
    for (const TTagData &tag : tags)
        names << tag.TagName;
    QVERIFY2(names.contains(QStringLiteral("Firm")), qPrintable(names.join(',')));
    // The new tag name replaces the old one instead of adding a second entry.
    QVERIFY(!names.contains(QStringLiteral("Company")));
}

void TfrmProfilesTest::customFields()
{
    const int id = addProfile(QStringLiteral("Acme"));
    auto form = open();
    form->ToolButton7->trigger();
    QCOMPARE(form->pcWorkPages->currentIndex(), 3);
    TProfileGrid *grid = form->StringGrid3;
    // The header and one empty row when the profile has no custom fields.
    QCOMPARE(grid->RowCount(), 2);
    QCOMPARE(grid->Cell(1, 0), QStringLiteral("Tag Name"));
    QCOMPARE(grid->Cell(3, 0), QStringLiteral("Tag Value"));
    QCOMPARE(grid->Cell(2, 1), QStringLiteral("="));

    // Editing needs a chosen field and shows a message; deleting with nothing chosen stays silent.
    form->ToolButton9->trigger();
    QCOMPARE(FPrompter.messages, QStringList{QStringLiteral("You must choose field.")});
    form->ToolButton10->trigger(); // nothing to delete, nothing said
    QCOMPARE(FPrompter.messages.size(), 1);

    // Two saved dialogs and a cancelled one; the cancelled third dialog stores nothing.
    FDialogActions = {fillField(QStringLiteral("Bank"), QStringLiteral("First 'Trust'")),
                      fillField(QStringLiteral("IBAN"), QString()), cancelDialog()};
    form->ToolButton8->trigger();
    form->ToolButton8->trigger();
    form->ToolButton8->trigger();
    QCOMPARE(FDialogTitles, QStringList(3, QStringLiteral("Custom Field Edit")));
    // Fields come back in the order added, and the empty value is stored as an empty string.
    QCOMPARE(storedFields(*FDb, id),
             (QStringList{QStringLiteral("Bank=First 'Trust'"), QStringLiteral("IBAN=")}));
    QCOMPARE(grid->RowCount(), 3);
    QCOMPARE(grid->Cell(1, 1), QStringLiteral("Bank"));
    QCOMPARE(grid->Cell(3, 1), QStringLiteral("First 'Trust'"));

    // Choosing the value cell of the IBAN row makes the edit dialog start from that field.
    grid->SetCurrentCell(3, 2);
    FDialogActions = {[](QDialog &dialog) {
        auto &edit = dynamic_cast<TfrmCustomFieldEdit &>(dialog);
        QCOMPARE(edit.TagName(), QStringLiteral("IBAN"));
        edit.SetTagValue(QStringLiteral("DE00 1234"));
        edit.btnSave->click();
    }};
    form->ToolButton9->trigger();
    QCOMPARE(storedFields(*FDb, id),
             (QStringList{QStringLiteral("Bank=First 'Trust'"), QStringLiteral("IBAN=DE00 1234")}));
    QCOMPARE(grid->Cell(3, 2), QStringLiteral("DE00 1234"));

    // Deleting with the name cell of the Bank row current removes only that field.
    grid->SetCurrentCell(1, 1);
    form->ToolButton10->trigger();
    QCOMPARE(storedFields(*FDb, id), QStringList{QStringLiteral("IBAN=DE00 1234")});
    QCOMPARE(grid->RowCount(), 2);
    QCOMPARE(FPrompter.messages.size(), 1);
}

void TfrmProfilesTest::customGridCannotBeTypedInto()
{
    const int id = addProfile(QStringLiteral("Acme"));
    TCustomFieldsManager(*FDb, id).AddField({0, QStringLiteral("Bank"), QStringLiteral("First")});
    auto form = open();
    form->ToolButton7->trigger();
    TProfileGrid *grid = form->StringGrid3;
    // The name and value columns can become current, yet neither is editable and typing opens no
    // editor.
    for (int column : {1, 3}) {
        grid->SetCurrentCell(column, 1);
        QCOMPARE(grid->Col(), column);
        QVERIFY(!(grid->item(0, column)->flags() & Qt::ItemIsEditable));
        QTest::keyClicks(grid, QStringLiteral("typed"));
        QVERIFY(!grid->viewport()->findChild<QLineEdit *>());
    }
    QCOMPARE(grid->Cell(3, 1), QStringLiteral("First"));
    grid->SetCurrentCell(2, 1); // the "=" column never becomes current
    QCOMPARE(grid->Col(), 3);

    // A double-click opens the field's dialog instead.
    FDialogActions = {cancelDialog()};
    const QRect cell = grid->visualItemRect(grid->item(0, 3));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(FDialogTitles, QStringList{QStringLiteral("Custom Field Edit")});
}

void TfrmProfilesTest::unencodableCharactersAreNamedAndAsked()
{
    const int id = addProfile(QStringLiteral("Acme"));
    auto form = open();
    clickTab(*form, 1);
    // The city text is only partly held by the code page, and the company text shares one unheld
    // character with it.
    lineEdit(*form, "edCity")->setText(QStringLiteral("\u0141\u00f3d\u017a"));
    lineEdit(*form, "edCompany")->setText(QStringLiteral("Caf\u00e9 \u2192 \u0141"));

    // Declined: nothing is stored and the user stays on the page with the text.
    FPrompter.answers = {false};
    clickTab(*form, 0);
    QCOMPARE(FPrompter.questions.size(), 1);
    const QString question = FPrompter.questions.first();
    // Each unheld character is named once with its code point, although U+0141 occurs in both
    // texts.
    QVERIFY2(question.contains(QStringLiteral("\"\u2192\" (U+2192), \"\u0141\" (U+0141), \"\u017a\" (U+017A)")),
             qPrintable(question));
    // A character the code page holds is not named.
    QVERIFY2(!question.contains(QStringLiteral("\u00f3")), qPrintable(question));
    QCOMPARE(form->pcWorkPages->currentIndex(), 1);
    QCOMPARE(lineEdit(*form, "edCity")->text(), QStringLiteral("\u0141\u00f3d\u017a"));
    QCOMPARE(storedValue(*FDb, id, QStringLiteral("edCity")), QString());
    // Ok asks the same question again and, after a decline, keeps the form open.
    form->btnOK->click();
    QVERIFY(form->isVisible());
    QCOMPARE(FPrompter.questions.size(), 2);

    // Agreed: stored as the code page holds it.
    FPrompter.answers = {true};
    clickTab(*form, 0);
    QCOMPARE(form->pcWorkPages->currentIndex(), 0);
    // Each unheld character is stored as a question mark.
    QCOMPARE(storedValue(*FDb, id, QStringLiteral("edCity")), QStringLiteral("?\u00f3d?"));

    // Text the code page holds is stored without a question; so is a
    // dialog's, and a declined dialog stays open.
    clickTab(*form, 1);
    lineEdit(*form, "edCity")->setText(QStringLiteral("K\u00f6ln \u20ac"));
    clickTab(*form, 0);
    // No new question, so the count stays at the three asked so far.
    QCOMPARE(FPrompter.questions.size(), 3);
    QCOMPARE(storedValue(*FDb, id, QStringLiteral("edCity")), QStringLiteral("K\u00f6ln \u20ac"));

    // The dialog's own save runs the same check; the declined answer leaves the dialog not
    // accepted.
    FDialogActions = {[](QDialog &dialog) {
        auto &edit = dynamic_cast<TfrmProfileEdit &>(dialog);
        edit.SetProfileName(QStringLiteral("\U0001F600 smile"));
        edit.btnSave->click();
        QVERIFY(edit.result() != QDialog::Accepted);
    }};
    FPrompter.answers = {false};
    form->ToolButton1->trigger();
    QCOMPARE(FPrompter.questions.size(), 4);
    // A character above U+FFFF is named by its full code point.
    QVERIFY2(FPrompter.questions.last().contains(QStringLiteral("(U+1F600)")),
             qPrintable(FPrompter.questions.last()));
    // Only the profile added at the start exists.
    QCOMPARE(TProfilesManager(*FDb).Count(), 1);
}

void TfrmProfilesTest::databaseFailuresAreShown()
{
    addProfile(QStringLiteral("Acme"));
    {
        auto form = open();
        // The table goes after the form has opened, so the failure comes from loading page 1: one
        // error naming the table, and the form stays open.
        FDb->Exec(QStringLiteral("DROP TABLE qf_profile_autofill;"));
        form->ToolButton5->trigger();
        QCOMPARE(FPrompter.errors.size(), 1);
        QVERIFY2(FPrompter.errors.first().contains(QStringLiteral("qf_profile_autofill")),
                 qPrintable(FPrompter.errors.first()));
        QVERIFY(form->isVisible());
    }
    // A database without the profile table: the editor does not open.
    FPrompter.errors.clear();
    FDb->Exec(QStringLiteral("DROP TABLE qf_profiles;"));
    // The static entry point reports one error naming the missing table instead of opening the
    // editor.
    TfrmProfiles::Execute(nullptr, *FDb, FPrompter);
    QCOMPARE(FPrompter.errors.size(), 1);
    QVERIFY2(FPrompter.errors.first().contains(QStringLiteral("qf_profiles")),
             qPrintable(FPrompter.errors.first()));
}

// Another program holds the database while the user saves: the message
// says so, and the dialog stays open with what was typed until a save
// succeeds. (Each refused save waits out the database's busy timeout.)
void TfrmProfilesTest::lockedSaveKeepsTheDialog()
{
    auto form = open();
    // A second connection to the same file, whose exclusive transaction keeps the lock until it is
    // reset.
    std::unique_ptr<TSQLiteDB> other = std::make_unique<TSQLiteDB>(FDbPath, false);
    other->Exec(QStringLiteral("BEGIN EXCLUSIVE;"));
    // Captures by reference so that the action can release the other connection in the middle of
    // the dialog.
    FDialogActions = {[&](QDialog &dialog) {
        auto &edit = dynamic_cast<TfrmProfileEdit &>(dialog);
        QTest::keyClicks(edit.edtProfileName, QStringLiteral("Typed with care"));
        edit.SetProfileDescr(QStringLiteral("a long description"));
        edit.btnSave->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(FPrompter.errors.size(), 1);
        QVERIFY2(FPrompter.errors.first().contains(QStringLiteral("in use by another program")),
                 qPrintable(FPrompter.errors.first()));
        QCOMPARE(edit.ProfileName(), QStringLiteral("Typed with care"));
        QCOMPARE(edit.ProfileDescr(), QStringLiteral("a long description"));

        other.reset(); // the other program lets go
        edit.btnSave->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }};
    form->ToolButton1->trigger();
    // Only the error from the refused save remains; the second save succeeded silently.
    QCOMPARE(FPrompter.errors.size(), 1);
    QCOMPARE(form->StringGrid1->Cell(1, 1), QStringLiteral("Typed with care"));
    // The retried save stored exactly one profile.
    QCOMPARE(TProfilesManager(*FDb).Count(), 1);
}

QF_TEST(TfrmProfilesTest)
#include "tfrmprofilestest.moc"
