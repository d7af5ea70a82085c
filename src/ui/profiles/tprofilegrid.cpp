/*
 * Implements a string grid addressed as (column, row), where row 0 is the horizontal header and
 * data row r sits at table row r - 1. The private header class and the delegate paint the grid's
 * look: header sections and column 0 get the heading gradient, other cells a light fill, a
 * selection gradient and a right border. Per-column flags come from the selectable and editable
 * sets given to the constructor and are stamped onto every item that SetRowCount creates. The
 * delegate records each editor it makes in the grid, so PostEditor can commit and close it.
 * SetColWidths and resizeEvent both refit the last column.
 */
#include "ui/profiles/tprofilegrid.h"

#include "ui/workpage/drawgradient.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Colours as DrawGradient takes them (0x00BBGGRR).
constexpr quint32 HeadingFrom = 0xFAE3D2;  // #D2E3FA
constexpr quint32 HeadingTo = 0xF1D7C2;    // #C2D7F1
constexpr quint32 SelectedFrom = 0xD8BAAB; // #ABBAD8
constexpr quint32 SelectedTo = 0xEFE8E4;   // #E4E8EF
constexpr int GradientSteps = 256;
constexpr int TextOffset = 3;
constexpr int DefaultRowHeight = 16;
// Room left for the vertical scroll bar when the last column is fitted.
constexpr int ScrollBarRoom = 15;

// Draws text in black, 3 pixels in from the cell's left and top, on one line that is never
// wrapped. Boldness is set on a copy of the painter's font, so callers save and restore the
// painter around it.
void drawCellText(QPainter &painter, const QRect &rect, const QString &text, bool bold)
{
    QFont font = painter.font();
    font.setBold(bold);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(rect.adjusted(TextOffset, TextOffset, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     text);
}

// Shared by the header sections and column 0, so the row numbers look like the heading row.
void drawHeadingCell(QPainter &painter, const QRect &rect, const QString &text)
{
    DrawGradient(painter, rect, GradientSteps, HeadingFrom, HeadingTo, 0);
    drawCellText(painter, rect, text, false);
}

// The heading row: every section painted like the row-number column.
class TProfileGridHeader final : public QHeaderView {
public:
    explicit TProfileGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // An invalid section rectangle is skipped before anything is painted.
        if (!rect.isValid())
            return;
        painter->save();
        painter->setFont(font());
        // The section's caption comes from the model's horizontal header data, which holds what
        // SetCell wrote to row 0.
        drawHeadingCell(*painter, rect, model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString());
        painter->restore();
    }
};

} // namespace

// Paints data cells and records each editor it creates in the grid's FEditor field; the grid
// declares it a friend so it can reach that field.
class TProfileGridDelegate final : public QStyledItemDelegate {
public:
    explicit TProfileGridDelegate(TProfileGrid *grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setFont(option.font);
        const QRect rect = option.rect;
        const QString text = index.data(Qt::DisplayRole).toString();
        // Column 0 holds the row numbers and is painted like a heading cell, whatever its
        // selection state.
        if (index.column() == 0) {
            drawHeadingCell(*painter, rect, text);
        } else {
            painter->fillRect(rect, QColor(0xFC, 0xFC, 0xFC));
            // The selection gradient is drawn over the light fill, and the text goes on top of
            // both.
            if (option.state & QStyle::State_Selected)
                DrawGradient(*painter, rect, GradientSteps, SelectedFrom, SelectedTo, 0);
            drawCellText(*painter, rect, text, FGrid->IsBoldColumn(index.column()));
            painter->setPen(QColor(0xC2, 0xD7, 0xF1));
            // With the grid lines turned off, this line on each data cell's right edge is the only
            // column separator.
            painter->drawLine(rect.topRight(), rect.bottomRight());
        }
        painter->restore();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base class builds the editor and the grid keeps a guarded pointer to it, so
        // PostEditor can commit whatever is being typed.
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        FGrid->FEditor = editor;
        return editor;
    }

private:
    TProfileGrid *FGrid;
};

TProfileGrid::TProfileGrid(int columns, QSet<int> selectable, QSet<int> editable, QSet<int> boldColumns,
                           QWidget *parent)
    : QTableWidget(parent),
      FSelectable(std::move(selectable)),
      FEditable(std::move(editable)),
      FBold(std::move(boldColumns))
{
    // A header item is made for every column, so that row 0 of Cell and SetCell always finds an
    // item.
    setHorizontalHeader(new TProfileGridHeader(this));
    setColumnCount(columns);
    for (int c = 0; c < columns; ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(DefaultRowHeight);
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    horizontalHeader()->setFixedHeight(DefaultRowHeight + 2);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(5);
    setShowGrid(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no editable columns, no edit trigger is left on at all. Otherwise double click, the
    // edit key, any typed key or a click on the selected cell opens an editor.
    setEditTriggers(FEditable.isEmpty() ? QAbstractItemView::NoEditTriggers
                                        : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new TProfileGridDelegate(this));
    // Two rows including the heading means one data row. This is also the least that SetRowCount
    // allows.
    SetRowCount(2);
}

Qt::ItemFlags TProfileGrid::flagsOf(int column) const
{
    // A cell that is not enabled can never become current, by mouse or keys.
    if (!FSelectable.contains(column))
        return Qt::NoItemFlags;
    // A selectable column's cells are enabled and selectable; only columns that are also editable
    // get the editable flag.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FEditable.contains(column))
        flags |= Qt::ItemIsEditable;
    return flags;
}

void TProfileGrid::SetRowCount(int count)
{
    const int old = rowCount();
    // count includes the heading row, so the table gets count - 1 rows, never fewer than 1. For
    // example, 5 gives 4 table rows, and 0 or 1 gives 1. Only rows past the old count get new
    // items, and rows dropped by a shrink go away with their items.
    setRowCount(qMax(count - 1, 1));
    // Every cell needs an item of its own: an empty cell would take the
    // table's default flags and so become selectable and editable.
    for (int r = old; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            auto *item = new QTableWidgetItem;
            item->setFlags(flagsOf(c));
            setItem(r, c, item);
        }
}

QTableWidgetItem *TProfileGrid::itemAt(int column, int row)
{
    // Valid rows run from 0 to rowCount(), because data row r is table row r - 1. For example,
    // with 3 table rows, row 3 maps to table row 2 and row 4 gives nullptr. Cell, SetCell, Object
    // and SetObject all do nothing or return empty for such addresses.
    if (column < 0 || column >= columnCount() || row < 0 || row > rowCount())
        return nullptr;
    return row == 0 ? horizontalHeaderItem(column) : item(row - 1, column);
}

QString TProfileGrid::Cell(int column, int row) const
{
    // itemAt is not const, so the const reader casts constness away; it only reads the item.
    auto *self = const_cast<TProfileGrid *>(this);
    const QTableWidgetItem *item = self->itemAt(column, row);
    return item ? item->text() : QString();
}

void TProfileGrid::SetCell(int column, int row, const QString &text)
{
    if (QTableWidgetItem *item = itemAt(column, row))
        item->setText(text);
}

int TProfileGrid::Object(int column, int row) const
{
    auto *self = const_cast<TProfileGrid *>(this);
    // Header cells never carry an object value, so row 0 always reads 0.
    const QTableWidgetItem *item = row > 0 ? self->itemAt(column, row) : nullptr;
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void TProfileGrid::SetObject(int column, int row, int id)
{
    if (QTableWidgetItem *item = row > 0 ? itemAt(column, row) : nullptr)
        item->setData(Qt::UserRole, id == 0 ? QVariant() : QVariant(id));
}

void TProfileGrid::SetColWidths(const QVector<int> &widths)
{
    // The widths are kept so that fitLastColumn can redo the last column on every resize. Extra
    // widths beyond the column count are stored but not applied.
    FWidths = widths;
    for (int c = 0; c < FWidths.size() && c < columnCount(); ++c)
        setColumnWidth(c, FWidths[c]);
    fitLastColumn();
}

void TProfileGrid::fitLastColumn()
{
    // The last column is fitted only when exactly one width was given for each column before it.
    // Otherwise its width is left alone.
    if (FWidths.size() != columnCount() - 1)
        return;
    // For example, a grid 400 wide with widths {30, 100, 150} in 4 columns gives 400 - 15 - 280 =
    // 105. The result is never below 20.
    int rest = width() - ScrollBarRoom;
    for (int w : FWidths)
        rest -= w;
    setColumnWidth(columnCount() - 1, qMax(rest, 20));
}

void TProfileGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    // The base resize runs first, so width() already holds the new size when the last column is
    // fitted.
    fitLastColumn();
}

void TProfileGrid::PostEditor()
{
    // FEditor is a QPointer, so it is also null once the editor has been destroyed.
    if (!FEditor)
        return;
    QWidget *editor = FEditor;
    // The pointer is emptied before the commit and close, so a later call finds nothing to post.
    FEditor = nullptr;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}
