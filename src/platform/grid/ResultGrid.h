#pragma once

#include <QAbstractItemView>
#include <QPersistentModelIndex>
#include <QSet>

class GridHeader;
class QHeaderView;
class RowNumbers;

// A table view for results of any size. Every row has the same height and the view keeps
// nothing per row: the vertical scroll bar counts rows, a row's place is its number times the
// height, and rows added to the model cost the view the same at ten rows as at ten million.
// Columns are laid out by a horizontal QHeaderView as in a QTableView; all of them show.
// Selections are kept in rows and columns, never in pixels, so they reach the last row of
// any result; the row numbers and the column titles select as a spreadsheet's do.
class ResultGrid : public QAbstractItemView
{
    Q_OBJECT
public:
    // How much of a row or a column the selection holds, for its title.
    enum class LineSelected { None, Part, Whole };

    explicit ResultGrid(QWidget *parent = nullptr);
    ~ResultGrid() override;

    void setModel(QAbstractItemModel *model) override;

    QHeaderView *horizontalHeader() const;
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    // The rows and columns whose cells are at least partly in the viewport.
    int firstVisibleRow() const;
    int lastVisibleRow() const;
    // The row at a viewport y; -1 above the first row or below the last.
    int rowAt(int y) const;
    LineSelected lineSelected(Qt::Orientation orientation, int line) const;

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
    // A press on a row number (Vertical) or a column title (Horizontal): alone it selects
    // that line, with Shift it extends from the last line pressed, with Ctrl it adds to
    // what is selected (or takes the line out when it was whole).
    void pressLine(Qt::Orientation orientation, int line, Qt::KeyboardModifiers modifiers);
    // The mouse held down since pressLine reaches another line: the sweep covers both.
    void dragLine(Qt::Orientation orientation, int line);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    int sizeHintForColumn(int column) const override;
    void initViewItemOption(QStyleOptionViewItem *option) const override;

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void reset() override;

private:
    int rows() const;
    int columns() const;
    int fullyVisibleRows() const;
    void updateRowRange();
    // Viewport y of a row's top, clamped so rows far away stay far away without overflow.
    int rowY(int row) const;
    QRect cellRect(int row, int column) const;
    // The cell under a viewport point, the nearest one when the point is outside.
    QModelIndex nearestIndex(const QPoint &point) const;
    QItemSelection lineSpan(Qt::Orientation orientation, int first, int last) const;
    // Fits the columns nobody sized by hand to the rows on screen, once per result.
    void fitColumns();
    // Fits them once the scroll bars have shown or hidden for the rows, before the repaint.
    void fitSoon();
    void startOver();

    GridHeader *m_header;
    RowNumbers *m_rowNumbers;
    int m_rowHeight;
    bool m_rowHeightFromFont = true;
    bool m_laying = false;

    // Where a Shift selection starts: the cell the last plain click or move left current.
    QPersistentModelIndex m_anchor;
    bool m_extending = false;
    bool m_mouseSelecting = false;
    QPoint m_mouse;

    // A press on the row numbers or the column titles, and what a drag from it adds to.
    Qt::Orientation m_lineOrientation = Qt::Horizontal;
    int m_lineAnchor = -1;
    QItemSelection m_lineBase;
    QItemSelectionModel::SelectionFlag m_lineCommand = QItemSelectionModel::Select;

    QSet<int> m_sizedByHand;
    bool m_fitted = false;
    bool m_fitting = false;
    bool m_fitQueued = false;
};
