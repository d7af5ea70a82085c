/*
 * One work page: it loads a template, lists its tags in a grid with a value column, shows the
 * template's preview and check findings, and builds the filled document. LoadTemplate keeps the
 * scan's labels in FLabels and the first occurrence of each tag in FMergedLabels; the grid shows
 * one row per label or per tag, each pointing at its label. Value edits restart a short timer
 * whose RefillPreview shows the preview with the values filled in. FBusy, set by TBusyGuard, keeps
 * a load or build from starting while another runs during the event processing they allow.
 */
#include "ui/workpage/tworkarea.h"

#include "core/docengine/tflowdocument.h"
#include "core/platform/idesktop.h"
#include "core/platform/iprompter.h"
#include "core/settings/tqfoptions.h"
#include "core/tags/documentbuild.h"
#include "core/tags/tagvalues.h"
#include "core/tags/templateload.h"
#include "core/tags/twordlabel.h"
#include "core/tags/twordreport.h"
#include "ui/workpage/previewimporter.h"
#include "ui/workpage/tfilledpreview.h"
#include "ui/workpage/tfindingspanel.h"
#include "ui/workpage/tstringgrid.h"
#include "ui/workpage/ttagcellpainter.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <optional>
#include <utility>

namespace {

// Rows are filled in slices so that a grid of thousands of rows is filled
// quickly and the window still repaints while it fills.
constexpr int RowsPerEventSlice = 256;
// The pause in typing after which the preview with values follows.
constexpr int kRefillPauseMs = 150;

} // namespace

// Marks the page busy with the wait cursor, and undoes both on every path.
class TWorkArea::TBusyGuard {
public:
    // FBusy is set first, so LoadTemplate, BuildDocument and RefillPreview back off while window
    // events are processed.
    explicit TBusyGuard(TWorkArea &area) : FArea(area)
    {
        FArea.FBusy = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TBusyGuard()
    {
        // The destructor also runs when the load or build throws, so the bar, cursor and flag are
        // undone then too, and each override cursor set here is restored once.
        FArea.ProgressBar->hide();
        QApplication::restoreOverrideCursor();
        FArea.FBusy = false;
    }

private:
    TWorkArea &FArea;
};

TWorkArea::TWorkArea(IPrompter &prompter, IDesktop *desktop, TQFOptions *options, QWidget *parent)
    : QWidget(parent), FPrompter(prompter), FDesktop(desktop), FOptions(options)
{
    setObjectName(QStringLiteral("WorkArea"));
    resize(629, 407);

    WorkGrid = new TStringGrid(this);
    WorkGrid->setObjectName(QStringLiteral("WorkGrid"));
    // The heading row plus one empty data row, the same shape ResetGrid leaves.
    WorkGrid->SetRowCount(2);
    WorkGrid->SetCell(0, 0, QStringLiteral("N"));
    WorkGrid->SetCell(1, 0, QStringLiteral("Tags"));
    WorkGrid->SetCell(2, 0, QStringLiteral("Values"));
    WorkGrid->SetColWidth(0, 25);
    WorkGrid->SetColWidth(1, 101);
    // The value column gets what the other two leave, at least 40 pixels; columnWidthsChanged
    // refits it once the viewport has its real width.
    WorkGrid->SetColWidth(2, qMax(40, WorkGrid->width() - 25 - 101 - 5));
    FCellPainter = std::make_unique<TTagCellPainter>(*WorkGrid);
    // The painter reads FMergeTags and FLabels each time a cell is drawn, so a mode switch or a
    // new load shows at the next repaint.
    WorkGrid->SetCellPainter([this](QPainter &p, int c, int r, const QRect &rect, bool selected) {
        FCellPainter->paint(p, c, r, rect, selected, FMergeTags, FLabels.get());
    });

    GroupBox1 = new QGroupBox(tr("View"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ViewContainer = new QTextEdit(GroupBox1);
    ViewContainer->setObjectName(QStringLiteral("ViewContainer"));
    ViewContainer->setReadOnly(true);
    ViewContainer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette palette = ViewContainer->palette();
    // The selection marks the current tag: the active-caption gradient's colour.
    palette.setColor(QPalette::Highlight, QColor(0xB9, 0xD1, 0xEA));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xB9, 0xD1, 0xEA));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    ViewContainer->setPalette(palette);
    auto *viewLayout = new QVBoxLayout(GroupBox1);
    viewLayout->setContentsMargins(4, 4, 4, 4);
    viewLayout->addWidget(ViewContainer);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    FindingsPanel = new TFindingsPanel(this);
    Splitter1->addWidget(WorkGrid);
    Splitter1->addWidget(FindingsPanel);
    Splitter1->addWidget(GroupBox1);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setStretchFactor(2, 1);
    // The findings panel keeps its place in the splitter and does not stretch; it hides itself
    // while it has nothing to show.
    Splitter1->setCollapsible(1, false);
    Splitter1->setSizes({210, 80, 197});
    connect(FindingsPanel, &TFindingsPanel::FindingActivated, this, &TWorkArea::SelectFinding);

    StatusPanel = new QWidget(this);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setFixedHeight(23);
    sBitBtn1 = new QPushButton(tr("Prev tag"), StatusPanel);
    sBitBtn1->setObjectName(QStringLiteral("sBitBtn1"));
    sBitBtn1->setFixedWidth(75);
    sBitBtn1->setToolTip(tr("Previous tag"));
    sBitBtn2 = new QPushButton(tr("Next tag"), StatusPanel);
    sBitBtn2->setObjectName(QStringLiteral("sBitBtn2"));
    sBitBtn2->setFixedWidth(75);
    sBitBtn2->setToolTip(tr("Next tag"));
    sBitBtn2->setLayoutDirection(Qt::RightToLeft); // the glyph stands on the right
    StatusText = new QLabel(StatusPanel);
    StatusText->setAlignment(Qt::AlignCenter);
    ProgressBar = new QProgressBar(StatusPanel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setFixedSize(200, 15);
    ProgressBar->setTextVisible(false);
    // The bar is not in the status layout; showProgressBar places it by hand over the status
    // panel.
    ProgressBar->hide();
    auto *statusLayout = new QHBoxLayout(StatusPanel);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(sBitBtn1);
    statusLayout->addWidget(StatusText, 1);
    statusLayout->addWidget(sBitBtn2);
    connect(sBitBtn1, &QPushButton::clicked, this, &TWorkArea::PrevTagClicked);
    connect(sBitBtn2, &QPushButton::clicked, this, &TWorkArea::NextTagClicked);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(StatusPanel);

    connect(WorkGrid, &TStringGrid::SelectCell, this, &TWorkArea::CellSelecting);
    connect(WorkGrid, &TStringGrid::ColWidthsChanged, this, &TWorkArea::columnWidthsChanged);
    connect(WorkGrid, &TStringGrid::EditRequested, this, &TWorkArea::EditValue);
    connect(WorkGrid, &TStringGrid::HoverCell, this, &TWorkArea::hoverCell);
    // Resize events of the grid's viewport come to eventFilter to refit the value column.
    WorkGrid->viewport()->installEventFilter(this);

    // Typing fills the preview again only once the user pauses.
    FRefillTimer = new QTimer(this);
    // Single-shot and restarted on every change: five characters typed 100 ms apart give one
    // refill, 150 ms after the last.
    FRefillTimer->setSingleShot(true);
    FRefillTimer->setInterval(kRefillPauseMs);
    connect(FRefillTimer, &QTimer::timeout, this, &TWorkArea::RefillPreview);
    // Any cell change, filling the grid included, counts as a value change.
    connect(&WorkGrid->Model(), &QAbstractItemModel::dataChanged, this, &TWorkArea::ValuesChanged);
}

bool TWorkArea::eventFilter(QObject *watched, QEvent *event)
{
    // The page's resize, and a scroll bar coming or going, reach the grid's
    // viewport last: the width rule needs its new width.
    if (watched == WorkGrid->viewport() && event->type() == QEvent::Resize)
        ApplyResizeWidthRule();
    // The event is only watched, never consumed.
    return QWidget::eventFilter(watched, event);
}

TWorkArea::~TWorkArea()
{
    // Stopped first so no refill runs against a grid being torn down.
    FRefillTimer->stop();
    // The grid refers to the labels: detach it before they go.
    ResetGrid();
    // The merged list holds labels taken from FLabels, so it goes before them.
    FMergedLabels.reset();
    FLabels.reset();
}

// ---- progress ----------------------------------------------------------------

void TWorkArea::showProgressBar()
{
    // Centred across the status panel, 4 pixels from its top: on a 600-pixel panel the 200-pixel
    // bar starts at x 200.
    ProgressBar->move(StatusPanel->width() / 2 - ProgressBar->width() / 2, 4);
    ProgressBar->setValue(0);
    ProgressBar->show();
    ProgressBar->raise();
}

void TWorkArea::setProgress(int position)
{
    // A repeated value returns early, so the costly event processing runs once per new position.
    if (ProgressBar->value() == position)
        return;
    ProgressBar->setValue(position);
    emit ProgressChanged(position);
    // Let the window repaint; the busy flag keeps other commands off this page.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---- loading -----------------------------------------------------------------

void TWorkArea::LoadTemplate(const QString &fileName, bool mergeTags)
{
    // A second load while one runs is ignored before a guard is made, since that guard would clear
    // FBusy on its way out while the first load still runs.
    if (FBusy)
        return;
    TBusyGuard busy(*this);
    // A repeat of the loaded file is only reported; the guard still restores the cursor.
    if (fileName == FTemplateFileName) {
        FPrompter.showMessage(QStringLiteral("Template %1 is already loaded.").arg(QFileInfo(fileName).fileName()));
        return;
    }
    // The name is taken before loading, and BuildDocument later builds from it.
    FTemplateFileName = fileName;
    // The rows let go of the old labels before FLabels is replaced below.
    ResetGrid();
    FindingsPanel->SetFindings({});
    FCheckedText.clear();
    showProgressBar();
    FMergeTags = mergeTags;
    // Kept so that BuildDocument fills the same stories the load scanned.
    FAllStories = FOptions && FOptions->GetFillAllStories();
    FMergedLabels = std::make_unique<TLabelsList>(false);
    TTemplateLoadOptions options;
    options.Brackets = brackets();
    options.AllStories = FAllStories;
    options.ConverterTimeoutMs = ConverterTimeoutMs();
    options.Preview = true;
    options.Check = true;
    // The check goes on beside the grid and the preview's import.
    TLoadedTemplate loaded = ::LoadTemplate(fileName, options, [this](int p) { setProgress(p); });
    FLabels = std::move(loaded.Labels);

    std::exception_ptr failure = loaded.Failure;
    if (!failure) {
        try {
            if (loaded.Found) {
                BuildMergedList();
                setProgress(50);
                const int n = int(FLabels->Count());
                int position = 50;
                // The other half of the bar goes in steps of 50/n: four labels give 62, 74, 86,
                // 98. With no labels i < n fails first so nothing divides by zero, and past 50
                // labels the step is 0 and the loop does nothing.
                for (int i = 0; i < n && 50 / n > 0; ++i) {
                    position += 50 / n;
                    setProgress(position);
                }
                FillGrid(mergeTags);
            } else {
                FPrompter.showMessage(QStringLiteral("In this document are not found labels."));
            }
        } catch (...) {
            // A failure in the grid is kept so that the preview and the check are still shown
            // before it is rethrown.
            failure = std::current_exception();
        }
    }

    try {
        // A preview failure lands in the same handler and is kept only when the grid had none.
        if (loaded.PreviewFailure)
            std::rethrow_exception(loaded.PreviewFailure);
        std::unique_ptr<QTextDocument> preview;
        if (loaded.PreviewFlow)
            preview = importPreview(*loaded.PreviewFlow);
        if (loaded.Check.valid())
            showCheck(loaded.Check.get());
        if (preview) {
            // The filled-preview builder takes the loaded document only when a preview was
            // imported.
            FFilled = std::make_unique<TFilledPreview>(loaded.TakeDocument());
            showTemplatePreview(preview.release());
        }
        // The first row's tag is selected in the preview, counting its first occurrence as 1, and
        // its value cell made current.
        SelectTagInPreview(WorkGrid->Cell(1, 1), 1);
        WorkGrid->SetCurrentCell(2, 1);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // The first failure is rethrown once everything that could be shown is shown; the guard then
    // undoes the busy state during unwinding.
    if (failure)
        std::rethrow_exception(failure);
}

void TWorkArea::showCheck(TTemplateCheckResult result)
{
    // A check that did not run leaves the panel with the empty findings set at the start of the
    // load.
    if (!result.Done)
        return;
    // The checked text is kept because SelectFinding measures the findings' positions in it.
    FCheckedText = std::move(result.Text);
    FindingsPanel->SetFindings(std::move(result.Findings));
}

std::unique_ptr<QTextDocument> TWorkArea::importPreview(const TFlowDocument &flow) const
{
    // Filled while detached: a document shown in the editor lays itself out
    // again after every insertion, which on a large template takes seconds.
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(ViewContainer->document()->defaultFont());
    ImportFlowDocument(flow, *document);
    return document;
}

void TWorkArea::showTemplatePreview(QTextDocument *document)
{
    // The view owns the document from here on.
    document->setParent(ViewContainer);
    // A filled preview of the old template no longer fits and is dropped.
    delete std::exchange(FFilledPreview, nullptr);
    QTextDocument *previous = std::exchange(FTemplatePreview, document);
    ViewContainer->setDocument(document);
    // The old template preview is deleted only after the view shows the new one, so the view never
    // holds a deleted document.
    delete previous;
    ViewContainer->moveCursor(QTextCursor::Start);
    // Filled once the load is over and the grid holds the new rows.
    ValuesChanged();
}

void TWorkArea::showPreviewDocument(QTextDocument *document)
{
    // A null document, or the one already shown, changes nothing.
    if (!document || ViewContainer->document() == document)
        return;
    // The reader keeps their place in the text.
    const int scroll = ViewContainer->verticalScrollBar()->value();
    ViewContainer->setDocument(document);
    ViewContainer->verticalScrollBar()->setValue(scroll);
}

void TWorkArea::SetShowValues(bool on)
{
    if (on == FShowValues)
        return;
    FShowValues = on;
    FRefillTimer->stop();
    // Turning values on refills at once rather than after the pause.
    if (on) {
        RefillPreview();
        return;
    }
    // The template preview is shown before the filled one is deleted, since the view may still
    // show it; the current row's tag is then selected by search.
    showPreviewDocument(FTemplatePreview);
    delete std::exchange(FFilledPreview, nullptr);
    SelectRowInPreview(WorkGrid->Row());
}

void TWorkArea::ValuesChanged()
{
    // While values are off no timer starts; turning them on refills anyway.
    if (FShowValues)
        FRefillTimer->start();
}

void TWorkArea::RefillPreview()
{
    // Stopped so a direct call also cancels a pending one.
    FRefillTimer->stop();
    // A call while busy does nothing, and with the timer stopped nothing retries until the next
    // change.
    if (!FShowValues || !FFilled || FBusy)
        return;
    QList<TBuildRow> rows;
    // One entry per data row, its label and value, in grid order.
    for (int r = 1; r < WorkGrid->RowCount(); ++r)
        rows.append(TBuildRow{WorkGrid->Object(r), WorkGrid->Cell(2, r)});
    QTextDocument *document = nullptr;
    try {
        document = FFilled->Fill(rows, FMergeTags, ViewContainer);
    } catch (const std::exception &e) {
        // The template's preview stays; the build will say the same.
        SetStatusText(QString::fromUtf8(e.what()));
        return;
    }
    // The filled preview keeps the template preview's font.
    document->setDefaultFont(ViewContainer->document()->defaultFont());
    showPreviewDocument(document);
    // The new document is shown before the old filled one is deleted, for the same reason as in
    // showTemplatePreview.
    delete std::exchange(FFilledPreview, document);
    // Read after the switch, which already kept the reader's place, and restored once the value is
    // marked.
    const int scroll = ViewContainer->verticalScrollBar()->value();
    SelectRowInPreview(WorkGrid->Row());
    // Marking the value must not pull the view away from where the user reads.
    ViewContainer->verticalScrollBar()->setValue(scroll);
}

void TWorkArea::SelectRowInPreview(int row)
{
    const TWordLabel *label = WorkGrid->Object(row);
    // No label, as on row 0 or the single empty row, leaves the preview as it is.
    if (!label)
        return;
    if (!FShowValues || !FFilled) {
        // Without values the tag is found by its bracketed name and its occurrence.
        SelectTagInPreview(label->TagName, label->Occurrence);
        return;
    }
    QTextCursor cursor(ViewContainer->document());
    // ValueSpan takes model rows, one below grid rows; with no span the cursor goes to the start
    // with nothing selected.
    if (const auto span = FFilled->ValueSpan(row - 1)) {
        cursor.setPosition(span->first);
        cursor.setPosition(span->second, QTextCursor::KeepAnchor);
    }
    ViewContainer->setTextCursor(cursor);
    ViewContainer->ensureCursorVisible();
}

void TWorkArea::BuildMergedList()
{
    // The first label of each tag text is kept, in FLabels' order, so the merged grid lists tags
    // by first appearance.
    for (TWordLabel *label : *FLabels)
        if (!FMergedLabels->HasTag(label->TagText))
            FMergedLabels->Add(label);
}

// ---- grid ----------------------------------------------------------------------

void TWorkArea::ResetGrid()
{
    auto &model = WorkGrid->Model();
    // Every row's label pointer is cleared before the rows go.
    for (int r = 1; r < model.RowCount(); ++r)
        model.SetObject(r, nullptr);
    model.SetRowCount(2);
    // The remaining row is emptied in all three columns.
    for (int c = 0; c < 3; ++c)
        model.SetCell(c, 1, QString());
}

void TWorkArea::FillGrid(bool merged)
{
    TLabelsList *list = merged ? FMergedLabels.get() : FLabels.get();
    ResetGrid();
    // With no list, as before any template is loaded, the grid keeps its single empty row.
    if (!list)
        return;
    auto &model = WorkGrid->Model();
    // Plus one for the heading row: five labels give RowCount() 6.
    model.SetRowCount(int(list->Count()) + 1);
    for (int i = 0; i < list->Count(); ++i) {
        const int r = i + 1;
        model.SetCell(2, r, QString());
        model.SetCell(1, r, list->Items(i)->TagName);
        model.SetCell(0, r, QString::number(r));
        model.SetObject(r, list->Items(i));
        // Every 256 rows the window may repaint; user input stays queued.
        if (r % RowsPerEventSlice == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    fitTagColumn();
}

void TWorkArea::fitTagColumn()
{
    // As wide as the longest name (and its count when merged), within a
    // limit that leaves the values their room; a clipped name shows whole
    // when the mouse rests on it.
    QFont font = WorkGrid->font();
    font.setPointSize(8);
    font.setBold(true);
    const QFontMetrics metrics(font);
    int width = 101;
    // The extra room covers padding and, when merged, a count up to "(999)" with the 8-pixel gap
    // the painter leaves before it.
    const int extra = 12 + (FMergeTags ? metrics.horizontalAdvance(QStringLiteral("(999)")) + 8 : 0);
    // At most two fifths of the viewport right of the number column, never below 101: a 600-pixel
    // viewport with a 25-pixel number column gives 230.
    const int limit = qMax(101, (WorkGrid->viewport()->width() - WorkGrid->ColWidth(0)) * 2 / 5);
    // Each name measured once: a long template repeats a few names many times.
    QSet<QString> measured;
    // The scan stops once the limit is reached, as no wider name could change the result.
    for (int r = 1; r < WorkGrid->RowCount() && width < limit; ++r) {
        const QString name = WorkGrid->Cell(1, r);
        if (!measured.contains(name)) {
            measured.insert(name);
            width = qMax(width, metrics.horizontalAdvance(name) + extra);
        }
    }
    WorkGrid->SetColWidth(1, qMin(width, limit));
    // Called directly so the value column is refitted even when no resize signal follows.
    columnWidthsChanged();
}

void TWorkArea::SetTagValue(const QString &tagName, const QString &value)
{
    // Every row whose shown tag name matches by SameTagName gets the value, so in the split grid
    // each occurrence does.
    for (int r = 1; r < WorkGrid->RowCount(); ++r)
        if (SameTagName(WorkGrid->Cell(1, r), tagName))
            WorkGrid->SetCell(2, r, value);
}

void TWorkArea::ClearValues()
{
    for (int r = 1; r < WorkGrid->RowCount(); ++r)
        WorkGrid->SetCell(2, r, QString());
}

void TWorkArea::SetMergeTags(bool merged)
{
    if (merged == FMergeTags)
        return;
    // What the user typed survives the switch: by tag when merging (the first
    // occurrence that has a value), to every occurrence when splitting.
    QHash<QString, QString> values;
    for (int r = 1; r < WorkGrid->RowCount(); ++r) {
        const TWordLabel *label = WorkGrid->Object(r);
        const QString value = WorkGrid->Cell(2, r);
        // Only the first non-empty value per tag text is kept: if rows 2 and 5 hold "" and "Ann"
        // for one tag, "Ann" is used.
        if (label && !value.isEmpty() && !values.contains(label->TagText))
            values.insert(label->TagText, value);
    }
    // Taken before FillGrid, which clears the rows' labels.
    const TWordLabel *currentLabel = WorkGrid->Object(WorkGrid->Row());
    // Set before filling, as fitTagColumn and the painter read it.
    FMergeTags = merged;
    FillGrid(merged);
    // The same occurrence stays current where it has a row, else its tag's row.
    int exact = 0, sameTag = 0;
    for (int r = 1; r < WorkGrid->RowCount(); ++r) {
        const TWordLabel *label = WorkGrid->Object(r);
        if (!label)
            continue;
        // A tag with no saved value gets an empty string.
        WorkGrid->SetCell(2, r, values.value(label->TagText));
        if (label == currentLabel)
            exact = r;
        else if (!sameTag && currentLabel && label->TagText == currentLabel->TagText)
            sameTag = r;
    }
    // With neither found, as when no row was current, the first row is chosen.
    const int newCurrent = exact ? exact : (sameTag ? sameTag : 1);
    WorkGrid->SetCurrentCell(2, newCurrent);
}

void TWorkArea::EditValue(int row)
{
    if (row < 1 || row >= WorkGrid->RowCount())
        return;
    // No value means the edit was cancelled, and the cell stays as it was.
    const std::optional<QString> edited =
        FPrompter.editText(QStringLiteral("Edit Tag: ") + WorkGrid->Cell(1, row), WorkGrid->Cell(2, row));
    if (edited)
        WorkGrid->SetCell(2, row, *edited);
}

void TWorkArea::SetStatusText(const QString &text)
{
    StatusText->setText(text);
}

void TWorkArea::hoverCell(int column, int row)
{
    // The number column and points outside any cell clear the hint.
    if (column <= 0 || row <= 0) {
        WorkGrid->SetHint(QString());
        return;
    }
    const QString text = WorkGrid->Cell(column, row);
    // An empty cell leaves the previous hint in place.
    if (!text.isEmpty())
        WorkGrid->SetHint(text);
}

// The value column takes the room the other two leave. The viewport's width
// already excludes a vertical scroll bar, so no allowance for one is needed.
int TWorkArea::valueColumnWidth() const
{
    // Example: a 600-pixel viewport with columns of 25 and 101 gives 473.
    return WorkGrid->viewport()->width() - WorkGrid->ColWidth(0) - WorkGrid->ColWidth(1) - 1;
}

void TWorkArea::columnWidthsChanged()
{
    const int width = valueColumnWidth();
    // Widths of 0 or less are left alone; the equality test also ends the round trip that setting
    // column 2 starts through ColWidthsChanged.
    if (width > 0 && width != WorkGrid->ColWidth(2))
        WorkGrid->SetColWidth(2, width);
}

void TWorkArea::ApplyResizeWidthRule()
{
    columnWidthsChanged();
}

// ---- painting ------------------------------------------------------------------

// ---- preview navigation ---------------------------------------------------------

void TWorkArea::SelectTagInPreview(const QString &tagName, int occurrence)
{
    // The brackets come from the options, or the defaults when there are none.
    SelectTextInPreview(brackets().Left + tagName + brackets().Right, occurrence);
}

void TWorkArea::SelectTextInPreview(const QString &text, int occurrence)
{
    // Updates are off so the view does not repaint at each match on the way to the n-th.
    ViewContainer->setUpdatesEnabled(false);
    QTextCursor start(ViewContainer->document());
    ViewContainer->setTextCursor(start);
    // The search starts from the document's start; occurrence 0 leaves the cursor there, and if
    // the matches run out the last one found stays selected.
    for (int i = 0; i < occurrence; ++i)
        if (!SearchPreview(text))
            break;
    ViewContainer->setUpdatesEnabled(true);
    ViewContainer->ensureCursorVisible();
    ViewContainer->viewport()->update();
}

void TWorkArea::SelectFinding(int index)
{
    const std::vector<TTemplateFinding> &findings = FindingsPanel->Findings();
    if (index < 0 || size_t(index) >= findings.size() || !findings[size_t(index)].InMainText())
        return;
    const TTemplateFinding &finding = findings[size_t(index)];
    // The preview is searched by text, as for tags: the finding's place is
    // the n-th match of its text, counted as the search counts (ignoring
    // case, never overlapping, within one paragraph).
    qsizetype length = 0;
    // The text is cut at the first control character, such as a line break, and at the end of the
    // checked text, since the search cannot match across paragraphs: a finding of length 8 over
    // "[[Name\nx" becomes "[[Name".
    while (length < finding.Length && finding.Position + length < FCheckedText.size()
           && FCheckedText[finding.Position + length].unicode() >= 32)
        ++length;
    const QString text = FCheckedText.mid(finding.Position, length);
    if (text.isEmpty())
        return;
    int occurrence = 0;
    // Counts non-overlapping matches that begin at or before the finding: matches at 3, 20 and 40
    // with the finding at 20 give 2.
    for (qsizetype at = FCheckedText.indexOf(text, 0, Qt::CaseInsensitive); at >= 0 && at <= finding.Position;
         at = FCheckedText.indexOf(text, at + text.size(), Qt::CaseInsensitive))
        ++occurrence;
    SelectTextInPreview(text, occurrence);
}

bool TWorkArea::SearchPreview(const QString &text)
{
    // An empty text never matches, which also ends SelectTextInPreview's loop.
    if (text.isEmpty())
        return false;
    // QTextDocument::find ignores case by default, starts after the
    // selection and never matches across a paragraph or table cell.
    const QTextCursor found = ViewContainer->document()->find(text, ViewContainer->textCursor());
    if (found.isNull())
        return false;
    ViewContainer->setTextCursor(found);
    return true;
}

// ---- build -----------------------------------------------------------------------

QString TWorkArea::OutputFolder() const
{
    return FOptions ? FOptions->GetOutputFolder() : TQFOptions::DefaultOutputFolder();
}

int TWorkArea::ConverterTimeoutMs() const
{
    // The option is in seconds, so 30 gives 30000 ms.
    return FOptions ? FOptions->GetConverterTimeLimit() * 1000 : TLibreOfficeConverter::DefaultSingleTimeoutMs;
}

TBrackets TWorkArea::brackets() const
{
    return FOptions ? FOptions->Brackets() : TBrackets();
}

void TWorkArea::BuildDocument()
{
    // Nothing is built while busy or before a template is loaded.
    if (FBusy || FTemplateFileName.isEmpty())
        return;
    TBusyGuard busy(*this);
    showProgressBar();
    QList<TBuildRow> rows;
    for (int r = 1; r < WorkGrid->RowCount(); ++r)
        rows.append(TBuildRow{WorkGrid->Object(r), WorkGrid->Cell(2, r)});

    TBuildOptions options;
    options.TemplateFileName = FTemplateFileName;
    // The grid's mode and the load's stories setting go with the rows, which are per label or per
    // tag.
    options.MergeTags = FMergeTags;
    options.AllStories = FAllStories;
    options.ConverterTimeoutMs = ConverterTimeoutMs();
    options.HandOver.Desktop = FDesktop;
    options.WantText = true;
    options.WantRtf = true;
    options.HandOver.OutputFolder = OutputFolder();
    const TBuildResult result = ::BuildDocument(options, rows, [this](int p) { setProgress(p); });
    // Kept even when no application could open the document.
    FLastBuilt = result.OutputPath;

    auto *mime = new QMimeData;
    mime->setText(result.PlainText);
    if (!result.Rtf.isEmpty())
        mime->setData(QStringLiteral("text/rtf"), result.Rtf);
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(mime);

    emit DocumentBuilt(result.OutputPath, result.HandedOver);
    ProgressBar->hide(); // the work is done, whatever is asked next
    // When no application opened the document the user may open its folder; an error shows only if
    // that fails too, and without a desktop nothing happens.
    if (!result.HandedOver) {
        const QString folder = QFileInfo(result.OutputPath).absolutePath();
        if (FPrompter.confirm(QStringLiteral("Quillform"),
                              QStringLiteral("The document was saved as %1, but no application could "
                                             "open it. Open its folder?")
                                  .arg(result.OutputPath))
            && FDesktop && !FDesktop->openDocument(folder))
            FPrompter.showError(QStringLiteral("No application could open the folder %1.").arg(folder));
    }
}
