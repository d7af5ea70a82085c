/*
 * Table model and view behind the tags grid: TStringGridModel keeps a heading row and data rows of
 * strings, each data row with an optional label pointer, and addresses them by grid row, where row
 * 0 is the headings and grid row r is model row r-1. TStringGrid shows that model and hands all
 * cell and header painting to one TCellPainter through a private delegate and header. Only
 * last-column cells become current, and the owner is asked through SelectCell first.
 * Double-clicks, and key edits of values holding line breaks, go out as EditRequested instead of
 * opening the one-line editor.
 */
#include "ui/workpage/tstringgrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

// ---- model -----------------------------------------------------------------

TStringGridModel::TStringGridModel(int columns, QObject *parent)
    : QAbstractTableModel(parent), FColumns(columns), FHeadings(size_t(columns))
{
}

void TStringGridModel::SetRowCount(int count)
{
    // count includes the heading row, so the model keeps count-1 data rows: SetRowCount(2) leaves
    // one, and 0 or 1 leave none.
    const int rows = qMax(count - 1, 0);
    const int old = int(FRows.size());
    if (rows == old)
        return;
    if (rows > old) {
        beginInsertRows({}, old, rows - 1);
        // New rows get one empty string per column and no label; existing rows keep their
        // contents.
        FRows.resize(size_t(rows), TRow{std::vector<QString>(size_t(FColumns)), nullptr});
        endInsertRows();
    } else {
        beginRemoveRows({}, rows, old - 1);
        // Shrinking drops the last rows; their labels are only pointers and are not deleted here.
        FRows.resize(size_t(rows));
        endRemoveRows();
    }
}

QString TStringGridModel::Cell(int column, int row) const
{
    if (column < 0 || column >= FColumns)
        return {};
    // Row 0 reads the headings; a negative row, a row past the last data row or a bad column gives
    // an empty string.
    if (row == 0)
        return FHeadings[size_t(column)];
    if (row < 0 || row > int(FRows.size()))
        return {};
    return FRows[size_t(row - 1)].Cells[size_t(column)];
}

void TStringGridModel::SetCell(int column, int row, const QString &text)
{
    if (column < 0 || column >= FColumns)
        return;
    // A heading change is announced as a header change, not as data, so listeners to dataChanged
    // never see it.
    if (row == 0) {
        FHeadings[size_t(column)] = text;
        emit headerDataChanged(Qt::Horizontal, column, column);
        return;
    }
    if (row < 0 || row > int(FRows.size()))
        return;
    QString &cell = FRows[size_t(row - 1)].Cells[size_t(column)];
    // An unchanged value emits nothing, so writing the same text again wakes no listener to
    // dataChanged.
    if (cell == text)
        return;
    cell = text;
    const QModelIndex i = index(row - 1, column);
    emit dataChanged(i, i);
}

TWordLabel *TStringGridModel::Object(int row) const
{
    // Row 0 and rows outside the data have no label and give null.
    if (row < 1 || row > int(FRows.size()))
        return nullptr;
    return FRows[size_t(row - 1)].Label;
}

void TStringGridModel::SetObject(int row, TWordLabel *label)
{
    if (row >= 1 && row <= int(FRows.size()))
        FRows[size_t(row - 1)].Label = label;
}

void TStringGridModel::Refresh()
{
    // With no data rows only the header is repainted, as the data range would be empty.
    if (!FRows.empty())
        emit dataChanged(index(0, 0), index(int(FRows.size()) - 1, FColumns - 1));
    emit headerDataChanged(Qt::Horizontal, 0, FColumns - 1);
}

int TStringGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

int TStringGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FColumns;
}

QVariant TStringGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Display and edit both read the grid row one below the model row, since model row 0 is grid
    // row 1.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return Cell(index.column(), index.row() + 1);
    if (role == Qt::ToolTipRole)
        return {}; // the grid sets its own hint from the cell under the mouse
    return {};
}

bool TStringGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    SetCell(index.column(), index.row() + 1, value.toString());
    return true;
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < FColumns)
        return FHeadings[size_t(section)];
    return {};
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the last column is editable; the number and tag columns stay read-only.
    if (index.column() == FColumns - 1)
        f |= Qt::ItemIsEditable;
    return f;
}

// ---- painting ----------------------------------------------------------------

class TStringGridDelegate final : public QStyledItemDelegate {
public:
    explicit TStringGridDelegate(TStringGrid *grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Without a painter the default look is used; otherwise save and restore keep the
        // painter's pen, font and other changes within this cell.
        if (!FGrid->FPainter) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->save();
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // The painter gets grid rows, so the first data row arrives as row 1.
        FGrid->FPainter(*painter, index.column(), index.row() + 1, option.rect, selected);
        painter->restore();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // A frameless single-line editor; TStringGrid::edit keeps values with line breaks away
        // from it.
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        return editor;
    }

private:
    TStringGrid *FGrid;
};

class TStringGridHeader final : public QHeaderView {
public:
    explicit TStringGridHeader(TStringGrid *grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!FGrid->FPainter) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        painter->save();
        // A header section is painted as grid row 0 and never as selected.
        FGrid->FPainter(*painter, logicalIndex, 0, rect, false);
        painter->restore();
    }

private:
    TStringGrid *FGrid;
};

// ---- view ------------------------------------------------------------------

TStringGrid::TStringGrid(QWidget *parent) : QTableView(parent), FModel(3)
{
    // FModel is a member, so the model lives as long as the view.
    setModel(&FModel);
    setItemDelegate(new TStringGridDelegate(this));
    auto *header = new TStringGridHeader(this);
    setHorizontalHeader(header);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(8);
    header->setDefaultSectionSize(100);
    header->setFixedHeight(20);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A double-click never reaches the line editor: edit() turns it into EditRequested.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setShowGrid(true);
    // Mouse tracking makes mouseMoveEvent run without a pressed button, which feeds HoverCell.
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Any column resize, by the user or by code, is reported so the owner can refit the other
    // columns.
    connect(header, &QHeaderView::sectionResized, this, [this] { emit ColWidthsChanged(); });
}

int TStringGrid::Row() const
{
    const QModelIndex current = currentIndex();
    // Data rows count from 1 here; the model index is one lower.
    return current.isValid() ? current.row() + 1 : 0;
}

int TStringGrid::Col() const
{
    const QModelIndex current = currentIndex();
    // With no current cell this gives 0, the same as the number column.
    return current.isValid() ? current.column() : 0;
}

bool TStringGrid::allowCell(int column, int row)
{
    // A SelectCell handler that moves the current cell itself comes back in here; that nested move
    // is let through unasked, which keeps the handler from being called recursively.
    if (FSelecting)
        return true;
    bool allow = true;
    FSelecting = true;
    // allow starts true, so with no handler connected every cell is allowed.
    emit SelectCell(column, row, allow);
    FSelecting = false;
    return allow;
}

bool TStringGrid::SetCurrentCell(int column, int row)
{
    // Rows run from 1 to RowCount()-1, so the heading row can never become current.
    if (row < 1 || row >= RowCount() || column < 0 || column >= FModel.columnCount())
        return false;
    if (!allowCell(column, row))
        return false;
    const QModelIndex target = FModel.index(row - 1, column);
    // ClearAndSelect leaves this cell as the only selection.
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
    return true;
}

QModelIndex TStringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    // An invalid move, such as Up on the first row, keeps the current cell.
    QModelIndex next = QTableView::moveCursor(action, modifiers);
    if (!next.isValid())
        return current;
    // Only value cells become current: stay in the last column.
    next = FModel.index(next.row(), FModel.columnCount() - 1);
    // Left or Right maps back to the same row's value cell and so goes nowhere without asking the
    // owner.
    if (next == current)
        return current;
    // The owner is asked with the grid row; a refused move keeps the current cell.
    return allowCell(next.column(), next.row() + 1) ? next : current;
}

void TStringGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The number column is fixed: it never becomes current.
    if (index.isValid() && index.column() == 0)
        return;
    // A click on the current cell passes through unasked, so a double-click on it still reaches
    // edit().
    if (index.isValid() && index != currentIndex() && !allowCell(index.column(), index.row() + 1))
        return;
    QTableView::mousePressEvent(event);
}

void TStringGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Over no cell this emits (-1, -1).
    const QPoint cell = CellAt(event->position().toPoint());
    emit HoverCell(cell.x(), cell.y());
    QTableView::mouseMoveEvent(event);
}

QPoint TStringGrid::CellAt(const QPoint &viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid())
        return {-1, -1};
    return {index.column(), index.row() + 1};
}

bool TStringGrid::VerticalScrollBarShown() const
{
    return verticalScrollBar()->isVisible();
}

bool TStringGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Other columns go to the base class, which opens no editor on them since only the value
    // column is editable.
    if (!index.isValid() || index.column() != FModel.columnCount() - 1)
        return QTableView::edit(index, trigger, event);
    // A double-click always goes to the owner's multi-line editor, whatever the value holds; false
    // tells the view no editor was opened.
    if (trigger == QAbstractItemView::DoubleClicked) {
        emit EditRequested(index.row() + 1);
        return false;
    }
    const QString text = FModel.Cell(index.column(), index.row() + 1);
    // Other triggers, such as an edit started from code, open the line editor even on text with
    // line breaks.
    const bool editTrigger =
        trigger == QAbstractItemView::EditKeyPressed || trigger == QAbstractItemView::AnyKeyPressed;
    if (editTrigger && (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))) {
        // A one-line editor would drop the line breaks.
        emit EditRequested(index.row() + 1);
        return false;
    }
    return QTableView::edit(index, trigger, event);
}

void TStringGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The whole viewport is repainted, not just the two cells, since the painter may mark other
    // cells, such as the number column, by the current row.
    viewport()->update();
}

bool TStringGrid::viewportEvent(QEvent *event)
{
    // The grid's own hint replaces per-item tooltips; an empty hint hides any tooltip shown, and
    // the event is consumed either way.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (FHint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), FHint, viewport());
        return true;
    }
    return QTableView::viewportEvent(event);
}

// Tab walks down the values like a form; past the last row (or, with
// Shift+Tab, before the first) it moves on to the next control instead of
// starting over, so that a keyboard user can leave the grid.
bool TStringGrid::tabLeaves(bool next) const
{
    const int row = Row();
    // Example: with RowCount() 5, four data rows, Tab on row 4 leaves and Shift+Tab on row 1
    // leaves; with no current cell, row 0, Shift+Tab leaves as well.
    return next ? row >= RowCount() - 1 : row <= 1;
}

bool TStringGrid::focusNextPrevChild(bool next)
{
    // QWidget's version moves focus along the tab chain; QTableView's moves the current cell
    // instead.
    if (tabLeaves(next))
        return QWidget::focusNextPrevChild(next);
    return QTableView::focusNextPrevChild(next);
}

void TStringGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool tab = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    // Only Tab or Shift+Tab out of the editor at the grid's edge leaves the grid; other hints, and
    // Tab on a middle row, go to the base class, which moves to the next cell.
    if (!tab || !tabLeaves(next)) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // The editor closes with no hint so the view does not move the current cell before focus goes
    // to the next control.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    QWidget::focusNextPrevChild(next);
}
