/*
 * TWorkPage fills itself with a single TWorkArea and passes the area's cell, tag-button and build
 * signals up as its own signals, carrying the page as sender. It reads and writes the area's grid
 * through column 2, the value column, on rows from 1 on; row 0 is never read. A change to the grid
 * model marks the page as unsaved unless it happens inside quietly(), which loads, merge switches,
 * auto-fill and opened values use. The values from the last clear are kept for one undo. Saving,
 * opening, exporting and batch builds do nothing while the area is busy or has no tags.
 */
#include "ui/workpage/tworkpage.h"

#include "core/batch/tagexport.h"
#include "core/batch/tbatchbuild.h"
#include "core/batch/tdiskoutputfolder.h"
#include "core/db/tprofilesmanager.h"
#include "core/exception.h"
#include "core/platform/iprompter.h"
#include "core/settings/tqfoptions.h"
#include "core/tags/tagentries.h"
#include "core/tags/twordlabel.h"
#include "ui/batch/tfrmbatchbuild.h"
#include "ui/workpage/tstringgrid.h"
#include "ui/workpage/tworkarea.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <utility>

// The area is a child of this page, built with the same prompter, desktop and options, and the
// layout gives it the whole page with no margins.
TWorkPage::TWorkPage(IPrompter &prompter, IDesktop *desktop, TSQLiteDB *database, TQFOptions *options, QWidget *parent)
    : QWidget(parent),
      FPrompter(prompter),
      FDesktop(desktop),
      FArea(new TWorkArea(prompter, desktop, options, this)),
      FDatabase(database),
      FOptions(options)
{
    setObjectName(QStringLiteral("WorkPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FArea);
    connect(FArea, &TWorkArea::CellSelecting, this, &TWorkPage::WorkGridSelectCell);
    connect(FArea, &TWorkArea::PrevTagClicked, this, &TWorkPage::PrevTagRequested);
    connect(FArea, &TWorkArea::NextTagClicked, this, &TWorkPage::NextTagRequested);
    // A successful build counts the typed values as used, so the page stops reporting unsaved
    // values.
    connect(FArea, &TWorkArea::DocumentBuilt, this, [this](const QString &path, bool handedOver) {
        FUnsaved = false;
        emit OnDocumentBuilt(this, path, handedOver);
    });
    // Every edit of a grid cell marks the page unsaved, except edits made while FQuiet is set.
    connect(&FArea->WorkGrid->Model(), &QAbstractItemModel::dataChanged, this, [this] {
        if (!FQuiet)
            FUnsaved = true;
    });
}

// Sets FQuiet for the length of work and then puts back the earlier value, also when work throws.
// A nested call therefore leaves the outer call's quiet state in place.
void TWorkPage::quietly(const std::function<void()> &work)
{
    const bool wasQuiet = std::exchange(FQuiet, true);
    const auto restore = qScopeGuard([this, wasQuiet] { FQuiet = wasQuiet; });
    work();
}

TWorkPage::~TWorkPage()
{
    // The work area is a child, destroyed after this object: what it signals
    // while it goes (the grid emptied) must not reach this page any more.
    FArea->WorkGrid->Model().disconnect(this);
    FArea->disconnect(this);
}

void TWorkPage::LoadTemplate(const QString &fileName, bool mergeTags)
{
    const QString previous = FArea->TemplateFileName();
    // If the load throws, the flag and the undo list below are kept as they were and no load is
    // reported.
    quietly([&] { FArea->LoadTemplate(fileName, mergeTags); });
    // A repeated load of the same file only reports it; it is no new load.
    if (previous != fileName) {
        FUnsaved = false;
        FClearedValues.clear();
        emit OnTemplateLoaded(this, fileName);
    }
}

void TWorkPage::BuildDocument()
{
    if (IsBusy() || !HasTemplate() || !confirmEmptyTags())
        return;
    FArea->BuildDocument();
}

// Returns whether the build may go on. It asks only when the option is on or there are no options,
// and only when at least one tag row has an empty value. For example, 3 such rows give "3 tags
// have no value…". Ticking "don't ask again" turns the option off only when the user chose to
// build.
bool TWorkPage::confirmEmptyTags()
{
    if (FOptions && !FOptions->GetAskEmptyTags())
        return true;
    int empty = 0;
    for (int r = 1; r < FArea->WorkGrid->RowCount(); ++r)
        if (FArea->WorkGrid->Object(r) && FArea->WorkGrid->Cell(2, r).isEmpty())
            ++empty;
    if (empty == 0)
        return true;
    // An empty tag is removed with its brackets: "Dear {{Name}}," becomes
    // "Dear ,", which the user should see coming.
    const QString text = empty == 1 ? tr("1 tag has no value and will be removed. Build anyway?")
                                    : tr("%1 tags have no value and will be removed. Build anyway?").arg(empty);
    bool dontAskAgain = false;
    const bool build = FPrompter.confirmDontAskAgain(QStringLiteral("Quillform"), text, &dontAskAgain);
    if (build && dontAskAgain && FOptions)
        FOptions->SetAskEmptyTags(false);
    return build;
}

bool TWorkPage::IsBusy() const
{
    return FArea->IsBusy();
}

// Column 1 can never become current. Rows that carry a tag report it and mark it in the preview;
// other rows only repaint.
void TWorkPage::WorkGridSelectCell(int column, int row, bool &allow)
{
    FArea->WorkGrid->viewport()->update();
    if (column == 1) {
        allow = false;
        return;
    }
    if (TWordLabel *label = FArea->WorkGrid->Object(row)) {
        emit OnTagSelected(this, label);
        FArea->SelectRowInPreview(row);
    }
}

TWordLabel *TWorkPage::SelectedTag() const
{
    return FArea->WorkGrid->Object(FArea->WorkGrid->Row());
}

// Does nothing when the current row has no tag. Formatting lives on the label and not in the grid
// model, so the page is marked unsaved here by hand. ValuesChanged lets a filled preview catch up.
void TWorkPage::changeSelectedTag(const std::function<void(TWordLabel &)> &change, bool repaint)
{
    TWordLabel *label = SelectedTag();
    if (!label)
        return;
    change(*label);
    FUnsaved = true;
    if (repaint)
        FArea->WorkGrid->viewport()->update();
    FArea->ValuesChanged();
}

void TWorkPage::ToggleTagBold()
{
    // XOR flips just this style bit, so a second call undoes the first.
    changeSelectedTag([](TWordLabel &l) { l.Font.Style ^= TFontStyle::Bold; }, true);
}

void TWorkPage::ToggleTagItalic()
{
    changeSelectedTag([](TWordLabel &l) { l.Font.Style ^= TFontStyle::Italic; }, true);
}

void TWorkPage::ToggleTagUnderline()
{
    changeSelectedTag([](TWordLabel &l) { l.Font.Style ^= TFontStyle::Underline; }, true);
}

void TWorkPage::ToggleTagStrikeOut()
{
    changeSelectedTag([](TWordLabel &l) { l.Font.Style ^= TFontStyle::StrikeOut; }, true);
}

void TWorkPage::SetTagFontName(const QString &name)
{
    changeSelectedTag([&name](TWordLabel &l) { l.Font.Name = name; }, true);
}

void TWorkPage::SetTagFontSize(double size)
{
    changeSelectedTag([size](TWordLabel &l) { l.Font.Size = size; }, false);
}

void TWorkPage::SetTagFontColor(quint32 color)
{
    changeSelectedTag([color](TWordLabel &l) { l.Font.Color = color; }, true);
}

void TWorkPage::SetTagHighlight(quint32 color)
{
    changeSelectedTag([color](TWordLabel &l) { l.SetHighlightColor(color); }, true);
}

void TWorkPage::ClearValues()
{
    // The values are kept in row order: row r goes to index r - 1.
    QStringList values;
    bool any = false;
    for (int r = 1; r < FArea->WorkGrid->RowCount(); ++r) {
        values << FArea->WorkGrid->Cell(2, r);
        any = any || !values.last().isEmpty();
    }
    // Clearing an empty grid again must not lose what the first clear kept.
    if (!any)
        return;
    FClearedValues = values;
    FArea->ClearValues();
}

void TWorkPage::UndoClearValues()
{
    // The kept list is taken away, so a second undo does nothing. A cell is only written when it
    // is still empty, so values typed since the clear are kept. Rows past the end of the list stay
    // as they are. These writes are not quiet and mark the page unsaved.
    const QStringList values = std::exchange(FClearedValues, {});
    for (int r = 1; r < FArea->WorkGrid->RowCount() && r <= values.size(); ++r)
        if (FArea->WorkGrid->Cell(2, r).isEmpty())
            FArea->WorkGrid->SetCell(2, r, values[r - 1]);
}

bool TWorkPage::HasUnsavedValues() const
{
    // Even when flagged, a grid whose values are all empty has nothing to lose.
    if (!FUnsaved)
        return false;
    for (int r = 1; r < FArea->WorkGrid->RowCount(); ++r)
        if (!FArea->WorkGrid->Cell(2, r).isEmpty())
            return true;
    return false;
}

void TWorkPage::NextTag()
{
    const int row = FArea->WorkGrid->Row();
    // Moves to the value cell of the next row and stays put on the last row.
    if (row < FArea->WorkGrid->RowCount() - 1)
        FArea->WorkGrid->SetCurrentCell(2, row + 1);
}

void TWorkPage::PrevTag()
{
    const int row = FArea->WorkGrid->Row();
    // Stops at row 1, the first row that is read.
    if (row > 1)
        FArea->WorkGrid->SetCurrentCell(2, row - 1);
}

void TWorkPage::SetMergeTags(bool merged)
{
    // Undo data is indexed by row, and switching the layout changes the rows.
    if (merged != FArea->MergeTags())
        FClearedValues.clear(); // the rows they belonged to are gone
    quietly([&] { FArea->SetMergeTags(merged); });
}

void TWorkPage::SetShowValues(bool on)
{
    FArea->SetShowValues(on);
}

bool TWorkPage::MergeTags() const
{
    return FArea->MergeTags();
}

void TWorkPage::SetStatusText(const QString &text)
{
    FArea->SetStatusText(text);
}

// A profile id of 0 or less is ignored, and no open database throws. The values are written
// quietly, so an auto-fill alone does not count as unsaved work.
void TWorkPage::AutoFill(int profileId)
{
    if (profileId <= 0)
        return;
    if (!FDatabase)
        throw Exception(tr("No profile database is open."));
    TAutoFillTags tags;
    TProfilesManager(*FDatabase).GetAutoFillTags(profileId, tags);
    quietly([&] {
        for (const TTagData &tag : tags)
            FArea->SetTagValue(tag.TagName, tag.TagValue);
    });
}

bool TWorkPage::HasTemplate() const
{
    return !FArea->TemplateFileName().isEmpty();
}

bool TWorkPage::HasTags() const
{
    // A loaded template with an empty tag list has a template but no tags.
    return !FArea->TemplateFileName().isEmpty() && FArea->Labels() && FArea->Labels()->Count() > 0;
}

QStringList TWorkPage::TagNames() const
{
    return FArea->Labels() ? DistinctTagNames(*FArea->Labels()) : QStringList();
}

QList<QPair<QString, TTagEntry>> TWorkPage::TagEntries() const
{
    QList<QPair<QString, TTagEntry>> entries;
    const bool merged = FArea->MergeTags();
    for (int r = 1; r < FArea->WorkGrid->RowCount(); ++r) {
        const TWordLabel *label = FArea->WorkGrid->Object(r);
        if (!label)
            continue;
        // The key gets an occurrence suffix only per occurrence and after the first one. For
        // example, the third Name in per-occurrence mode becomes "Name#3", while in merged mode
        // every row gives "Name".
        const QString key = merged || label->Occurrence == 1
            ? label->TagName
            : label->TagName + QLatin1Char('#') + QString::number(label->Occurrence);
        entries.append({key, TTagEntry{FArea->WorkGrid->Cell(2, r), TFormatOverride::Of(*label)}});
    }
    return entries;
}

QStringList TWorkPage::ApplyEntries(const TTagEntries &entries)
{
    const bool perOccurrence = !FArea->MergeTags();
    for (int r = 1; r < FArea->WorkGrid->RowCount(); ++r) {
        TWordLabel *label = FArea->WorkGrid->Object(r);
        if (!label)
            continue;
        bool found = false;
        // Only a value found in the entries overwrites the cell. The formatting from the entries
        // is applied to every tag row, whether or not a value was found.
        const QString value = entries.ValueFor(*label, perOccurrence, &found);
        if (found)
            FArea->WorkGrid->SetCell(2, r, value);
        entries.FormatFor(*label, perOccurrence).ApplyTo(*label);
    }
    FArea->WorkGrid->viewport()->update();
    FArea->ValuesChanged();
    // Returns the entry keys that match none of the template's distinct tag names.
    return entries.UnmatchedKeys(TagNames());
}

QString TWorkPage::valuesFileSuggestion() const
{
    // completeBaseName drops only the last suffix, so "letter.v2.docx" gives "letter.v2.json" in
    // the output folder.
    return QDir(FArea->OutputFolder())
        .filePath(QFileInfo(FArea->TemplateFileName()).completeBaseName() + QStringLiteral(".json"));
}

bool TWorkPage::SaveValues()
{
    if (IsBusy() || !HasTags())
        return false;
    const std::optional<QString> path =
        FPrompter.chooseSaveFile(tr("Values (*.json)"), valuesFileSuggestion(), nullptr);
    if (!path)
        return false;
    // A chosen name without an extension gets ".json"; any other extension is left as typed.
    const QString file = QFileInfo(*path).suffix().isEmpty() ? *path + QStringLiteral(".json") : *path;
    WriteExportFile(file, TagEntriesJson(TagEntries()));
    // The values are on disk now, so they no longer count as unsaved.
    FUnsaved = false;
    SetStatusText(tr("Values saved to %1").arg(QFileInfo(file).fileName()));
    return true;
}

void TWorkPage::OpenValues()
{
    if (IsBusy() || !HasTags())
        return;
    const std::optional<QString> path = FPrompter.chooseOpenFile(tr("Values (*.json);;All files (*)"));
    if (!path)
        return;
    QStringList unknown;
    // Values read from a file are not typed work, so they do not mark the page unsaved.
    quietly([&] { unknown = ApplyEntries(ReadTagEntries(*path)); });
    SetStatusText(tr("Values loaded from %1").arg(QFileInfo(*path).fileName()));
    if (!unknown.isEmpty())
        FPrompter.showMessage(tr("%1 holds values for names this template has no tag for: %2")
                                  .arg(QFileInfo(*path).fileName(), unknown.join(QStringLiteral(", "))));
}

void TWorkPage::BuildFromTable()
{
    if (IsBusy() || !HasTags())
        return;
    // A tag that a row has no column for takes what is typed on the page.
    QHash<const TWordLabel *, QString> typed;
    for (int r = 1; r < FArea->WorkGrid->RowCount(); ++r)
        if (const TWordLabel *label = FArea->WorkGrid->Object(r))
            typed.insert(label, FArea->WorkGrid->Cell(2, r));
    TBatchJob job;
    job.TemplateFileName = FArea->TemplateFileName();
    job.Labels = FArea->Labels();
    job.MergeTags = FArea->MergeTags();
    job.Stories = FArea->AllStories() ? TStories::All : TStories::Main;
    job.ConverterTimeoutMs = FArea->ConverterTimeoutMs();
    // The lambda holds its own copy of the map; a label that is not in it yields an empty string.
    job.Fallback = [typed](const TWordLabel &label) { return typed.value(&label); };
    TDiskOutputFolder folder;
    // exec runs the dialog to the end before this method returns, so the job's pointer to the
    // area's labels is only used while the page still exists.
    TfrmBatchBuild dialog(FPrompter, FDesktop, folder, std::move(job), TagNames(), FDatabase, FArea->OutputFolder(),
                          FOptions, this);
    dialog.exec();
}

void TWorkPage::ExportTags()
{
    if (IsBusy() || !HasTags())
        return;
    const QString csvFilter = tr("CSV header row (*.csv)");
    const QString jsonFilter = tr("JSON names, values and formatting (*.json)");
    QString chosenFilter = csvFilter;
    const QString suggested =
        QDir(FArea->OutputFolder())
            .filePath(QFileInfo(FArea->TemplateFileName()).completeBaseName() + QStringLiteral(".csv"));
    std::optional<QString> path =
        FPrompter.chooseSaveFile(csvFilter + QStringLiteral(";;") + jsonFilter, suggested, &chosenFilter);
    if (!path)
        return;
    // The extension decides; without one, the filter left chosen does.
    const QString suffix = QFileInfo(*path).suffix().toLower();
    // A ".json" or ".csv" extension, in any case, decides the format. Any other extension is kept
    // and the filter's extension is added, so "tags.txt" with the CSV filter becomes
    // "tags.txt.csv".
    bool json = suffix == QLatin1String("json");
    if (suffix != QLatin1String("json") && suffix != QLatin1String("csv")) {
        json = chosenFilter == jsonFilter;
        *path += json ? QStringLiteral(".json") : QStringLiteral(".csv");
    }
    // The byte order mark tells spreadsheets that the names are UTF-8.
    const QByteArray bytes =
        json ? TagEntriesJson(TagEntries()) : QByteArray("\xEF\xBB\xBF") + CsvLine(TagNames()).toUtf8() + "\r\n";
    WriteExportFile(*path, bytes);
    SetStatusText(tr("Tags exported to %1").arg(QFileInfo(*path).fileName()));
}
