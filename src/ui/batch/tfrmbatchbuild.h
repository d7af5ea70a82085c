#pragma once

#include "core/batch/tbatchbuild.h"

#include <QDialog>
#include <QStringList>

class IDesktop;
class IOutputFolder;
class IPrompter;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TQFOptions;
class TSQLiteDB;

// "Build from table": one document per row of a CSV table or per saved
// profile, from the template of a work page in the formatting set on it.
// The batch runs inside the dialog with a progress bar and Cancel; a list
// of every row's result follows.
class TfrmBatchBuild : public QDialog {
    Q_OBJECT
public:
    // job: the page's template, labels, merge mode and the values typed on
    // the page for tags that a row has no column for; its folder, pattern and
    // format come from the dialog. database may be null (no profiles then);
    // options keeps the dialog's choices for the next time (nothing is kept
    // without it).
    TfrmBatchBuild(IPrompter &prompter, IDesktop *desktop, IOutputFolder &folder, TBatchJob job,
                   const QStringList &tagNames, TSQLiteDB *database, const QString &outputFolder, TQFOptions *options,
                   QWidget *parent = nullptr);
    ~TfrmBatchBuild() override;

    // Runs the batch with what the dialog holds; errors that stop it before
    // the first document go to the prompter. Returns at the end of the batch.
    void Build();
    bool IsRunning() const { return FRunning; }
    const QList<TBatchRowResult> &Results() const { return FResults; }

    QRadioButton *rbCsv;
    QLineEdit *edCsv;
    QPushButton *btnChooseCsv;
    QRadioButton *rbProfiles;
    // On: an empty cell (or profile value) leaves the tag the value typed on the page.
    QCheckBox *chKeepPageValues;
    QLineEdit *edFolder;
    QPushButton *btnChooseFolder;
    QLineEdit *edPattern;
    QComboBox *cbFormat;
    QLabel *lblFormatNote;
    QProgressBar *ProgressBar;
    QPushButton *btnBuild;
    QPushButton *btnCancel;
    QPushButton *btnOpenFolder;
    QPushButton *btnClose;
    QTreeWidget *lvResults;
    QLabel *lblSummary;

signals:
    // Every new position of the progress bar (for tests).
    void ProgressChanged(int done, int total);

public slots:
    void reject() override;

private:
    void chooseCsv();
    void chooseFolder();
    void updateControls();
    QList<TBatchRow> readRows(TBatchJob &job);
    void showResults();
    // The dialog opens with what it held at its last Build (kept in the settings).
    void restoreChoices();
    void storeChoices();
    // Gives each empty cell of rows the value typed on the page for its column's tag.
    void fillEmptyCells(QList<TBatchRow> &rows) const;

    IPrompter &FPrompter;
    IDesktop *FDesktop;
    IOutputFolder &FFolder;
    TBatchJob FJob;
    QStringList FTagNames;
    TSQLiteDB *FDatabase;
    TQFOptions *FOptions;
    int FProfileCount = 0;
    bool FRunning = false;
    bool FCancelRequested = false;
    QList<TBatchRowResult> FResults;
};
