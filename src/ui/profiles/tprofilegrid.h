#pragma once

#include <QPointer>
#include <QTableWidget>

#include <QSet>
#include <QVector>

// A string grid of the profiles editor, addressed as (column, row): row 0 is
// the heading row (shown in the header, so it stays in view), column 0 holds
// the row numbers. Only the columns named selectable can become current, and
// of those only the editable ones can be typed into. A data cell may carry an
// integer id as its object value.
class TProfileGrid final : public QTableWidget {
    Q_OBJECT
public:
    TProfileGrid(int columns, QSet<int> selectable, QSet<int> editable, QSet<int> boldColumns,
                 QWidget *parent = nullptr);

    // Rows including the heading row; at least 2.
    int RowCount() const { return rowCount() + 1; }
    void SetRowCount(int count);
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString &text);
    // 0 when the cell carries no object value.
    int Object(int column, int row) const;
    void SetObject(int column, int row, int id);

    // The current cell's row (1..), 0 when there is none.
    int Row() const { return currentRow() + 1; }
    int Col() const { return currentColumn(); }
    void SetCurrentCell(int column, int row) { setCurrentCell(row - 1, column); }

    // Widths of the columns before the last; the last one takes the rest of
    // the grid's width less room for a scroll bar.
    void SetColWidths(const QVector<int> &widths);
    bool IsBoldColumn(int column) const { return FBold.contains(column); }

    // Writes a cell being typed into back to the grid, as if the user had
    // moved on, so that a save sees what is on the screen.
    void PostEditor();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TProfileGridDelegate;
    Qt::ItemFlags flagsOf(int column) const;
    QTableWidgetItem *itemAt(int column, int row);
    void fitLastColumn();

    QSet<int> FSelectable;
    QSet<int> FEditable;
    QSet<int> FBold;
    QVector<int> FWidths;
    QPointer<QWidget> FEditor;
};
