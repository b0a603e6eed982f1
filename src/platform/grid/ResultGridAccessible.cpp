/*
 * Exposes a result grid to assistive technology as a table whose children are its cells, answering
 * each question from the model, the grid and its selection model at the time it is asked. A
 * factory registered with Qt builds the table interface, and cellAt() is where cell objects are
 * made, so child(), childAt(), focusChild() and selectedCells() all go through it. Qt's
 * accessibility registry owns those objects, while the table keeps their ids by row and column and
 * must delete them through the registry. News travels the other way: the static functions send
 * events on the grid, and a table change event comes back through modelChange(), which decides
 * whether the cells survive.
 */
#include "ResultGridAccessible.h"
#include "ResultGrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>
#include <limits>

namespace {

// One cell of the grid, read from the model whenever it is asked.
class Cell : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    Cell(ResultGrid *grid, int row, int column) : m_grid(grid), m_row(row), m_column(column) {}

    // The cast adjusts the pointer to the second base class; handing back plain this as a void
    // pointer would give Qt the wrong address.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }
    bool isValid() const override
    {
        // The upper bounds are tested on each call because a cell object can outlive its row or
        // column when the model shrinks. Negative numbers need no test here, since cellAt()
        // refuses them before it makes a cell.
        return m_grid && m_grid->model() && m_row < m_grid->model()->rowCount(m_grid->rootIndex())
               && m_column < m_grid->model()->columnCount(m_grid->rootIndex());
    }
    // A cell is no QObject, which is why focus events are sent on the grid with a child number
    // instead.
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_grid.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        if (!isValid() || (kind != QAccessible::Name && kind != QAccessible::Value))
            return {};
        return index().data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect cell = m_grid->visualRect(index());
        // visualRect() answers in viewport coordinates, while accessibility clients expect screen
        // coordinates.
        return QRect(m_grid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.selectable = true;
        state.focusable = true;
        state.selected = isSelected();
        state.focused = m_grid->hasFocus() && m_grid->currentIndex() == index();
        // Only rows count here: with rows 100 to 130 on screen, a cell in row 99 or 131 is
        // reported as invisible and offscreen.
        state.invisible = m_row < m_grid->firstVisibleRow() || m_row > m_grid->lastVisibleRow();
        state.offscreen = state.invisible;
        return state;
    }

    bool isSelected() const override
    {
        return isValid() && m_grid->selectionModel() && m_grid->selectionModel()->isSelected(index());
    }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    // Needs a live grid with a model, so callers check isValid() first.
    QModelIndex index() const { return m_grid->model()->index(m_row, m_column, m_grid->rootIndex()); }

    // Becomes null when the grid is destroyed, which isValid() turns into an invalid cell instead
    // of a dangling pointer.
    QPointer<ResultGrid> m_grid;
    int m_row;
    int m_column;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // The widget test comes before the static_cast, which checks nothing itself. Returning null
    // for other classes leaves them to Qt's other factories.
    if (className == QLatin1String("ResultGrid") && object && object->isWidgetType())
        return new ResultGridAccessible(static_cast<ResultGrid *>(object));
    return nullptr;
}

// The child number of a cell, row by row; -1 past what an int holds.
int childNumber(int row, int column, int columns)
{
    // Multiplied in 64 bits because the product can pass an int: row 500,000,000 of 5 columns
    // gives 2,500,000,000, so the answer is -1. Row 2, column 3 of 5 columns gives 13, which
    // child() turns back into 13 / 5 = 2 and 13 % 5 = 3.
    const qint64 number = qint64(row) * columns + column;
    return number <= std::numeric_limits<int>::max() ? static_cast<int>(number) : -1;
}

} // namespace

ResultGridAccessible::ResultGridAccessible(ResultGrid *grid) : QAccessibleWidget(grid, QAccessible::Table) {}

// The registry owns the cells, so they would stay there after the table if their ids were merely
// dropped.
ResultGridAccessible::~ResultGridAccessible() { forgetCells(); }

void ResultGridAccessible::install()
{
    // The static initializer runs once, so calling install() again does not register the factory a
    // second time.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void ResultGridAccessible::currentChanged(ResultGrid *grid, const QModelIndex &current)
{
    // Nothing is announced while the grid lacks keyboard focus, as a focus event would then draw
    // the reader to a widget the user is not in.
    if (!QAccessible::isActive() || !current.isValid() || !grid->hasFocus())
        return;
    const int child = childNumber(current.row(), current.column(), current.model()->columnCount(grid->rootIndex()));
    // A cell too far down to have a child number cannot be named in the event, so none is sent.
    if (child < 0)
        return;
    QAccessibleEvent event(grid, QAccessible::Focus);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void ResultGridAccessible::rowsInserted(ResultGrid *grid, int first, int last)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(grid, QAccessibleTableModelChangeEvent::RowsInserted);
    event.setFirstRow(first);
    event.setLastRow(last);
    QAccessible::updateAccessibility(&event);
}

void ResultGridAccessible::modelReset(ResultGrid *grid)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(grid, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

ResultGrid *ResultGridAccessible::grid() const { return static_cast<ResultGrid *>(widget()); }

// The hash is emptied along with the registry; an id left behind would make cellAt() look up a
// deleted interface rather than make a new cell.
void ResultGridAccessible::forgetCells()
{
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    m_cells.clear();
}

void *ResultGridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::Role ResultGridAccessible::role() const { return QAccessible::Table; }

int ResultGridAccessible::rowCount() const
{
    return grid()->model() ? grid()->model()->rowCount(grid()->rootIndex()) : 0;
}

int ResultGridAccessible::columnCount() const
{
    return grid()->model() ? grid()->model()->columnCount(grid()->rootIndex()) : 0;
}

int ResultGridAccessible::childCount() const
{
    // Capped at the largest int, since the interface counts children in an int and a large result
    // can hold more cells than that.
    const qint64 cells = qint64(rowCount()) * columnCount();
    return static_cast<int>(std::min<qint64>(cells, std::numeric_limits<int>::max()));
}

QAccessibleInterface *ResultGridAccessible::cellAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    const QPair<int, int> key(row, column);
    // Asking twice for the same cell yields the same object, so a reader can recognize it by
    // identity.
    if (const auto found = m_cells.constFind(key); found != m_cells.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto *cell = new Cell(grid(), row, column);
    // Registering passes ownership to Qt and yields the id that forgetCells() later deletes. The
    // hash is mutable because this const method fills it.
    m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface *ResultGridAccessible::child(int index) const
{
    const int columns = columnCount();
    // Without columns the division below would be by zero. An index past the last cell needs no
    // test, as cellAt() rejects its row.
    if (index < 0 || columns == 0)
        return nullptr;
    return cellAt(index / columns, index % columns);
}

int ResultGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // tableCellInterface() is not a const method, hence the const_cast; nothing is modified.
    // Children that are not cells, or that belong to another table, get -1.
    const auto *cell = child ? const_cast<QAccessibleInterface *>(child)->tableCellInterface() : nullptr;
    if (!cell || child->parent() != this)
        return -1;
    return childNumber(cell->rowIndex(), cell->columnIndex(), columnCount());
}

QAccessibleInterface *ResultGridAccessible::childAt(int x, int y) const
{
    const QModelIndex index = grid()->indexAt(grid()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
}

QAccessibleInterface *ResultGridAccessible::focusChild() const
{
    const QModelIndex current = grid()->currentIndex();
    return current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
}

QAccessibleInterface *ResultGridAccessible::caption() const { return nullptr; }

QAccessibleInterface *ResultGridAccessible::summary() const { return nullptr; }

QString ResultGridAccessible::columnDescription(int column) const
{
    return grid()->model() ? grid()->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()
                           : QString();
}

QString ResultGridAccessible::rowDescription(int row) const
{
    // Rows are numbered from one for the reader, so row 0 reads "1".
    return row >= 0 && row < rowCount() ? QString::number(row + 1) : QString();
}

int ResultGridAccessible::selectedCellCount() const
{
    if (!grid()->selectionModel())
        return 0;
    qint64 cells = 0;
    // Works from the corners of each range, so a selected column of a million rows costs one
    // multiplication.
    for (const QItemSelectionRange &range : grid()->selectionModel()->selection())
        cells += qint64(range.height()) * range.width();
    return static_cast<int>(std::min<qint64>(cells, std::numeric_limits<int>::max()));
}

QList<QAccessibleInterface *> ResultGridAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    if (!grid()->selectionModel())
        return cells;
    for (const QItemSelectionRange &range : grid()->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            for (int column = range.left(); column <= range.right(); ++column) {
                // Each listed cell becomes an object in m_cells, so the limit bounds memory as
                // well as time. A selected column of 1,000,000 rows lists its first 10,000 cells,
                // while selectedCellCount() still reports them all.
                if (cells.size() == kCeldasListadas)
                    return cells;
                cells.append(cellAt(row, column));
            }
        }
    }
    return cells;
}

bool ResultGridAccessible::isColumnSelected(int column) const
{
    return grid()->lineSelected(Qt::Horizontal, column) == ResultGrid::LineSelected::Whole;
}

bool ResultGridAccessible::isRowSelected(int row) const
{
    return grid()->lineSelected(Qt::Vertical, row) == ResultGrid::LineSelected::Whole;
}

QList<int> ResultGridAccessible::selectedColumns() const
{
    QList<int> columns;
    for (int column = 0; column < columnCount(); ++column) {
        if (isColumnSelected(column))
            columns.append(column);
    }
    return columns;
}

QList<int> ResultGridAccessible::selectedRows() const
{
    // Only rows inside a range that spans every column can be whole.
    QList<int> rows;
    if (!grid()->selectionModel())
        return rows;
    for (const QItemSelectionRange &range : grid()->selectionModel()->selection()) {
        // With 5 columns, a range over columns 0 to 4 contributes its rows and one over columns 0
        // to 3 does not.
        if (range.left() != 0 || range.right() != columnCount() - 1)
            continue;
        for (int row = range.top(); row <= range.bottom() && rows.size() < kCeldasListadas; ++row)
            rows.append(row);
    }
    // Selection ranges come in no particular row order, and std::unique removes only neighbouring
    // duplicates, so sorting has to come first.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int ResultGridAccessible::selectedColumnCount() const { return static_cast<int>(selectedColumns().size()); }

int ResultGridAccessible::selectedRowCount() const { return static_cast<int>(selectedRows().size()); }

// Returns false, leaving the selection alone, when the line is out of range, has no cells across
// it or there is no selection model. The command carries no Clear flag, so whatever else is
// selected stays so.
bool ResultGridAccessible::marcarLinea(Qt::Orientation orientation, int line, QItemSelectionModel::SelectionFlag command)
{
    const bool column = orientation == Qt::Horizontal;
    const int count = column ? columnCount() : rowCount();
    const int across = column ? rowCount() : columnCount();
    if (line < 0 || line >= count || across == 0 || !grid()->selectionModel())
        return false;
    const QAbstractItemModel *model = grid()->model();
    const QModelIndex first = column ? model->index(0, line, grid()->rootIndex()) : model->index(line, 0, grid()->rootIndex());
    const QModelIndex last = column ? model->index(across - 1, line, grid()->rootIndex())
                                    : model->index(line, across - 1, grid()->rootIndex());
    // Two corner indexes describe the whole line as one range, so a column of millions of rows
    // costs no more to select than a short one.
    grid()->selectionModel()->select(QItemSelection(first, last), command);
    return true;
}

bool ResultGridAccessible::selectRow(int row) { return marcarLinea(Qt::Vertical, row, QItemSelectionModel::Select); }

bool ResultGridAccessible::selectColumn(int column)
{
    return marcarLinea(Qt::Horizontal, column, QItemSelectionModel::Select);
}

bool ResultGridAccessible::unselectRow(int row) { return marcarLinea(Qt::Vertical, row, QItemSelectionModel::Deselect); }

bool ResultGridAccessible::unselectColumn(int column)
{
    return marcarLinea(Qt::Horizontal, column, QItemSelectionModel::Deselect);
}

// Qt calls this while delivering the events that rowsInserted() and modelReset() send. Keeping the
// cells on insertion lets a reader hold on to its place while a result is still growing.
void ResultGridAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    // Rows added at the end leave every cell where it was; anything else starts over.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::RowsInserted)
        forgetCells();
}
