/*
 * Builds one document per row of a CSV table or per saved profile, starting from the template job
 * it is given. The constructor lays out the widgets, puts back the choices stored in the options,
 * and then enables the controls to match. Build saves the choices, copies the job, reads the rows
 * and fills empty cells from the page when asked. It then runs RunBatch with a progress callback
 * that keeps events flowing and reports the cancel request. FRunning is the state shared by Build,
 * reject and updateControls, and FResults feeds both the result list and the Open folder button.
 */
#include "ui/batch/tfrmbatchbuild.h"

#include "core/batch/tcsvtable.h"
#include "core/batch/toutputformat.h"
#include "core/db/tprofilesmanager.h"
#include "core/exception.h"
#include "core/platform/idesktop.h"
#include "core/platform/iprompter.h"
#include "core/settings/tqfoptions.h"
#include "core/tags/tagvalues.h"
#include "core/tags/tlabelslist.h"
#include "core/tags/twordlabel.h"
#include "ui/support/showingerrors.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Pairs a combo caption with the output format it selects.
struct TFormatChoice {
    const char *Caption;
    TOutputFormat Format;
};

// The combo's item indexes follow this order: the constructor disables items by index (0 for
// .docx, 2 for PDF, 3 for ODT) and selects 1 (RTF) for an RTF template, so any reordering must
// change those numbers too.
const TFormatChoice FormatChoices[] = {
    {"Word document (.docx)", TOutputFormat::Docx},
    {"Rich Text (.rtf)", TOutputFormat::Rtf},
    {"PDF (.pdf)", TOutputFormat::Pdf},
    {"OpenDocument text (.odt)", TOutputFormat::Odt},
};

// Has an effect only when the combo's model is a QStandardItemModel, which is QComboBox's default
// model; with any other model it does nothing.
void setItemEnabled(QComboBox *combo, int index, bool enabled)
{
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    if (QStandardItem *item = model ? model->item(index) : nullptr)
        item->setEnabled(enabled);
}

// Gives 0 when there is no database or counting throws; the constructor uses that zero to disable
// the profiles source.
int profileCount(TSQLiteDB *database)
{
    if (!database)
        return 0;
    try {
        return TProfilesManager(*database).Count();
    } catch (const std::exception &) {
        return 0; // the source is offered only when profiles can be read
    }
}

} // namespace

// Widgets are created first. restoreChoices then runs before updateControls, so the Build button
// and the enabling follow the restored texts.
TfrmBatchBuild::TfrmBatchBuild(IPrompter &prompter, IDesktop *desktop, IOutputFolder &folder, TBatchJob job,
                               const QStringList &tagNames, TSQLiteDB *database, const QString &outputFolder,
                               TQFOptions *options, QWidget *parent)
    : QDialog(parent),
      FPrompter(prompter),
      FDesktop(desktop),
      FFolder(folder),
      FJob(std::move(job)),
      FTagNames(tagNames),
      FDatabase(database),
      FOptions(options)
{
    setObjectName(QStringLiteral("frmBatchBuild"));
    setWindowTitle(tr("Build from table - %1").arg(QFileInfo(FJob.TemplateFileName).fileName()));
    resize(620, 520);

    auto *source = new QGroupBox(tr("Values"), this);
    rbCsv = new QRadioButton(tr("&CSV file (header row = tag names):"), source);
    rbCsv->setObjectName(QStringLiteral("rbCsv"));
    edCsv = new QLineEdit(source);
    edCsv->setObjectName(QStringLiteral("edCsv"));
    btnChooseCsv = new QPushButton(tr("Choose..."), source);
    btnChooseCsv->setObjectName(QStringLiteral("btnChooseCsv"));
    // Counted once, here; updateControls relies on this value to keep the profiles radio disabled
    // while there are none.
    FProfileCount = profileCount(FDatabase);
    rbProfiles = new QRadioButton(tr("Saved &profiles (%1, one document each)").arg(FProfileCount), source);
    rbProfiles->setObjectName(QStringLiteral("rbProfiles"));
    rbProfiles->setEnabled(FProfileCount > 0);
    // CSV is the default source; restoreChoices may switch to profiles.
    rbCsv->setChecked(true);
    auto *sourceLayout = new QGridLayout(source);
    sourceLayout->addWidget(rbCsv, 0, 0, 1, 2);
    sourceLayout->addWidget(edCsv, 1, 0);
    sourceLayout->addWidget(btnChooseCsv, 1, 1);
    sourceLayout->addWidget(rbProfiles, 2, 0, 1, 2);
    auto *note = new QLabel(tr("Tags that the table has no column for keep the values typed on the page."), source);
    note->setWordWrap(true);
    sourceLayout->addWidget(note, 3, 0, 1, 2);
    // A table made from the exported header has a column for every tag; its
    // empty cells would wipe what the page holds (a sender block) unless kept.
    chKeepPageValues = new QCheckBox(tr("&Empty cells keep the page's value"), source);
    chKeepPageValues->setObjectName(QStringLiteral("chKeepPageValues"));
    chKeepPageValues->setChecked(true);
    sourceLayout->addWidget(chKeepPageValues, 4, 0, 1, 2);

    edFolder = new QLineEdit(outputFolder, this);
    edFolder->setObjectName(QStringLiteral("edFolder"));
    btnChooseFolder = new QPushButton(tr("Choose..."), this);
    btnChooseFolder->setObjectName(QStringLiteral("btnChooseFolder"));
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(edFolder, 1);
    folderRow->addWidget(btnChooseFolder);
    edPattern = new QLineEdit(this);
    edPattern->setObjectName(QStringLiteral("edPattern"));
    // This is only a placeholder (a template "letter.docx" shows "letter-{#}"). The field's text
    // stays empty, and Build passes that empty text on as NamePattern.
    edPattern->setPlaceholderText(QFileInfo(FJob.TemplateFileName).completeBaseName() + QStringLiteral("-{#}"));
    edPattern->setToolTip(tr("{Column} is the row's value of a column, {#} the row's number"));
    cbFormat = new QComboBox(this);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    for (const TFormatChoice &choice : FormatChoices)
        cbFormat->addItem(tr(choice.Caption), OutputFormatName(choice.Format));
    lblFormatNote = new QLabel(this);
    lblFormatNote->setObjectName(QStringLiteral("lblFormatNote"));
    lblFormatNote->setWordWrap(true);
    const bool rtfTemplate = BuiltExtensionFor(FJob.TemplateFileName) == QLatin1String("rtf");
    // PDF, ODT and an RTF template's .docx need LibreOffice.
    const bool libreOffice = LibreOfficeAvailable();
    // Without LibreOffice, an RTF template keeps only RTF enabled, and that is the item selected
    // below. A .docx template keeps .docx and RTF, with .docx selected.
    setItemEnabled(cbFormat, 0, !rtfTemplate || libreOffice);
    setItemEnabled(cbFormat, 2, libreOffice);
    setItemEnabled(cbFormat, 3, libreOffice);
    if (!libreOffice)
        lblFormatNote->setText(
            tr("PDF and ODT need LibreOffice, which is not installed "
               "(on Debian: libreoffice-writer-nogui)."));
    lblFormatNote->setVisible(!libreOffice);
    cbFormat->setCurrentIndex(rtfTemplate ? 1 : 0);

    auto *form = new QFormLayout;
    auto *folderLabel = new QLabel(tr("Output &folder:"), this);
    folderLabel->setBuddy(edFolder);
    form->addRow(folderLabel, folderRow);
    auto *patternLabel = new QLabel(tr("File &names:"), this);
    patternLabel->setBuddy(edPattern);
    form->addRow(patternLabel, edPattern);
    auto *formatLabel = new QLabel(tr("F&ormat:"), this);
    formatLabel->setBuddy(cbFormat);
    form->addRow(formatLabel, cbFormat);
    form->addRow(QString(), lblFormatNote);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // A 0..1 range at 0 shows an empty bar until the first progress call sets the real total.
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    lvResults = new QTreeWidget(this);
    lvResults->setObjectName(QStringLiteral("lvResults"));
    lvResults->setHeaderLabels({tr("Row"), tr("Source"), tr("Result")});
    lvResults->setRootIsDecorated(false);
    lvResults->header()->setStretchLastSection(true);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    // Selectable so the folder path in the summary can be copied.
    lblSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    btnBuild = new QPushButton(tr("&Build"), this);
    btnBuild->setObjectName(QStringLiteral("btnBuild"));
    btnBuild->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOpenFolder = new QPushButton(tr("Open folder"), this);
    btnOpenFolder->setObjectName(QStringLiteral("btnOpenFolder"));
    btnClose = new QPushButton(tr("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnOpenFolder);
    buttons->addStretch(1);
    buttons->addWidget(btnBuild);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(source);
    layout->addLayout(form);
    layout->addWidget(ProgressBar);
    layout->addWidget(lvResults, 1);
    layout->addWidget(lblSummary);
    layout->addLayout(buttons);

    connect(btnChooseCsv, &QPushButton::clicked, this, &TfrmBatchBuild::chooseCsv);
    connect(btnChooseFolder, &QPushButton::clicked, this, &TfrmBatchBuild::chooseFolder);
    connect(btnBuild, &QPushButton::clicked, this, &TfrmBatchBuild::Build);
    // Cancel only raises the flag; the progress callback in Build reads it between rows.
    connect(btnCancel, &QPushButton::clicked, this, [this] { FCancelRequested = true; });
    // Close goes through reject, which only cancels while a batch runs.
    connect(btnClose, &QPushButton::clicked, this, &TfrmBatchBuild::reject);
    connect(btnOpenFolder, &QPushButton::clicked, this, [this] {
        // Opens the folder as currently typed in the field.
        if (FDesktop)
            FDesktop->openDocument(edFolder->text().trimmed());
    });
    // A built row opens its document (double-click or Enter).
    connect(lvResults, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        // showResults stores each row's output path here; a row with an empty path is ignored.
        const QString path = item->data(0, Qt::UserRole).toString();
        if (FDesktop && !path.isEmpty())
            FDesktop->openDocument(path);
    });
    // Only rbCsv is connected. The two radios share a parent and are auto-exclusive, so checking
    // profiles also toggles rbCsv off and triggers this update.
    connect(rbCsv, &QRadioButton::toggled, this, &TfrmBatchBuild::updateControls);
    connect(edCsv, &QLineEdit::textChanged, this, &TfrmBatchBuild::updateControls);
    connect(edFolder, &QLineEdit::textChanged, this, &TfrmBatchBuild::updateControls);
    restoreChoices();
    updateControls();
}

// Each choice is read by key and applied only where it still fits the dialog's current state.
void TfrmBatchBuild::restoreChoices()
{
    if (!FOptions)
        return;
    try {
        edCsv->setText(FOptions->GetBatchChoice(QStringLiteral("Source")));
        // Profiles are restored only when the radio is enabled, that is, when profiles exist.
        if (FOptions->GetBatchChoice(QStringLiteral("Profiles")) == QLatin1String("1") && rbProfiles->isEnabled())
            rbProfiles->setChecked(true);
        // An empty stored folder keeps the outputFolder passed to the constructor.
        if (const QString folder = FOptions->GetBatchChoice(QStringLiteral("Folder")); !folder.isEmpty())
            edFolder->setText(folder);
        edPattern->setText(FOptions->GetBatchChoice(QStringLiteral("Pattern")));
        const int format = cbFormat->findData(FOptions->GetBatchChoice(QStringLiteral("Format")));
        // A stored format is applied only if it is found and its item is enabled; a stored PDF
        // choice without LibreOffice leaves the default selected.
        if (format >= 0 && qobject_cast<QStandardItemModel *>(cbFormat->model())->item(format)->isEnabled())
            cbFormat->setCurrentIndex(format);
        // Any value but "0", including a choice never stored, leaves the box checked, which
        // matches its default.
        chKeepPageValues->setChecked(FOptions->GetBatchChoice(QStringLiteral("KeepPageValues")) != QLatin1String("0"));
    } catch (const std::exception &) {
        // A stored choice of the wrong type only costs the user a retyping.
    }
}

// Called at the start of Build, so the choices are saved even when the build then fails. Profiles
// are written as "1" or empty, which is what restoreChoices compares with.
void TfrmBatchBuild::storeChoices()
{
    if (!FOptions)
        return;
    RunShowingErrors(FPrompter, [this] {
        FOptions->SetBatchChoice(QStringLiteral("Source"), edCsv->text().trimmed());
        FOptions->SetBatchChoice(QStringLiteral("Profiles"), rbProfiles->isChecked() ? QStringLiteral("1") : QString());
        FOptions->SetBatchChoice(QStringLiteral("Folder"), edFolder->text().trimmed());
        FOptions->SetBatchChoice(QStringLiteral("Pattern"), edPattern->text());
        FOptions->SetBatchChoice(QStringLiteral("Format"), cbFormat->currentData().toString());
        FOptions->SetBatchChoice(QStringLiteral("KeepPageValues"),
                                 chKeepPageValues->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

// Does nothing unless the job has both Labels and Fallback. Example: labels Name (empty), Name
// ("Ann") and City ("Oslo") give typed = [Name→Ann, City→Oslo]. A row with columns " Name " and
// "Zip" and two empty cells then gets "Ann" in the first cell, while Zip stays empty. Cells beyond
// the column count are never touched.
void TfrmBatchBuild::fillEmptyCells(QList<TBatchRow> &rows) const
{
    if (!FJob.Labels || !FJob.Fallback)
        return;
    // The page's value of each tag: the first occurrence that has one.
    QList<QPair<QString, QString>> typed;
    for (const TWordLabel *label : *FJob.Labels) {
        const QString value = FJob.Fallback(*label);
        if (value.isEmpty())
            continue;
        bool known = false;
        // SameTagName decides duplicates, so only the first non-empty value of each tag is kept.
        for (const auto &[name, _] : typed)
            known = known || SameTagName(name, label->TagName);
        if (!known)
            typed.append({label->TagName, value});
    }
    for (TBatchRow &row : rows)
        for (qsizetype i = 0; i < row.Cells.size() && i < row.Columns.size(); ++i) {
            if (!row.Cells[i].isEmpty())
                continue;
            for (const auto &[name, value] : typed)
                if (SameTagName(name, row.Columns[i].trimmed())) {
                    row.Cells[i] = value;
                    break;
                }
        }
}

TfrmBatchBuild::~TfrmBatchBuild() = default;

// Escape and the Close button both end here.
void TfrmBatchBuild::reject()
{
    // Closing while the batch runs stops it; the dialog stays for the summary.
    if (FRunning) {
        FCancelRequested = true;
        return;
    }
    QDialog::reject();
}

void TfrmBatchBuild::updateControls()
{
    // Everything is first set from FRunning alone; the lines below then narrow particular
    // controls.
    for (QWidget *w : std::initializer_list<QWidget *>{rbCsv, rbProfiles, edFolder, btnChooseFolder, edPattern,
                                                       cbFormat, btnClose, chKeepPageValues})
        w->setEnabled(!FRunning);
    rbProfiles->setEnabled(!FRunning && FProfileCount > 0);
    edCsv->setEnabled(!FRunning && rbCsv->isChecked());
    btnChooseCsv->setEnabled(!FRunning && rbCsv->isChecked());
    // Build needs a source (profiles, or a non-empty CSV path) and an output folder.
    const bool sourceReady = rbProfiles->isChecked() || !edCsv->text().trimmed().isEmpty();
    btnBuild->setEnabled(!FRunning && sourceReady && !edFolder->text().trimmed().isEmpty());
    btnCancel->setEnabled(FRunning);
    // Open folder needs a desktop and the results of a finished run.
    btnOpenFolder->setEnabled(!FRunning && FDesktop && !FResults.isEmpty());
}

void TfrmBatchBuild::chooseCsv()
{
    if (const auto path = FPrompter.chooseOpenFile(tr("CSV tables (*.csv *.txt)")))
        edCsv->setText(*path);
}

void TfrmBatchBuild::chooseFolder()
{
    if (const auto path = FPrompter.chooseFolder(tr("Output folder"), edFolder->text()))
        edFolder->setText(*path);
}

// Errors from the profile or CSV reading propagate to Build, which shows them.
QList<TBatchRow> TfrmBatchBuild::readRows(TBatchJob &job)
{
    if (rbProfiles->isChecked()) {
        if (!FDatabase)
            throw Exception(tr("No profile database is open."));
        return BatchRowsFromProfiles(*FDatabase, FTagNames);
    }
    const TCsvTable table = ReadCsvFile(edCsv->text().trimmed());
    for (const QString &column : table.Header)
        job.Columns << column << column.trimmed();
    return BatchRowsFromCsv(table, FTagNames);
}

void TfrmBatchBuild::Build()
{
    // The guard blocks a second run that processEvents inside the progress callback could
    // otherwise start.
    if (FRunning || !btnBuild->isEnabled())
        return;
    storeChoices();
    // The job is copied so that FJob stays untouched for the next build.
    TBatchJob job = FJob;
    job.OutputFolder = edFolder->text().trimmed();
    job.NamePattern = edPattern->text();
    // An unknown format name falls back to Native.
    job.Format = OutputFormatFromName(cbFormat->currentData().toString()).value_or(TOutputFormat::Native);
    FResults.clear();
    lvResults->clear();
    lblSummary->clear();
    FCancelRequested = false;
    FRunning = true;
    updateControls();
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        QList<TBatchRow> rows = readRows(job);
        if (chKeepPageValues->isChecked())
            fillEmptyCells(rows);
        // max(total, 1) keeps the range from becoming 0..0 when there are no rows. The callback's
        // result carries the cancel request back to RunBatch.
        FResults = RunBatch(job, rows, FFolder, [this](int done, int total) {
            ProgressBar->setRange(0, qMax(total, 1));
            ProgressBar->setValue(done);
            emit ProgressChanged(done, total);
            // Keeps the window painted and the Cancel button working.
            QCoreApplication::processEvents();
            return !FCancelRequested;
        });
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        FRunning = false;
        updateControls();
        FPrompter.showError(ErrorText(e));
        return;
    }
    QApplication::restoreOverrideCursor();
    FRunning = false;
    showResults();
    updateControls();
}

// Adds one list row per result and tallies the statuses. Example: 3 built, 1 failed and none
// cancelled give "3 documents built, 1 row failed in <folder>.". The bar is filled even after a
// cancel.
void TfrmBatchBuild::showResults()
{
    int built = 0, failed = 0, cancelled = 0;
    for (const TBatchRowResult &r : FResults) {
        QString text;
        switch (r.Status) {
        case TBatchStatus::Built:
            ++built;
            text = QFileInfo(r.OutputPath).fileName();
            break;
        case TBatchStatus::Failed:
            ++failed;
            text = tr("Failed: %1").arg(r.Error);
            break;
        case TBatchStatus::Cancelled:
            ++cancelled;
            text = tr("Cancelled");
            break;
        }
        auto *item = new QTreeWidgetItem(lvResults, {QString::number(r.Number), r.Source, text});
        item->setToolTip(2, r.Status == TBatchStatus::Built ? r.OutputPath : text);
        item->setData(0, Qt::UserRole, r.OutputPath);
    }
    // Singular and plural are chosen here in code, while the cancelled count has a single form.
    QString summary = built == 1 ? tr("1 document built") : tr("%1 documents built").arg(built);
    if (failed)
        summary += failed == 1 ? tr(", 1 row failed") : tr(", %1 rows failed").arg(failed);
    if (cancelled)
        summary += tr(", %1 cancelled").arg(cancelled);
    lblSummary->setText(summary + tr(" in %1.").arg(QDir::toNativeSeparators(edFolder->text().trimmed())));
    ProgressBar->setValue(ProgressBar->maximum());
}
