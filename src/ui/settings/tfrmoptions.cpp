/*
 * Builds the options dialog and connects its buttons. Catalog Add, Edit and Delete write to
 * TQFOptions at once through RunShowingErrors, then rebuild the list from the store. The merge
 * check box is stored on each click. btnOKClick checks the brackets and stores the remaining
 * fields, accepting only when that store succeeds. ExecuteOptionsDialog runs the dialog modally
 * and reports CatalogsChanged, whether the dialog ended with OK or not.
 */
#include "ui/settings/tfrmoptions.h"

#include "core/platform/iprompter.h"
#include "core/settings/tqfoptions.h"
#include "ui/settings/tfrmcatalogedit.h"
#include "ui/support/showingerrors.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A list row counts as the default catalog only when its name equals this text and the store also
// confirms its path.
const QString DefaultCatalogName = QStringLiteral("templates");
const QColor LabelColour(0x3B, 0x5A, 0x82);
const QColor ListBackground(0xEA, 0xF2, 0xFB);

// Makes the bold, coloured captions placed beside the bracket fields.
QLabel *bracketLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, LabelColour);
    label->setPalette(colours);
    return label;
}

// Builds the read-only, single-row-selection catalog list, with a Name column and a Path column.
QTreeWidget *catalogList(QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("lvCatalogs"));
    list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Path")});
    list->setColumnWidth(0, 100);
    list->setColumnWidth(1, 290);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette colours = list->palette();
    colours.setColor(QPalette::Base, ListBackground);
    // The selected row stays visible without focus.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    list->setPalette(colours);
    return list;
}

// Makes a push button with its caption and object name.
QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *result = new QPushButton(text, parent);
    result->setObjectName(name);
    return result;
}

} // namespace

TfrmOptions::TfrmOptions(QWidget *parent, IPrompter &prompter, TQFOptions &options)
    : QDialog(parent), FPrompter(prompter), FOptions(options)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The fixed size has to be raised by hand whenever rows are added to the output folder group.
    setFixedSize(415, 409); // the output folder row adds 50 pixels, its check boxes 24 each

    // The default shows the catalog dialog modally. Tests replace this function before pressing
    // Add or Edit.
    RunCatalogEdit = [](TfrmCatalogEdit &edit) { return edit.exec() == QDialog::Accepted; };

    OptionsPages = new QTabWidget(this);
    OptionsPages->setObjectName(QStringLiteral("OptionsPages"));
    TabGeneral = new QWidget(OptionsPages);
    TabGeneral->setObjectName(QStringLiteral("TabGeneral"));
    OptionsPages->addTab(TabGeneral, QStringLiteral("General"));

    auto *GroupBox2 = new QGroupBox(QStringLiteral("Tag brackets"), TabGeneral);
    eLeftBracket = new QLineEdit(GroupBox2);
    eLeftBracket->setObjectName(QStringLiteral("eLeftBracket"));
    eRightBracket = new QLineEdit(GroupBox2);
    eRightBracket->setObjectName(QStringLiteral("eRightBracket"));
    auto *bracketRow = new QHBoxLayout(GroupBox2);
    bracketRow->addWidget(bracketLabel(QStringLiteral("Left"), GroupBox2));
    bracketRow->addWidget(eLeftBracket);
    bracketRow->addWidget(bracketLabel(QStringLiteral("Right"), GroupBox2));
    bracketRow->addWidget(eRightBracket);
    chMergeTags = new QCheckBox(QStringLiteral("Merge tags"), TabGeneral);
    chMergeTags->setObjectName(QStringLiteral("chMergeTags"));
    auto *topStrip = new QHBoxLayout;
    topStrip->addWidget(GroupBox2, 1);
    topStrip->addWidget(chMergeTags);
    GroupBox2->setFixedHeight(65);

    auto *GroupBox1 = new QGroupBox(QStringLiteral("Catalogs"), TabGeneral);
    lvCatalogs = catalogList(GroupBox1);
    btnAdd = button(QStringLiteral("Add"), QStringLiteral("btnAdd"), GroupBox1);
    btnEdit = button(QStringLiteral("Edit"), QStringLiteral("btnEdit"), GroupBox1);
    btnDelete = button(QStringLiteral("Delete"), QStringLiteral("btnDelete"), GroupBox1);
    auto *catalogButtons = new QHBoxLayout;
    catalogButtons->addWidget(btnAdd);
    catalogButtons->addWidget(btnEdit);
    catalogButtons->addWidget(btnDelete);
    catalogButtons->addStretch();
    auto *catalogLayout = new QVBoxLayout(GroupBox1);
    catalogLayout->addWidget(lvCatalogs);
    catalogLayout->addLayout(catalogButtons);

    auto *GroupBox3 = new QGroupBox(QStringLiteral("Output folder"), TabGeneral);
    eOutputFolder = new QLineEdit(GroupBox3);
    eOutputFolder->setObjectName(QStringLiteral("eOutputFolder"));
    btnOutputFolder = button(QStringLiteral("&Browse..."), QStringLiteral("btnOutputFolder"), GroupBox3);
    auto *outputRow = new QHBoxLayout;
    outputRow->addWidget(eOutputFolder);
    outputRow->addWidget(btnOutputFolder);
    chFillAllStories = new QCheckBox(QStringLiteral("Fill tags in headers and footers"), GroupBox3);
    chFillAllStories->setObjectName(QStringLiteral("chFillAllStories"));
    chFillAllStories->setToolTip(
        QStringLiteral("Also list and fill the tags of headers, footers, "
                       "footnotes, endnotes and text boxes"));
    chAskEmptyTags = new QCheckBox(QStringLiteral("Ask before building with empty tags"), GroupBox3);
    chAskEmptyTags->setObjectName(QStringLiteral("chAskEmptyTags"));
    chAskEmptyTags->setToolTip(QStringLiteral("A build removes the tags left empty; ask first"));
    seConverterTimeLimit = new QSpinBox(GroupBox3);
    seConverterTimeLimit->setObjectName(QStringLiteral("seConverterTimeLimit"));
    seConverterTimeLimit->setRange(TQFOptions::MinConverterTimeLimit, TQFOptions::MaxConverterTimeLimit);
    seConverterTimeLimit->setSuffix(QStringLiteral(" s"));
    seConverterTimeLimit->setToolTip(
        QStringLiteral("How long LibreOffice may take to open a .doc template or "
                       "make a PDF or ODT before it is stopped"));
    auto *limitLabel = new QLabel(QStringLiteral("LibreOffice &time limit:"), GroupBox3);
    limitLabel->setBuddy(seConverterTimeLimit);
    auto *limitRow = new QHBoxLayout;
    limitRow->addWidget(limitLabel);
    limitRow->addWidget(seConverterTimeLimit);
    limitRow->addStretch();
    auto *outputLayout = new QVBoxLayout(GroupBox3);
    outputLayout->addLayout(outputRow);
    outputLayout->addWidget(chFillAllStories);
    outputLayout->addWidget(chAskEmptyTags);
    outputLayout->addLayout(limitRow);

    auto *pageLayout = new QVBoxLayout(TabGeneral);
    pageLayout->addLayout(topStrip);
    pageLayout->addWidget(GroupBox1, 1);
    pageLayout->addWidget(GroupBox3);

    btnOK = button(QStringLiteral("OK"), QStringLiteral("btnOK"), this);
    btnOK->setDefault(true);
    btnCancel = button(QStringLiteral("Cancel"), QStringLiteral("btnCancel"), this);
    auto *okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(btnOK);
    okRow->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(OptionsPages, 1);
    layout->addLayout(okRow);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmOptions::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmOptions::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmOptions::btnDeleteClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOutputFolder, &QPushButton::clicked, this, &TfrmOptions::browseOutputFolder);

    // FormCreate
    CatalogsChanged = false;
    // The list and the fields are loaded from the store before the dialog is shown. The fields are
    // written back only in btnOKClick.
    FillCatalogList();
    chMergeTags->setChecked(FOptions.GetMergeTags());
    eLeftBracket->setText(FOptions.LeftBracket());
    eRightBracket->setText(FOptions.RightBracket());
    eOutputFolder->setText(FOptions.GetOutputFolder());
    chFillAllStories->setChecked(FOptions.GetFillAllStories());
    chAskEmptyTags->setChecked(FOptions.GetAskEmptyTags());
    seConverterTimeLimit->setValue(FOptions.GetConverterTimeLimit());
    // Connected after the box got its stored state, so only the user's clicks store.
    connect(chMergeTags, &QCheckBox::clicked, this, &TfrmOptions::chMergeTagsClick);
}

void TfrmOptions::FillCatalogList()
{
    // The list is cleared and refilled from the store, so it shows what the store holds rather
    // than what was typed. Any QTreeWidgetItem pointer taken earlier is invalid after this call.
    lvCatalogs->clear();
    const TCatalogs catalogs = FOptions.GetCatalogs();
    // Updates are paused while rows are added, so the list repaints once at the end.
    lvCatalogs->setUpdatesEnabled(false);
    for (const TTemplateCatalog &catalog : catalogs)
        lvCatalogs->addTopLevelItem(new QTreeWidgetItem({catalog.Name, catalog.Path}));
    lvCatalogs->setUpdatesEnabled(true);
}

bool TfrmOptions::selectedIsDefaultCatalog() const
{
    const QTreeWidgetItem *row = lvCatalogs->currentItem();
    // No current row means not the default catalog. Callers check for a current row themselves
    // before asking.
    return row && row->text(0) == DefaultCatalogName && FOptions.IsDefaultCatalogPath(row->text(1));
}

void TfrmOptions::btnAddClick()
{
    TfrmCatalogEdit edit(this, FPrompter);
    // Closing the catalog dialog without OK leaves the store and CatalogsChanged untouched.
    if (!RunCatalogEdit(edit))
        return;
    // Errors raised by the store are shown to the user by RunShowingErrors. CatalogsChanged is
    // then set and the list rebuilt, in either case.
    RunShowingErrors(FPrompter, [&] { FOptions.AddCatalog(edit.CatalogName(), edit.CatalogPath()); });
    CatalogsChanged = true;
    FillCatalogList();
}

void TfrmOptions::btnEditClick()
{
    const QTreeWidgetItem *row = lvCatalogs->currentItem();
    if (!row)
        return;
    // The default catalog is refused before the edit dialog opens.
    if (selectedIsDefaultCatalog()) {
        FPrompter.showMessage(QStringLiteral("Can not edit default catalog."));
        return;
    }
    // The old name is taken before the dialog opens, because EditCatalog finds the catalog by that
    // name even after it has been renamed.
    const QString oldName = row->text(0);
    TfrmCatalogEdit edit(this, FPrompter);
    edit.SetCatalogName(oldName);
    edit.SetCatalogPath(row->text(1));
    if (!RunCatalogEdit(edit))
        return;
    RunShowingErrors(FPrompter, [&] { FOptions.EditCatalog(oldName, edit.CatalogName(), edit.CatalogPath()); });
    CatalogsChanged = true;
    FillCatalogList();
}

void TfrmOptions::btnDeleteClick()
{
    const QTreeWidgetItem *row = lvCatalogs->currentItem();
    if (!row)
        return;
    if (selectedIsDefaultCatalog()) {
        FPrompter.showMessage(QStringLiteral("Can not delete default catalog."));
        return;
    }
    // row is read inside the store call, before FillCatalogList clears the list and so deletes
    // that item.
    RunShowingErrors(FPrompter, [&] { FOptions.DeleteCatalog(row->text(0)); });
    CatalogsChanged = true;
    FillCatalogList();
}

void TfrmOptions::chMergeTagsClick(bool checked)
{
    // Stored at the click, not at OK, so Cancel does not undo a change to this box.
    RunShowingErrors(FPrompter, [&] { FOptions.SetMergeTags(checked); });
}

void TfrmOptions::browseOutputFolder()
{
    // A cancelled folder choice leaves the output folder field as it was.
    if (const std::optional<QString> folder =
            FPrompter.chooseFolder(QStringLiteral("Output folder"), eOutputFolder->text()))
        eOutputFolder->setText(*folder);
}

void TfrmOptions::btnOKClick()
{
    // Blanks count as text: only an empty bracket is refused.
    if (eLeftBracket->text().isEmpty() || eRightBracket->text().isEmpty()) {
        FPrompter.showWarning(QStringLiteral("Brackets can not be blank."));
        return;
    }
    // The brackets are always written. The other fields are written only when they differ from the
    // store.
    const bool stored = RunShowingErrors(FPrompter, [this] {
        FOptions.SetLeftBracket(eLeftBracket->text());
        FOptions.SetRightBracket(eRightBracket->text());
        // Stored only when changed, so that an untouched default keeps
        // following the user's documents folder.
        if (eOutputFolder->text() != FOptions.GetOutputFolder())
            FOptions.SetOutputFolder(eOutputFolder->text());
        if (chFillAllStories->isChecked() != FOptions.GetFillAllStories())
            FOptions.SetFillAllStories(chFillAllStories->isChecked());
        if (chAskEmptyTags->isChecked() != FOptions.GetAskEmptyTags())
            FOptions.SetAskEmptyTags(chAskEmptyTags->isChecked());
        if (seConverterTimeLimit->value() != FOptions.GetConverterTimeLimit())
            FOptions.SetConverterTimeLimit(seConverterTimeLimit->value());
    });
    // A failed store keeps the dialog open with the typed values, after RunShowingErrors has shown
    // the error.
    if (stored)
        accept();
}

bool ExecuteOptionsDialog(QWidget *parent, IPrompter &prompter, TQFOptions &options, bool *catalogsChanged)
{
    TfrmOptions dialog(parent, prompter, options);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // CatalogsChanged is reported even after Cancel, because catalog changes were already stored
    // at their clicks.
    if (catalogsChanged)
        *catalogsChanged = dialog.CatalogsChanged;
    return accepted;
}
