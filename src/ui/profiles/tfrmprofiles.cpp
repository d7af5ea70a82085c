/*
 * Implements the profiles editor, a dialog with four tab pages built once in the constructor.
 * Every page switch goes through pcWorkPagesCurrentChanged: the page being left is saved by
 * pcWorkPagesChanging and the new one loaded by pcWorkPagesChange, and a failed or declined save
 * switches back. The chosen profile is the id kept in StringGrid1's current row, which the load
 * and save steps and the tag buttons read through ChosenProfileId. Database calls run inside
 * guarded, so a failure is shown by the prompter instead of leaving the handler.
 */
#include "ui/profiles/tfrmprofiles.h"

#include "core/db/tautofillmanager.h"
#include "core/db/tcustomfieldsmanager.h"
#include "core/db/tsqlitedb.h"
#include "core/exception.h"
#include "core/platform/iprompter.h"
#include "ui/profiles/profilestyle.h"
#include "ui/profiles/storablecheck.h"
#include "ui/profiles/tfrmcustomfieldedit.h"
#include "ui/profiles/tfrmprofileedit.h"
#include "ui/profiles/tprofilegrid.h"
#include "ui/support/showingerrors.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Kept as plain literals and passed through tr where they are shown.
const char *const ChooseProfile = "You must choose the profile.";
const char *const ChooseField = "You must choose field.";
const char *const TagNameNote = "*NOTE: The names of tags are entered without the braces \"{{\" and \"}}\"";

// One control of the auto-fill page: its object name, which must equal a stored field's control
// name for load and save to match it, its label text, and whether it is a memo.
struct TAutoFillControl {
    const char *Name;
    const char *Label;
    bool MultiLine;
};

// In the order the page shows them and the load step looks them up.
constexpr TAutoFillControl AutoFillControlList[] = {
    {"edFirstName", "First Name", false},
    {"edLastName", "Last Name", false},
    {"edJobTitle", "Job Title", false},
    {"edCompany", "Company", false},
    {"edCountry", "Country", false},
    {"edState", "State/Province", false},
    {"edCity", "City", false},
    {"edAddress", "Address", true},
    {"edZip", "ZIP/Postal Code", false},
    {"edPhone", "Phone", false},
    {"edPhoneExt", "Ext", false},
    {"edFax", "Fax", false},
    {"edEmail", "Email", false},
    {"edWebsiteURL", "Website URL", false},
};

// Reads a line edit's or memo's text; any other widget gives an empty string.
QString controlText(const QWidget *control)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (auto *memo = qobject_cast<const QPlainTextEdit *>(control))
        return memo->toPlainText();
    return {};
}

// Counterpart of controlText; a widget of any other type is left as it is.
void setControlText(QWidget *control, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        memo->setPlainText(text);
}

// Takes the icon theme's icon by name and falls back to the style's standard icon when the theme
// has none.
QIcon icon(const QWidget *widget, const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QLatin1String(themeName), widget->style()->standardIcon(fallback));
}

QLabel *noteLabel(QWidget *parent)
{
    auto *note = new QLabel(QString::fromUtf8(TagNameNote), parent);
    note->setWordWrap(true);
    return note;
}

// Rows 1.. with their numbers; row 1 stays as an empty row when there are none.
void resetFieldGrid(TProfileGrid *grid, const QString &nameHeading, const QString &valueHeading)
{
    // Leaves the heading row 0 and one blank row 1 whose id 0 makes the saves skip it and the tag
    // buttons treat it as no field.
    grid->SetRowCount(2);
    // Columns are 0 row number, 1 name, 2 the "=" sign, 3 value.
    for (int c = 0; c < 4; ++c)
        grid->SetCell(c, 1, QString());
    grid->SetCell(2, 1, QStringLiteral("="));
    // The record id lives in column 3, where SaveAutoFillFields and the tag buttons read it.
    grid->SetObject(3, 1, 0);
    grid->SetCell(1, 0, nameHeading);
    grid->SetCell(3, 0, valueHeading);
}

// Writes one data row with its 1-based number shown in column 0 and the record's id kept in column
// 3.
void fillFieldRow(TProfileGrid *grid, int row, const QString &name, const QString &value, int id)
{
    grid->SetCell(0, row, QString::number(row));
    grid->SetCell(1, row, name);
    grid->SetCell(2, row, QStringLiteral("="));
    grid->SetCell(3, row, value);
    grid->SetObject(3, row, id);
}

} // namespace

// Only the construction is guarded because the constructor reads the profiles; when it fails the
// error is shown and no dialog is opened.
void TfrmProfiles::Execute(QWidget *parent, TSQLiteDB &db, IPrompter &prompter)
{
    std::unique_ptr<TfrmProfiles> form;
    try {
        form = std::make_unique<TfrmProfiles>(parent, db, prompter);
    } catch (const Exception &e) {
        prompter.showError(e.message());
        return;
    }
    form->exec();
}

TfrmProfiles::TfrmProfiles(QWidget *parent, TSQLiteDB &db, IPrompter &prompter)
    : QDialog(parent), FDb(db), FManager(db), FPrompter(prompter), FRunDialog([](QDialog &dialog) {
          return dialog.exec();
      })
{
    setObjectName(QStringLiteral("frmProfiles"));
    setWindowTitle(tr("Profiles editor"));
    ProfileStyle::styleWindow(this);
    resize(476, 454);

    pcWorkPages = new QTabWidget(this);
    pcWorkPages->setObjectName(QStringLiteral("pcWorkPages"));
    // Every tab stays in view; with wide system fonts the window grows to fit them.
    pcWorkPages->setUsesScrollButtons(false);
    // Added in this order, the pages get the indices 0 to 3 that pcWorkPagesChanging,
    // pcWorkPagesChange and the tags passed to ToolButton5Click rely on.
    createProfilesPage();
    createAutoFillInfoPage();
    createAutoFillFieldsPage();
    createCustomFieldsPage();
    // Connected only after every tab is added, so adding the pages runs no save or load while
    // FPageIndex is still 0.
    connect(pcWorkPages, &QTabWidget::currentChanged, this, &TfrmProfiles::pcWorkPagesCurrentChanged);

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Enter in an edit must not close the window behind the user's back.
    btnOK->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmProfiles::btnOKClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcWorkPages, 1);
    layout->addLayout(buttons);

    // Two-digit row numbers must fit in the number column whatever the font.
    const int numbers = qMax(15, fontMetrics().horizontalAdvance(QStringLiteral("99")) + 5);
    // Only the leading columns get widths; StringGrid2 and StringGrid3 also fix the name column at
    // 150 and the "=" column at 15.
    StringGrid1->SetColWidths({numbers});
    StringGrid2->SetColWidths({numbers, 150, 15});
    StringGrid3->SetColWidths({numbers, 150, 15});
    // Runs last because it fills StringGrid1 and Memo2, which the page builders create.
    RefreshProfiles();
}

TfrmProfiles::~TfrmProfiles() = default;

void TfrmProfiles::createProfilesPage()
{
    TabProfiles = new QWidget;
    TabProfiles->setObjectName(QStringLiteral("TabProfiles"));
    ToolBar1 = new QToolBar(TabProfiles);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    // Makes one toolbar action whose text, tooltip and status tip are all the same hint.
    auto add = [this](QToolBar *bar, const char *name, const QString &hint, const QIcon &icon) {
        QAction *action = bar->addAction(icon, hint);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        action->setStatusTip(hint);
        return action;
    };
    ToolButton1 = add(ToolBar1, "ToolButton1", tr("New profile"), icon(this, "document-new", QStyle::SP_FileIcon));
    ToolButton2 = add(ToolBar1, "ToolButton2", tr("Edit profile"),
                      icon(this, "document-properties", QStyle::SP_FileDialogDetailedView));
    ToolButton4 = add(ToolBar1, "ToolButton4", tr("Delete profile"), icon(this, "edit-delete", QStyle::SP_TrashIcon));
    ToolBar1->addSeparator();
    ToolButton5 = add(ToolBar1, "ToolButton5", tr("Edit auto-fill information"),
                      icon(this, "x-office-address-book", QStyle::SP_FileDialogInfoView));
    ToolButton6 = add(ToolBar1, "ToolButton6", tr("Edit auto-fill fields"),
                      icon(this, "view-list-details", QStyle::SP_FileDialogListView));
    ToolButton7 = add(ToolBar1, "ToolButton7", tr("Edit custom auto-fill fields"),
                      icon(this, "view-list-text", QStyle::SP_FileDialogContentsView));
    connect(ToolButton1, &QAction::triggered, this, &TfrmProfiles::ToolButton1Click);
    connect(ToolButton2, &QAction::triggered, this, &TfrmProfiles::ToolButton2Click);
    connect(ToolButton4, &QAction::triggered, this, &TfrmProfiles::ToolButton4Click);
    // The three page buttons share one handler; the tag is the index of the page to show.
    connect(ToolButton5, &QAction::triggered, this, [this] { ToolButton5Click(1); });
    connect(ToolButton6, &QAction::triggered, this, [this] { ToolButton5Click(2); });
    connect(ToolButton7, &QAction::triggered, this, [this] { ToolButton5Click(3); });

    // Created without a parent; createCustomFieldsPage later gives it its page.
    ToolBar2 = new QToolBar;
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setIconSize(QSize(16, 16));
    ToolButton8 = add(ToolBar2, "ToolButton8", tr("Add tag"), icon(this, "list-add", QStyle::SP_FileDialogNewFolder));
    ToolButton9 =
        add(ToolBar2, "ToolButton9", tr("Edit tag"), icon(this, "document-edit", QStyle::SP_FileDialogDetailedView));
    ToolButton10 = add(ToolBar2, "ToolButton10", tr("Delete tag"), icon(this, "list-remove", QStyle::SP_TrashIcon));
    connect(ToolButton8, &QAction::triggered, this, &TfrmProfiles::ToolButton8Click);
    connect(ToolButton9, &QAction::triggered, this, &TfrmProfiles::ToolButton9Click);
    connect(ToolButton10, &QAction::triggered, this, &TfrmProfiles::ToolButton10Click);

    StringGrid1 = new TProfileGrid(2, {1}, {}, {});
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { StringGrid1SelectCell(column, row + 1); });

    auto *descrPanel = new QWidget;
    auto *descrLabel = new QLabel(tr("Description"), descrPanel);
    ProfileStyle::styleLabel(descrLabel);
    Memo2 = new QPlainTextEdit(descrPanel);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2->setMinimumHeight(40);
    ProfileStyle::styleEdit(Memo2);
    auto *descrLayout = new QVBoxLayout(descrPanel);
    descrLayout->setContentsMargins(0, 0, 0, 0);
    descrLayout->addWidget(descrLabel);
    descrLayout->addWidget(Memo2);

    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(StringGrid1);
    splitter->addWidget(descrPanel);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setChildrenCollapsible(false);
    // The description panel starts 94 pixels high plus its label, the grid takes the rest, and
    // with these stretch factors only the grid grows when the window does.
    splitter->setSizes({300, 94 + descrLabel->sizeHint().height()});

    auto *layout = new QVBoxLayout(TabProfiles);
    layout->addWidget(ToolBar1);
    layout->addWidget(splitter, 1);
    pcWorkPages->addTab(TabProfiles, ToolButton1->icon(), tr("Profiles"));
}

void TfrmProfiles::createAutoFillInfoPage()
{
    TabAFInfo = new QWidget;
    TabAFInfo->setObjectName(QStringLiteral("TabAFInfo"));
    auto *layout = new QGridLayout(TabAFInfo);
    int row = 0;
    int column = 0;
    // Controls go on a two-column grid in which each field uses two layout rows, its label above
    // its control.
    for (const TAutoFillControl &spec : AutoFillControlList) {
        auto *label = new QLabel(tr(spec.Label), TabAFInfo);
        ProfileStyle::styleLabel(label);
        QWidget *control = nullptr;
        if (spec.MultiLine) {
            auto *memo = new QPlainTextEdit(TabAFInfo);
            // Tab moves focus out of the address memo instead of typing a tab character.
            memo->setTabChangesFocus(true);
            memo->setFixedHeight(58);
            control = memo;
        } else {
            control = new QLineEdit(TabAFInfo);
        }
        control->setObjectName(QLatin1String(spec.Name));
        ProfileStyle::styleEdit(control);
        label->setBuddy(control);
        AutoFillControls.push_back(control);
        // The address takes a whole row; the rest stand two by two.
        if (spec.MultiLine && column == 1) {
            row += 2;
            column = 0;
        }
        const int span = spec.MultiLine ? 2 : 1;
        layout->addWidget(label, row, column, 1, span);
        layout->addWidget(control, row + 1, column, 1, span);
        column += span;
        if (column >= 2) {
            column = 0;
            row += 2;
        }
    }
    // An empty row below the last field takes the spare height, so the fields stay at the top of
    // the page.
    layout->setRowStretch(row + 2, 1);
    pcWorkPages->addTab(TabAFInfo, ToolButton5->icon(), tr("Auto-Fill Information"));
}

void TfrmProfiles::createAutoFillFieldsPage()
{
    TabAFFields = new QWidget;
    TabAFFields->setObjectName(QStringLiteral("TabAFFields"));
    StringGrid2 = new TProfileGrid(4, {3}, {3}, {1});
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    auto *layout = new QVBoxLayout(TabAFFields);
    layout->addWidget(StringGrid2, 1);
    layout->addWidget(noteLabel(TabAFFields));
    pcWorkPages->addTab(TabAFFields, ToolButton6->icon(), tr("Auto-Fill Fields"));
}

void TfrmProfiles::createCustomFieldsPage()
{
    TabCustomFields = new QWidget;
    TabCustomFields->setObjectName(QStringLiteral("TabCustomFields"));
    // Reparents the toolbar made in createProfilesPage, so this page must be built after that one.
    ToolBar2->setParent(TabCustomFields);
    // The grid is not typed into: values typed there could not be stored
    // with their tag names in one step, so a row is changed through "Edit
    // tag", which a double-click also opens.
    StringGrid3 = new TProfileGrid(4, {1, 3}, {}, {1});
    StringGrid3->setObjectName(QStringLiteral("StringGrid3"));
    connect(StringGrid3, &QTableWidget::cellDoubleClicked, this, [this] { ToolButton9Click(); });
    auto *layout = new QVBoxLayout(TabCustomFields);
    layout->addWidget(ToolBar2);
    layout->addWidget(StringGrid3, 1);
    layout->addWidget(noteLabel(TabCustomFields));
    pcWorkPages->addTab(TabCustomFields, ToolButton7->icon(), tr("Custom Fields"));
}

// Reads the id kept in column 1 of the current row; the blank row RefreshProfiles leaves holds 0.
int TfrmProfiles::ChosenProfileId() const
{
    return StringGrid1->Object(1, StringGrid1->Row());
}

// Tells the user to choose a profile when none is current; callers stop when this returns false.
bool TfrmProfiles::requireProfile()
{
    if (ChosenProfileId() > 0)
        return true;
    FPrompter.showMessage(tr(ChooseProfile));
    return false;
}

bool TfrmProfiles::guarded(const std::function<void()> &f)
{
    return RunShowingErrors(FPrompter, f);
}

void TfrmProfiles::RefreshProfiles()
{
    {
        // The description is read once, for the row that ends up current.
        const QSignalBlocker blocker(StringGrid1);
        // The grid is first cut down to the heading row and one blank row with id 0, so with no
        // profiles there is still a current row and ChosenProfileId gives 0.
        StringGrid1->SetRowCount(2);
        StringGrid1->SetCell(0, 1, QString());
        StringGrid1->SetCell(1, 1, QString());
        StringGrid1->SetObject(1, 1, 0);
        StringGrid1->SetCurrentCell(1, 1);
        const int count = FManager.Count();
        if (count > 0) {
            // With profiles the blank row becomes the first profile; three profiles, for example,
            // give rows 1 to 3 numbered 1 to 3 below the heading row 0.
            StringGrid1->SetRowCount(count + 1);
            StringGrid1->SetCell(1, 0, tr("Profile"));
            for (int i = 0; i < count; ++i) {
                TProfileData profile;
                FManager.GetProfile(i, profile);
                StringGrid1->SetCell(0, i + 1, QString::number(i + 1));
                StringGrid1->SetCell(1, i + 1, profile.Name);
                StringGrid1->SetObject(1, i + 1, profile.Id);
            }
        }
        // Row 1 is made current again after the rows change, so every refresh chooses the first
        // profile.
        StringGrid1->SetCurrentCell(1, 1);
    }
    // Called by hand because the blocker kept the grid's cell-change signal from reaching it.
    StringGrid1SelectCell(1, 1);
}

void TfrmProfiles::StringGrid1SelectCell(int column, int row)
{
    Q_UNUSED(column);
    // Only the row matters; the profile id is always read from column 1.
    const int id = StringGrid1->Object(1, row);
    // Without a profile the box is emptied rather than left showing the
    // description of a profile that may just have been deleted.
    if (id <= 0) {
        Memo2->clear();
        return;
    }
    guarded([&] { Memo2->setPlainText(FManager.GetDescription(id)); });
}

void TfrmProfiles::LoadAutoFillInfo()
{
    if (!requireProfile())
        return;
    // A manager is made for each call, bound to the profile that is current now.
    TAutoFillManager manager(FDb, ChosenProfileId());
    const int count = manager.Count();
    for (int i = 0; i < count; ++i) {
        TAutoFillData field;
        manager.GetField(i, field);
        // Each stored field is matched to a control by object name; a field with no matching
        // control is skipped, and a control with no field keeps its text.
        for (QWidget *control : AutoFillControls)
            if (control->objectName() == field.ControlName) {
                setControlText(control, field.TagValue);
                break;
            }
    }
}

bool TfrmProfiles::SaveAutoFillInfo()
{
    // Without a profile there is nothing to store, and true lets the page be left.
    if (!requireProfile())
        return true;
    QStringList texts;
    for (const QWidget *control : AutoFillControls)
        texts << controlText(control);
    // All fourteen texts are checked before any is written, so a refusal stores none of them.
    if (!ConfirmStorable(FPrompter, windowTitle(), texts))
        return false;
    TAutoFillManager manager(FDb, ChosenProfileId());
    for (const QWidget *control : AutoFillControls)
        manager.SetValueByControl(control->objectName(), controlText(control));
    return true;
}

void TfrmProfiles::LoadAutoFillFields()
{
    if (!requireProfile())
        return;
    TAutoFillManager manager(FDb, ChosenProfileId());
    const int count = manager.Count();
    // Reset before the count is checked, so a profile without fields shows only the blank row
    // instead of the previous profile's rows.
    resetFieldGrid(StringGrid2, tr("Field"), tr("Tag Name"));
    if (count <= 0)
        return;
    StringGrid2->SetRowCount(count + 1);
    for (int i = 0; i < count; ++i) {
        TAutoFillData field;
        manager.GetField(i, field);
        fillFieldRow(StringGrid2, i + 1, field.DispName, field.TagName, field.Id);
    }
}

bool TfrmProfiles::SaveAutoFillFields()
{
    StringGrid2->PostEditor();
    if (!requireProfile())
        return true;
    QStringList names;
    // Row 0 is the heading; column 3 holds the tag names.
    for (int row = 1; row < StringGrid2->RowCount(); ++row)
        names << StringGrid2->Cell(3, row);
    if (!ConfirmStorable(FPrompter, windowTitle(), names))
        return false;
    TAutoFillManager manager(FDb, ChosenProfileId());
    for (int row = 1; row < StringGrid2->RowCount(); ++row) {
        const int id = StringGrid2->Object(3, row);
        // The blank row's id 0 is skipped; every other row's tag name is written back by its field
        // id, whether changed or not.
        if (id > 0)
            manager.SetTagName(id, StringGrid2->Cell(3, row));
    }
    return true;
}

void TfrmProfiles::LoadCustomFields()
{
    if (!requireProfile())
        return;
    TCustomFieldsManager manager(FDb, ChosenProfileId());
    const int count = manager.Count();
    // As with StringGrid2, the reset comes first so an empty result leaves no old rows behind.
    resetFieldGrid(StringGrid3, tr("Tag Name"), tr("Tag Value"));
    if (count <= 0)
        return;
    StringGrid3->SetRowCount(count + 1);
    for (int i = 0; i < count; ++i) {
        TCustomFieldData field;
        manager.GetField(i, field);
        fillFieldRow(StringGrid3, i + 1, field.TagName, field.TagValue, field.Id);
    }
}

bool TfrmProfiles::SaveCustomFields()
{
    // Custom fields are stored by their dialog; the grid holds nothing unsaved.
    return true;
}

bool TfrmProfiles::pcWorkPagesChanging(int page)
{
    // Keyed by the page being left; page 0 has nothing to store, so leaving it always succeeds.
    switch (page) {
    case 1: return SaveAutoFillInfo();
    case 2: return SaveAutoFillFields();
    case 3: return SaveCustomFields();
    default: return true;
    }
}

void TfrmProfiles::pcWorkPagesChange(int page)
{
    // Keyed by the page now shown; page 0 needs no load here, as RefreshProfiles fills it.
    switch (page) {
    case 1: LoadAutoFillInfo(); break;
    case 2: LoadAutoFillFields(); break;
    case 3: LoadCustomFields(); break;
    default: break;
    }
}

void TfrmProfiles::pcWorkPagesCurrentChanged(int index)
{
    // The setCurrentIndex call below raises this signal again; the flag makes that nested call do
    // nothing.
    if (FReverting)
        return;
    // The signal gives only the new index, so FPageIndex supplies the page being left.
    const int previous = FPageIndex;
    bool leave = false;
    // A thrown error and a declined save both count as not leaving the page.
    if (!guarded([&] { leave = pcWorkPagesChanging(previous); }) || !leave) {
        // What the user typed stays on the page they are still on.
        FReverting = true;
        pcWorkPages->setCurrentIndex(previous);
        FReverting = false;
        return;
    }
    // Updated only after a successful save, so after a switch back FPageIndex still names the page
    // on view.
    FPageIndex = index;
    // A load failure is shown, but the new page stays current.
    guarded([&] { pcWorkPagesChange(index); });
}

void TfrmProfiles::btnOKClick()
{
    bool saved = false;
    // The current page is saved as though it were being left; the dialog closes only when that
    // save ran without error and was not declined.
    if (guarded([&] { saved = pcWorkPagesChanging(pcWorkPages->currentIndex()); }) && saved)
        accept();
}

void TfrmProfiles::ToolButton1Click()
{
    TfrmProfileEdit dialog(this, FPrompter);
    // Stored while the dialog is open, so that a failed save keeps the text.
    dialog.SetSaver([&] {
        // A new record has id 0; when guarded returns false on a database error the dialog's
        // acceptable check fails and it stays open.
        return guarded([&] { FManager.AddProfile({0, dialog.ProfileName(), dialog.ProfileDescr()}); });
    });
    if (FRunDialog(dialog) != QDialog::Accepted)
        return;
    // Rebuilding the list makes the first profile current again.
    guarded([&] { RefreshProfiles(); });
}

void TfrmProfiles::ToolButton2Click()
{
    TProfileData profile;
    // The profile is read from the database, so the dialog starts from the stored name and
    // description rather than the grid's text.
    if (!guarded([&] { FManager.GetProfileById(ChosenProfileId(), profile); }))
        return;
    // An id of 0 or less after the read is treated as no profile chosen.
    if (profile.Id <= 0) {
        FPrompter.showMessage(tr(ChooseProfile));
        return;
    }
    TfrmProfileEdit dialog(this, FPrompter);
    dialog.SetProfileName(profile.Name);
    dialog.SetProfileDescr(profile.Description);
    dialog.SetSaver([&] {
        // The id read above is reused, so the update goes to that record whatever row is current
        // when Save is pressed.
        return guarded([&] { FManager.UpdateProfile({profile.Id, dialog.ProfileName(), dialog.ProfileDescr()}); });
    });
    if (FRunDialog(dialog) != QDialog::Accepted)
        return;
    guarded([&] { RefreshProfiles(); });
}

void TfrmProfiles::ToolButton4Click()
{
    const int id = ChosenProfileId();
    // There is no confirmation; with no profile chosen only the list is rebuilt, and after a
    // delete the first profile becomes current.
    guarded([&] {
        if (id > 0)
            FManager.DeleteProfile(id);
        RefreshProfiles();
    });
}

void TfrmProfiles::ToolButton5Click(int tag)
{
    if (!requireProfile())
        return;
    // On the page already, setCurrentIndex would send no change signal, so the page is reloaded
    // directly, replacing any unsaved edits on it with the stored values.
    if (pcWorkPages->currentIndex() == tag)
        guarded([&] { pcWorkPagesChange(tag); });
    else
        pcWorkPages->setCurrentIndex(tag); // leaves this page and loads that one
}

void TfrmProfiles::ToolButton8Click()
{
    if (!requireProfile())
        return;
    TfrmCustomFieldEdit dialog(this, FPrompter);
    dialog.SetSaver([&] {
        return guarded([&] {
            // The manager is made when Save is pressed, for the profile current then; a new
            // field's id is 0.
            TCustomFieldsManager(FDb, ChosenProfileId()).AddField({0, dialog.TagName(), dialog.TagValue()});
        });
    });
    if (FRunDialog(dialog) != QDialog::Accepted)
        return;
    // Reloading the grid shows the new row with its stored id.
    guarded([&] { LoadCustomFields(); });
}

void TfrmProfiles::ToolButton9Click()
{
    if (!requireProfile())
        return;
    // The field id comes from column 3 of the current row; the blank row's 0 means no field is
    // chosen.
    const int rowId = StringGrid3->Object(3, StringGrid3->Row());
    if (rowId <= 0) {
        FPrompter.showMessage(tr(ChooseField));
        return;
    }
    // One manager, bound to the profile current now, serves both the read and the saver.
    TCustomFieldsManager manager(FDb, ChosenProfileId());
    TCustomFieldData field;
    // Stops on a read error or when the read leaves a negative id.
    if (!guarded([&] { manager.GetFieldById(rowId, field); }) || field.Id < 0)
        return;
    TfrmCustomFieldEdit dialog(this, FPrompter);
    dialog.SetTagName(field.TagName);
    dialog.SetTagValue(field.TagValue);
    // The update goes to the row's id with the dialog's texts as they are when Save is pressed.
    dialog.SetSaver([&] { return guarded([&] { manager.UpdateField(rowId, dialog.TagName(), dialog.TagValue()); }); });
    if (FRunDialog(dialog) != QDialog::Accepted)
        return;
    guarded([&] { LoadCustomFields(); });
}

void TfrmProfiles::ToolButton10Click()
{
    if (!requireProfile())
        return;
    const int rowId = StringGrid3->Object(3, StringGrid3->Row());
    // Without a chosen field nothing happens and no message is shown, unlike Edit tag.
    if (rowId <= 0)
        return;
    // Delete and reload share one guard, so a failed delete skips the reload.
    guarded([&] {
        TCustomFieldsManager(FDb, ChosenProfileId()).DeleteField(rowId);
        LoadCustomFields();
    });
}
