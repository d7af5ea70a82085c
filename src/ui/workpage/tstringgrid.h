#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include <functional>
#include <vector>

class TWordLabel;

// The cells of a string grid: row 0 holds the headings (shown in the
// header), rows 1.. the data; each data row may carry a label on its
// value cell.
class TStringGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TStringGridModel(int columns, QObject *parent = nullptr);

    int RowCount() const { return int(FRows.size()) + 1; }
    void SetRowCount(int count);
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString &text);
    TWordLabel *Object(int row) const;
    void SetObject(int row, TWordLabel *label);
    // Repaints every cell without changing any.
    void Refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct TRow {
        std::vector<QString> Cells;
        TWordLabel *Label = nullptr;
    };
    int FColumns;
    std::vector<QString> FHeadings;
    std::vector<TRow> FRows;
};

// The tags grid: a table view over a TStringGridModel in which only value
// cells (the last column) become current; painting is left to its owner.
class TStringGrid final : public QTableView {
    Q_OBJECT
public:
    // Paints the cell at (column, row) in rect; row 0 is the heading row.
    using TCellPainter = std::function<void(QPainter &, int column, int row, const QRect &, bool selected)>;

    explicit TStringGrid(QWidget *parent = nullptr);

    TStringGridModel &Model() { return FModel; }
    const TStringGridModel &Model() const { return FModel; }
    int RowCount() const { return FModel.RowCount(); }
    void SetRowCount(int count) { FModel.SetRowCount(count); }
    QString Cell(int column, int row) const { return FModel.Cell(column, row); }
    void SetCell(int column, int row, const QString &text) { FModel.SetCell(column, row, text); }
    TWordLabel *Object(int row) const { return FModel.Object(row); }

    // The current cell's row (1..RowCount()-1), 0 when there is none.
    int Row() const;
    int Col() const;
    // Makes the value cell of row current (column 1 is refused, as a click on it is).
    bool SetCurrentCell(int column, int row);
    int ColWidth(int column) const { return columnWidth(column); }
    void SetColWidth(int column, int width) { setColumnWidth(column, width); }
    bool VerticalScrollBarShown() const;
    // The cell at a point of the viewport as (column, row), row 0 for the header.
    QPoint CellAt(const QPoint &viewportPos) const;

    void SetCellPainter(TCellPainter painter) { FPainter = std::move(painter); }
    // The hint shown when the mouse rests over the grid.
    const QString &Hint() const { return FHint; }
    void SetHint(const QString &hint) { FHint = hint; }

signals:
    // A cell is about to become current; clearing allow refuses it.
    void SelectCell(int column, int row, bool &allow);
    void ColWidthsChanged();
    // A double-click or an edit of a value that holds line breaks: the owner
    // opens the multi-line editor.
    void EditRequested(int row);
    void HoverCell(int column, int row);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool viewportEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

protected slots:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TStringGridDelegate;
    // Whether Tab (next) or Shift+Tab leaves the grid from the current row.
    bool tabLeaves(bool next) const;
    friend class TStringGridHeader;
    bool allowCell(int column, int row);

    TStringGridModel FModel;
    TCellPainter FPainter;
    bool FSelecting = false;
    QString FHint;
};
