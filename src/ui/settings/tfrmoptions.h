#pragma once

#include <QDialog>

#include <functional>

class IPrompter;
class QCheckBox;
class QLineEdit;
class QSpinBox;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TQFOptions;
class TfrmCatalogEdit;

// The options: registered catalogs, tag brackets, the merge default, the
// folder built documents go to and whether headers and footers are filled.
// Catalog changes and the merge default are stored at the click; brackets,
// output folder and the headers-and-footers box at "OK". The close box
// and Cancel cancel.
class TfrmOptions final : public QDialog {
    Q_OBJECT
public:
    // options must outlive the dialog.
    TfrmOptions(QWidget *parent, IPrompter &prompter, TQFOptions &options);

    // Set by every Add, Edit or Delete that reached the settings store.
    bool CatalogsChanged = false;

    // Shows the catalog dialog modally; true when it closed with OK. Tests
    // answer it instead.
    std::function<bool(TfrmCatalogEdit &)> RunCatalogEdit;

    void FillCatalogList();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnOKClick();

    QTabWidget *OptionsPages;
    QWidget *TabGeneral;
    QLineEdit *eLeftBracket;
    QLineEdit *eRightBracket;
    QCheckBox *chMergeTags;
    QTreeWidget *lvCatalogs;
    QPushButton *btnAdd;
    QPushButton *btnEdit;
    QPushButton *btnDelete;
    QLineEdit *eOutputFolder;
    QPushButton *btnOutputFolder;
    QCheckBox *chFillAllStories;
    QCheckBox *chAskEmptyTags;
    QSpinBox *seConverterTimeLimit;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void chMergeTagsClick(bool checked);
    void browseOutputFolder();
    bool selectedIsDefaultCatalog() const;

    IPrompter &FPrompter;
    TQFOptions &FOptions;
};

// Runs the options dialog over parent (the main window's actionOptions).
// True when it closed with OK; catalogsChanged, when given, tells whether
// the catalogs were changed, so the tree must be built again.
bool ExecuteOptionsDialog(QWidget *parent, IPrompter &prompter, TQFOptions &options, bool *catalogsChanged = nullptr);
