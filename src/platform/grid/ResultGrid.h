#pragma once

#include <QAbstractItemView>

class QHeaderView;
class RowNumbers;

// A table view for results of any size. Every row has the same height and the view keeps
// nothing per row: the vertical scroll bar counts rows, a row's place is its number times the
// height, and rows added to the model cost the view the same at ten rows as at ten million.
// Columns are laid out by a horizontal QHeaderView as in a QTableView; all of them show.
class ResultGrid : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit ResultGrid(QWidget *parent = nullptr);
    ~ResultGrid() override;

    void setModel(QAbstractItemModel *model) override;

    QHeaderView *horizontalHeader() const { return m_header; }
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    // The rows and columns whose cells are at least partly in the viewport.
    int firstVisibleRow() const;
    int lastVisibleRow() const;
    // The row at a viewport y; -1 above the first row or below the last.
    int rowAt(int y) const;

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    // Typing does not search: on millions of rows the search would walk the whole column in
    // the window's thread.
    void keyboardSearch(const QString &) override {}

public slots:
    // Fits the column to its title and to the cells on screen, as a QTableView does.
    void resizeColumnToContents(int column);
    void selectRow(int row);
    void selectColumn(int column);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    int sizeHintForColumn(int column) const override;
    void initViewItemOption(QStyleOptionViewItem *option) const override;

    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

private:
    int rows() const;
    int columns() const;
    int fullyVisibleRows() const;
    void updateRowRange();
    // Viewport y of a row's top, clamped so rows far away stay far away without overflow.
    int rowY(int row) const;
    QRect cellRect(int row, int column) const;
    void selectSpan(int firstRow, int lastRow, int firstColumn, int lastColumn);

    QHeaderView *m_header;
    RowNumbers *m_rowNumbers;
    int m_rowHeight;
    bool m_laying = false;
};
