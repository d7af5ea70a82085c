#pragma once

#include "core/db/tprofilesmanager.h"

#include <QDialog>

#include <functional>
#include <vector>

class IPrompter;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class TProfileGrid;
class TSQLiteDB;

// The profiles editor: profiles, their auto-fill values and tag names, and
// their custom fields. Every change is stored at once through the profile
// managers; a page's edits are stored when the user leaves the page or
// presses "Ok", and the close box stores nothing of the current page.
class TfrmProfiles final : public QDialog {
    Q_OBJECT
public:
    // Shows the editor modally over parent. A database failure while it opens
    // is shown as an error and the editor does not open.
    static void Execute(QWidget *parent, TSQLiteDB &db, IPrompter &prompter);

    // Borrows db and prompter. Throws ESQLiteError when the profiles cannot be
    // read.
    TfrmProfiles(QWidget *parent, TSQLiteDB &db, IPrompter &prompter);
    ~TfrmProfiles() override;

    // Runs one of the small dialogs to its end and returns its result. By
    // default the dialog is shown modally; tests act as the user instead.
    using TDialogRunner = std::function<int(QDialog &)>;
    void SetDialogRunner(TDialogRunner runner) { FRunDialog = std::move(runner); }

    // The profile of StringGrid1's current row; 0 or less for none.
    int ChosenProfileId() const;

    void RefreshProfiles();
    void LoadAutoFillInfo();
    void LoadAutoFillFields();
    void LoadCustomFields();
    // The save operations return false when the user declined to store text
    // the database cannot hold; nothing is stored then.
    bool SaveAutoFillInfo();
    bool SaveAutoFillFields();
    bool SaveCustomFields();

    QTabWidget *pcWorkPages;
    QWidget *TabProfiles;
    QWidget *TabAFInfo;
    QWidget *TabAFFields;
    QWidget *TabCustomFields;
    QToolBar *ToolBar1;
    QToolBar *ToolBar2;
    QAction *ToolButton1;
    QAction *ToolButton2;
    QAction *ToolButton4;
    QAction *ToolButton5;
    QAction *ToolButton6;
    QAction *ToolButton7;
    QAction *ToolButton8;
    QAction *ToolButton9;
    QAction *ToolButton10;
    TProfileGrid *StringGrid1;
    TProfileGrid *StringGrid2;
    TProfileGrid *StringGrid3;
    QPlainTextEdit *Memo2;
    QPushButton *btnOK;
    // The fourteen auto-fill controls, named after their fields' control
    // names (edFirstName .. edWebsiteURL); edAddress is a memo.
    std::vector<QWidget *> AutoFillControls;

private:
    void createProfilesPage();
    void createAutoFillInfoPage();
    void createAutoFillFieldsPage();
    void createCustomFieldsPage();
    bool requireProfile();
    // Runs f; a failure is shown as an error and false returned.
    bool guarded(const std::function<void()> &f);

    bool pcWorkPagesChanging(int page);
    void pcWorkPagesChange(int page);
    void pcWorkPagesCurrentChanged(int index);
    void btnOKClick();
    void StringGrid1SelectCell(int column, int row);
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton4Click();
    void ToolButton5Click(int tag);
    void ToolButton8Click();
    void ToolButton9Click();
    void ToolButton10Click();

    TSQLiteDB &FDb;
    TProfilesManager FManager;
    IPrompter &FPrompter;
    TDialogRunner FRunDialog;
    int FPageIndex = 0;
    bool FReverting = false;
};
