/*
 * Shows a model as a table whose rows share one height, so a row's place is plain arithmetic: the
 * vertical scroll bar holds the index of the top row, not pixels, while the horizontal bar and the
 * header keep the columns in pixels. A new or reset model goes through startOver(), which queues a
 * column fit, and updateGeometries() lays out the header, the row numbers and the bars. Cells are
 * selected from m_anchor to the mouse or the current cell in setSelection(). Whole rows and
 * columns go through pressLine(), which must come before dragLine() because it records the anchor,
 * the base selection and the command that the drag reuses.
 */
#include "ResultGrid.h"
#include "CellDelegate.h"
#include "ResultGridAccessible.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyleOptionHeader>

#include <algorithm>
#include <cmath>

// The numbers beside the rows; they select rows as the titles select columns.
class RowNumbers : public QWidget
{
public:
    explicit RowNumbers(ResultGrid *grid) : QWidget(grid), m_grid(grid) {}

    // The digits of the highest row number set the width, so it grows from 999 rows to 1000. An
    // empty grid is measured as one row and keeps room for a digit.
    int widthFor(int rows) const
    {
        return fontMetrics().horizontalAdvance(QString::number(std::max(rows, 1))) + 14;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        const int last = m_grid->lastVisibleRow();
        const int height = m_grid->rowHeight();
        QStyleOptionHeader option;
        option.initFrom(this);
        option.orientation = Qt::Vertical;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::Middle;
        // One option serves all the rows, so the state without marks is kept apart; otherwise a
        // selected row would leave its mark on the rows drawn after it.
        const QStyle::State plain = option.state;
        // With no rows the first visible row is -1 and the loop ends at once.
        for (int row = m_grid->firstVisibleRow(); row >= 0 && row <= last; ++row) {
            // This widget's top is level with the viewport's, so counting from the first visible
            // row puts a number beside its cells.
            option.rect = QRect(0, (row - m_grid->firstVisibleRow()) * height, width(), height);
            if (!option.rect.intersects(event->rect()))
                continue;
            option.section = row;
            // The model may name a row otherwise (a row added in the grid has no number yet).
            const QVariant nombre = m_grid->model() ? m_grid->model()->headerData(row, Qt::Vertical, Qt::DisplayRole) : QVariant();
            option.text = nombre.isValid() ? nombre.toString() : QString::number(row + 1);
            option.state = plain | stateFor(m_grid->lineSelected(Qt::Vertical, row));
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const int row = m_grid->rowAt(event->position().toPoint().y());
        if (event->button() == Qt::LeftButton && row >= 0)
            m_grid->pressLine(Qt::Vertical, row, event->modifiers());
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const int y = event->position().toPoint().y();
        // Outside the rows rowAt() gives -1. A pointer above the strip counts as the first visible
        // row, and one below the rows as the last visible one, so the drag keeps a valid end.
        const int row = y < 0 ? m_grid->firstVisibleRow() : m_grid->rowAt(y);
        m_grid->dragLine(Qt::Vertical, row >= 0 ? row : m_grid->lastVisibleRow());
    }

    // The press was handled here; the release must not reach the cells behind.
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }

public:
    // Shared with GridHeader, so that titles and row numbers show the same marks: pressed for a
    // line selected whole, merely on for one selected in part.
    static QStyle::State stateFor(ResultGrid::LineSelected selected)
    {
        switch (selected) {
        case ResultGrid::LineSelected::Whole:
            return QStyle::State_On | QStyle::State_Sunken;
        case ResultGrid::LineSelected::Part:
            return QStyle::State_On;
        case ResultGrid::LineSelected::None:
            break;
        }
        return QStyle::State_None;
    }

private:
    ResultGrid *m_grid;
};

// The column titles: drawn marked when their column holds selected cells, and a press
// keeps its modifiers for the selection it starts.
class GridHeader : public QHeaderView
{
public:
    explicit GridHeader(ResultGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {}

    Qt::KeyboardModifiers pressModifiers() const { return m_modifiers; }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        // The base class fills the option first; the selection mark is then added to the state it
        // set.
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        option->state |= RowNumbers::stateFor(m_grid->lineSelected(Qt::Horizontal, logicalIndex));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Stored before the base class runs, because it emits sectionPressed from inside its
        // handler and that signal carries just the column. The grid's slot reads the modifiers
        // back through pressModifiers().
        m_modifiers = event->modifiers();
        QHeaderView::mousePressEvent(event);
    }

private:
    ResultGrid *m_grid;
    Qt::KeyboardModifiers m_modifiers;
};

ResultGrid::ResultGrid(QWidget *parent)
    : QAbstractItemView(parent), m_header(new GridHeader(this)), m_rowNumbers(new RowNumbers(this)),
      m_rowHeight(fontMetrics().height() + 6)
{
    ResultGridAccessible::install();
    setItemDelegate(new CellDelegate(this));
    setTabKeyNavigation(true);
    setSelectionMode(ExtendedSelection);
    // Without clickable sections the header emits neither sectionPressed nor sectionEntered, and
    // titles would not select columns.
    m_header->setSectionsClickable(true);
    // The titles are marked by GridHeader, which reads the selection by its ranges.
    m_header->setHighlightSections(false);
    connect(m_header, &QHeaderView::sectionPressed, this,
            [this](int column) { pressLine(Qt::Horizontal, column, m_header->pressModifiers()); });
    connect(m_header, &QHeaderView::sectionEntered, this, [this](int column) { dragLine(Qt::Horizontal, column); });
    // A resize outside a fit counts as made by hand, and later fits leave that column alone. In
    // both cases the total width changes, so the horizontal range is worked out again.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int column) {
        if (!m_fitting)
            m_sizedByHand.insert(column);
        updateGeometries();
        viewport()->update();
    });
    connect(m_header, &QHeaderView::sectionCountChanged, this, &ResultGrid::updateGeometries);
    connect(m_header, &QHeaderView::geometriesChanged, this, &ResultGrid::updateGeometries);
    // One step is a whole row here, as this bar counts rows; the horizontal one counts pixels.
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(20);
}

ResultGrid::~ResultGrid()
{
    // The header is a child: it is hidden after this destructor has run, and its
    // signals must not reach what is left of the grid then.
    disconnect(m_header, nullptr, this, nullptr);
}

void ResultGrid::setModel(QAbstractItemModel *model)
{
    m_fitting = true;
    QAbstractItemView::setModel(model);
    m_header->setModel(model);
    m_fitting = false;
    // Comes after the view and the header have both taken the model, so widths noted as set by
    // hand on the way are forgotten too.
    startOver();
    updateGeometries();
}

// The base class's setModel() also calls this, so a new model asks for a fit twice; the flag in
// fitSoon() makes that one fit.
void ResultGrid::reset()
{
    m_fitting = true;
    QAbstractItemView::reset();
    m_fitting = false;
    startOver();
    ResultGridAccessible::modelReset(this);
}

// Forgets what belonged to the old contents. A line anchor of -1 makes dragLine() do nothing until
// the next press. An empty model gets no fit here: rowsInserted() asks for it when rows arrive.
void ResultGrid::startOver()
{
    m_anchor = QPersistentModelIndex();
    m_lineAnchor = -1;
    m_lineBase.clear();
    m_sizedByHand.clear();
    m_fitted = false;
    if (rows() > 0)
        fitSoon();
}

// Gives a column the larger of its title's width and that of its cells on screen, up to half the
// viewport. In a viewport 800 wide, a cell of 650 gets 400, while a cell of 90 under a title of
// 120 gets 120.
void ResultGrid::fitColumns()
{
    if (m_fitted || rows() == 0 || columns() == 0)
        return;
    // Rows published before the screen is full fit again with the next ones; from a
    // full screen on, nothing moves the columns.
    m_fitted = rows() >= fullyVisibleRows();
    // The style and font must be settled before the text is measured.
    ensurePolished();
    const int widest = std::max(m_header->minimumSectionSize(), viewport()->width() / 2);
    // Tells the sectionResized handler that these widths are not the user's.
    m_fitting = true;
    for (int column = 0; column < columns(); ++column) {
        if (!m_sizedByHand.contains(column))
            setColumnWidth(column,
                           std::min(widest, std::max(sizeHintForColumn(column), m_header->sectionSizeHint(column))));
    }
    m_fitting = false;
}

// However many batches of rows arrive before the event loop runs, one fit is queued.
void ResultGrid::fitSoon()
{
    if (m_fitQueued)
        return;
    m_fitQueued = true;
    // Queued, as the scroll area shows or hides its bars when their range changes; the window
    // sends its repaints at a lower priority, so the rows and their widths paint together.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before the fit, so that a request made during it can queue another.
            m_fitQueued = false;
            fitColumns();
        },
        Qt::QueuedConnection);
}

void ResultGrid::setRowHeight(int height)
{
    // From here on a change of font no longer sets the height.
    m_rowHeightFromFont = false;
    // The height divides in the row arithmetic, so it must not reach zero.
    m_rowHeight = std::max(1, height);
    updateGeometries();
    viewport()->update();
    m_rowNumbers->update();
}

QHeaderView *ResultGrid::horizontalHeader() const { return m_header; }

int ResultGrid::columnWidth(int column) const { return m_header->sectionSize(column); }

// Outside fitColumns(), a call that changes the size marks the column as sized by hand, through
// the sectionResized handler.
void ResultGrid::setColumnWidth(int column, int width) { m_header->resizeSection(column, width); }

int ResultGrid::rows() const { return model() ? model()->rowCount(rootIndex()) : 0; }

int ResultGrid::columns() const { return model() ? model()->columnCount(rootIndex()) : 0; }

// Counts whole rows: 110 pixels with rows of 20 give 5. It is at least 1 so that paging still
// moves in a very low viewport.
int ResultGrid::fullyVisibleRows() const { return std::max(1, viewport()->height() / m_rowHeight); }

// The value -1 for an empty grid is what the drawing and measuring loops test before they start.
int ResultGrid::firstVisibleRow() const { return rows() > 0 ? verticalScrollBar()->value() : -1; }

int ResultGrid::lastVisibleRow() const
{
    if (rows() == 0)
        return -1;
    // Rounded up to count a row cut by the lower edge: 110 pixels with rows of 20 give (110 + 19)
    // / 20 = 6, one more than fullyVisibleRows().
    const int shown = (viewport()->height() + m_rowHeight - 1) / m_rowHeight;
    // Added in 64 bits, as the sum may pass the range of int near the end of a huge model.
    return static_cast<int>(std::min<qint64>(rows() - 1, qint64(verticalScrollBar()->value()) + shown - 1));
}

int ResultGrid::rowY(int row) const
{
    // A row far from the top could overflow int: 200,000,000 rows of 20 pixels make 4,000,000,000.
    // The limit keeps the result well off screen, with room left for adding sizes to it.
    constexpr qint64 lejos = 1 << 29;
    return static_cast<int>(std::clamp((qint64(row) - verticalScrollBar()->value()) * m_rowHeight, -lejos, lejos));
}

QRect ResultGrid::cellRect(int row, int column) const
{
    // The last pixel of each side is the grid line.
    return QRect(m_header->sectionViewportPosition(column), rowY(row), m_header->sectionSize(column) - 1,
                 m_rowHeight - 1);
}

QRect ResultGrid::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex())
        return {};
    return cellRect(index.row(), index.column());
}

int ResultGrid::rowAt(int y) const
{
    // Refused before the division, which rounds towards zero: -5 / 20 is 0 and would name the top
    // row.
    if (y < 0)
        return -1;
    const qint64 row = verticalScrollBar()->value() + qint64(y / m_rowHeight);
    return row < rows() ? static_cast<int>(row) : -1;
}

// Gives an invalid index in the blank space beyond the last row or column, unlike nearestIndex(),
// which picks the closest cell.
QModelIndex ResultGrid::indexAt(const QPoint &point) const
{
    const int row = rowAt(point.y());
    const int column = m_header->logicalIndexAt(point.x());
    if (row < 0 || column < 0)
        return {};
    return model()->index(row, column, rootIndex());
}

void ResultGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model())
        return;
    const int left = m_header->sectionViewportPosition(index.column());
    const int right = left + m_header->sectionSize(index.column());
    const int width = viewport()->width();
    // Moves just far enough to show the column, whatever the hint. One that does not fit keeps its
    // left edge in view: with a viewport of 300 and a column from 250 to 650, the step is min(250,
    // 350) = 250, which puts its start at 0.
    if (left < 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left);
    else if (right > width)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + std::min(left, right - width));

    const int row = index.row();
    const int shown = fullyVisibleRows();
    int top = verticalScrollBar()->value();
    switch (hint) {
    // Leaves the view alone when the row already shows whole. With 5 rows shown from row 10, row
    // 17 gives a top of 17 - 5 + 1 = 13.
    case EnsureVisible:
        if (row < top)
            top = row;
        else if (row >= top + shown)
            top = row - shown + 1;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - shown + 1;
        break;
    case PositionAtCenter:
        top = row - shown / 2;
        break;
    }
    // The top may be negative or too far down at this point; the bar limits it to its range.
    verticalScrollBar()->setValue(top);
}

// The steps may leave the table, as the clamp at the end brings the result back to an edge cell.
// Without a current cell, a movement starts at the first one.
QModelIndex ResultGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const int rowCount = rows();
    const int columnCount = columns();
    if (rowCount == 0 || columnCount == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    int row = current.row();
    int column = current.column();
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (cursorAction) {
    case MoveUp:
        --row;
        break;
    case MoveDown:
        ++row;
        break;
    case MoveLeft:
        --column;
        break;
    case MoveRight:
        ++column;
        break;
    case MoveHome:
        column = 0;
        if (ctrl)
            row = 0;
        break;
    case MoveEnd:
        column = columnCount - 1;
        if (ctrl)
            row = rowCount - 1;
        break;
    case MovePageUp:
        row -= fullyVisibleRows();
        break;
    case MovePageDown:
        row += fullyVisibleRows();
        break;
    case MoveNext:
        // Past the last column it goes on at the start of the next row. On the very last cell the
        // row stays, and the clamp undoes the step, so the cursor does not move.
        if (++column == columnCount && row + 1 < rowCount) {
            column = 0;
            ++row;
        }
        break;
    case MovePrevious:
        // The mirror of the case above: from the first column to the end of the row before, and no
        // move from the very first cell.
        if (--column < 0 && row > 0) {
            column = columnCount - 1;
            --row;
        }
        break;
    }
    return model()->index(std::clamp(row, 0, rowCount - 1), std::clamp(column, 0, columnCount - 1), rootIndex());
}

int ResultGrid::horizontalOffset() const { return horizontalScrollBar()->value(); }

int ResultGrid::verticalOffset() const
{
    // The base class wants pixels, and the product is held at 2^30 to stay within int. With rows
    // of 20 pixels it stops growing at about row 53,687,000.
    return static_cast<int>(std::min<qint64>(qint64(verticalScrollBar()->value()) * m_rowHeight, 1 << 30));
}

bool ResultGrid::isIndexHidden(const QModelIndex &) const { return false; }

// Serves drags that leave the cells: if the table has any cell, a point outside them gives one at
// the nearest edge.
QModelIndex ResultGrid::nearestIndex(const QPoint &point) const
{
    const int rowCount = rows();
    const int columnCount = columns();
    if (rowCount == 0 || columnCount == 0)
        return {};
    // Rounded down rather than towards zero: 5 pixels above the viewport gives -1, the row before
    // the top one, and not the top row itself.
    const qint64 row = verticalScrollBar()->value() + qint64(std::floor(double(point.y()) / m_rowHeight));
    int column = m_header->logicalIndexAt(point.x());
    if (column < 0) {
        // Past the first or the last title, on whichever side the layout puts it.
        const int firstEdge = m_header->sectionViewportPosition(m_header->logicalIndex(0));
        const bool beforeFirst = isRightToLeft() ? point.x() > firstEdge : point.x() < firstEdge;
        column = m_header->logicalIndex(beforeFirst ? 0 : columnCount - 1);
    }
    return model()->index(static_cast<int>(std::clamp<qint64>(row, 0, rowCount - 1)), column, rootIndex());
}

void ResultGrid::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (rows() == 0 || columns() == 0)
        return;
    // The rectangle the base class gives is in pixels measured from an offset that stops
    // growing far down a large result; the anchor and the end are cells, which do not.
    QModelIndex from = m_anchor;
    // In a mouse selection the end is the cell nearest the pointer; after a key it is the current
    // cell, which the key has just moved.
    QModelIndex to = m_mouseSelecting ? nearestIndex(m_mouse) : currentIndex();
    // Without a usable anchor, as after a press on blank space, the rectangle's corners decide.
    if (!from.isValid() || from.model() != model() || !to.isValid()) {
        const QRect area = rect.normalized();
        from = nearestIndex(area.topLeft());
        to = nearestIndex(area.bottomRight());
    }
    // The end may lie above or left of the anchor, so the corners are sorted: from row 5, column 3
    // to row 2, column 4 selects rows 2 to 5 of columns 3 and 4.
    selectionModel()->select(
        QItemSelection(model()->index(std::min(from.row(), to.row()), std::min(from.column(), to.column()), rootIndex()),
                       model()->index(std::max(from.row(), to.row()), std::max(from.column(), to.column()),
                                      rootIndex())),
        command);
}

QItemSelectionModel::SelectionFlags ResultGrid::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // Ctrl+Shift with a movement key extends the selection, as spreadsheets do; alone,
    // Ctrl moves the current cell and leaves the selection.
    if (event && event->type() == QEvent::KeyPress && selectionMode() == ExtendedSelection) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers both = Qt::ShiftModifier | Qt::ControlModifier;
        const bool moves = key->key() == Qt::Key_Home || key->key() == Qt::Key_End || key->key() == Qt::Key_Up
                           || key->key() == Qt::Key_Down || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
        // Compared through the mask, so that other modifiers, such as the keypad's, do not prevent
        // the match.
        if (moves && (key->modifiers() & both) == both)
            return QItemSelectionModel::SelectCurrent;
    }
    return QAbstractItemView::selectionCommand(index, event);
}

void ResultGrid::mousePressEvent(QMouseEvent *event)
{
    // The state is set before the base class handles the press, since its handler calls
    // setSelection() and currentChanged(), which read it.
    m_mouse = event->position().toPoint();
    m_mouseSelecting = event->button() == Qt::LeftButton;
    m_extending = event->modifiers() & Qt::ShiftModifier;
    // A plain press starts a new range where it lands. With Shift the old anchor stays, or the
    // cell that was current before the press becomes it.
    if (!m_extending)
        m_anchor = indexAt(m_mouse);
    else if (!m_anchor.isValid())
        m_anchor = currentIndex();
    QAbstractItemView::mousePressEvent(event);
    m_extending = false;
}

void ResultGrid::mouseMoveEvent(QMouseEvent *event)
{
    const bool sweeping = m_mouseSelecting && (event->buttons() & Qt::LeftButton);
    if (sweeping) {
        m_mouse = event->position().toPoint();
        // The current cell follows the pointer during a sweep; this keeps currentChanged() from
        // taking the anchor along.
        m_extending = true;
    }
    QAbstractItemView::mouseMoveEvent(event);
    m_extending = false;
}

void ResultGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QAbstractItemView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        m_mouseSelecting = false;
}

void ResultGrid::keyPressEvent(QKeyEvent *event)
{
    // Makes setSelection() end at the current cell again instead of the last place of the mouse.
    m_mouseSelecting = false;
    m_extending = event->modifiers() & Qt::ShiftModifier;
    QAbstractItemView::keyPressEvent(event);
    m_extending = false;
}

// The anchor follows the current cell unless a range is being extended. This includes the cell
// dragLine() makes current, so Shift with an arrow goes on from there after a line is pressed.
void ResultGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (!m_extending)
        m_anchor = current;
    ResultGridAccessible::currentChanged(this, current);
}

void ResultGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    // Titles and row numbers take their marks from the selection, so both strips are repainted
    // with it.
    m_header->viewport()->update();
    m_rowNumbers->update();
}

void ResultGrid::changeEvent(QEvent *event)
{
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_rowHeightFromFont) {
        m_rowHeight = fontMetrics().height() + 6;
        updateGeometries();
        viewport()->update();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        // The row numbers change sides with the layout direction.
        updateGeometries();
    }
}

// Works on the selection's ranges and not cell by cell, so its cost does not grow with the number
// of rows.
ResultGrid::LineSelected ResultGrid::lineSelected(Qt::Orientation orientation, int line) const
{
    if (!selectionModel() || !model())
        return LineSelected::None;
    const bool column = orientation == Qt::Horizontal;
    const int across = column ? rows() : columns();
    // The spans of the other direction that cross this line, then whether they cover it.
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        if (range.parent() != rootIndex())
            continue;
        const bool crosses = column ? range.left() <= line && line <= range.right()
                                    : range.top() <= line && line <= range.bottom();
        if (crosses)
            spans.emplace_back(column ? range.top() : range.left(), column ? range.bottom() : range.right());
    }
    if (spans.empty())
        return LineSelected::None;
    // Sorted so that one pass finds the first gap. In a column of 10 rows, spans 0-3 and 4-9 bring
    // covered to 3 and then 9, which is Whole; with 0-3 and 6-9 the pass stops at 6, as it is
    // above 4, and the result is Part.
    std::sort(spans.begin(), spans.end());
    int covered = -1;
    for (const auto &[first, last] : spans) {
        if (first > covered + 1)
            break;
        covered = std::max(covered, last);
    }
    return covered >= across - 1 ? LineSelected::Whole : LineSelected::Part;
}

// Expects first to be no greater than last; dragLine() puts them in order.
QItemSelection ResultGrid::lineSpan(Qt::Orientation orientation, int first, int last) const
{
    if (orientation == Qt::Horizontal)
        return QItemSelection(model()->index(0, first, rootIndex()), model()->index(rows() - 1, last, rootIndex()));
    return QItemSelection(model()->index(first, 0, rootIndex()), model()->index(last, columns() - 1, rootIndex()));
}

void ResultGrid::pressLine(Qt::Orientation orientation, int line, Qt::KeyboardModifiers modifiers)
{
    const int count = orientation == Qt::Horizontal ? columns() : rows();
    const int across = orientation == Qt::Horizontal ? rows() : columns();
    if (!selectionModel() || line < 0 || line >= count || across == 0)
        return;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (!shift || m_lineAnchor < 0 || m_lineOrientation != orientation || m_lineAnchor >= count)
        m_lineAnchor = line;
    m_lineOrientation = orientation;
    // With Ctrl the lines are added to what is selected already; otherwise the base is empty and
    // the old selection goes.
    m_lineBase = ctrl ? selectionModel()->selection() : QItemSelection();
    // Decided once, before the selection changes, so the whole drag selects or deselects. Ctrl on
    // a line already selected whole takes it out.
    m_lineCommand = ctrl && !shift && lineSelected(orientation, line) == LineSelected::Whole
                        ? QItemSelectionModel::Deselect
                        : QItemSelectionModel::Select;
    dragLine(orientation, line);
}

void ResultGrid::dragLine(Qt::Orientation orientation, int line)
{
    const int count = orientation == Qt::Horizontal ? columns() : rows();
    if (!selectionModel() || m_lineAnchor < 0 || m_lineAnchor >= count || orientation != m_lineOrientation)
        return;
    line = std::clamp(line, 0, count - 1);
    // Starts from the base again at each step, so lines the drag has gone back over return to
    // their earlier state: from 2 to 6 and back to 4 leaves 2 to 4 added.
    QItemSelection selection = m_lineBase;
    selection.merge(lineSpan(orientation, std::min(m_lineAnchor, line), std::max(m_lineAnchor, line)), m_lineCommand);
    // The current cell stays on the line the press began on, on a row that shows.
    const QModelIndex current = orientation == Qt::Horizontal
                                    ? model()->index(std::max(0, firstVisibleRow()), m_lineAnchor, rootIndex())
                                    : model()->index(m_lineAnchor, std::max(0, currentIndex().column()), rootIndex());
    // NoUpdate moves the current cell without touching the selection, which the next call replaces
    // as a whole.
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Comes after the current cell is set, so the view ends at the row under the pointer and not
    // at the one pressed first.
    if (orientation == Qt::Vertical)
        scrollTo(model()->index(line, current.column(), rootIndex()));
}

QRegion ResultGrid::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const int first = firstVisibleRow();
    const int last = lastVisibleRow();
    for (const QItemSelectionRange &range : selection) {
        // Skipping and cutting ranges to the visible rows keeps the region small, however long the
        // selection is.
        if (range.parent() != rootIndex() || range.bottom() < first || range.top() > last)
            continue;
        const QRect topLeft = cellRect(std::max(range.top(), first), range.left());
        const QRect bottomRight = cellRect(std::min(range.bottom(), last), range.right());
        // The extra pixel takes in the grid line that cellRect() leaves out.
        region += (topLeft | bottomRight).adjusted(0, 0, 1, 1);
    }
    return region;
}

// Measures just the rows on screen, so the cost does not depend on the size of the result. The
// added pixel is the grid line's, which cellRect() takes off the section's width.
int ResultGrid::sizeHintForColumn(int column) const
{
    if (!model() || column < 0 || column >= columns())
        return -1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int width = 0;
    const int last = lastVisibleRow();
    for (int row = firstVisibleRow(); row >= 0 && row <= last; ++row) {
        const QModelIndex index = model()->index(row, column, rootIndex());
        width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return width + 1;
}

// Has no upper limit, unlike fitColumns(). A width changed here counts as set by hand and survives
// later fits.
void ResultGrid::resizeColumnToContents(int column)
{
    ensurePolished();
    setColumnWidth(column, std::max(sizeHintForColumn(column), m_header->sectionSizeHint(column)));
}

// Acts as a press without modifiers: it replaces the selection and leaves an anchor for a later
// press with Shift.
void ResultGrid::selectRow(int row)
{
    pressLine(Qt::Vertical, row, Qt::NoModifier);
}

void ResultGrid::selectColumn(int column)
{
    pressLine(Qt::Horizontal, column, Qt::NoModifier);
}

// Painting and measuring both start from this option, so widths match what is drawn.
// CellDelegate's short path also depends on WrapText being off.
void ResultGrid::initViewItemOption(QStyleOptionViewItem *option) const
{
    QAbstractItemView::initViewItemOption(option);
    option->showDecorationSelected = true;
    // A cell shows on one line.
    option->features &= ~QStyleOptionViewItem::WrapText;
}

void ResultGrid::paintEvent(QPaintEvent *event)
{
    const int first = firstVisibleRow();
    if (first < 0 || columns() == 0)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    // Rounded up, which may take one row more than the area needs but not one less: with rows of
    // 20, a bottom at 39 reaches first + 2.
    const int last = std::min(lastVisibleRow(), first + (area.bottom() + m_rowHeight - 1) / m_rowHeight);
    // Columns are walked in the order shown, which differs from the model's when sections have
    // been moved.
    int firstVisual = m_header->visualIndexAt(area.left());
    int lastVisual = m_header->visualIndexAt(area.right());
    if (isRightToLeft())
        std::swap(firstVisual, lastVisual);
    // The header gives -1 beyond its sections, so a missing end becomes the first or the last
    // column.
    if (firstVisual < 0)
        firstVisual = 0;
    if (lastVisual < 0)
        lastVisual = m_header->count() - 1;

    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    QItemSelectionModel *selection = selectionModel();
    for (int row = std::max(first, first + area.top() / m_rowHeight); row <= last; ++row) {
        for (int visual = firstVisual; visual <= lastVisual; ++visual) {
            const int column = m_header->logicalIndex(visual);
            if (m_header->isSectionHidden(column))
                continue;
            const QModelIndex index = model()->index(row, column, rootIndex());
            // A fresh copy for the cell, so that its selected, focused or alternate flags do not
            // pass to the next one.
            QStyleOptionViewItem cell = option;
            cell.rect = cellRect(row, column);
            if (selection && selection->isSelected(index))
                cell.state |= QStyle::State_Selected;
            if (focused && index == current)
                cell.state |= QStyle::State_HasFocus;
            // Goes by the row's number and not its place on screen, so the stripes move with the
            // rows when scrolling.
            if (alternatingRowColors() && (row & 1))
                cell.features |= QStyleOptionViewItem::Alternate;
            itemDelegateForIndex(index)->paint(&painter, cell, index);
        }
    }

    // The grid lines: the last pixel of every cell, as far as the rows and columns go.
    const QColor color = QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    painter.setPen(color);
    // The vertical lines end here, on the line under the last row drawn, instead of running
    // through the blank space below.
    const int bottom = rowY(last + 1) - 1;
    // The columns end at the last one's far side: its right, or its left from right to left.
    const int lastColumn = m_header->logicalIndex(m_header->count() - 1);
    const int lastLeft = m_header->sectionViewportPosition(lastColumn);
    const int left = isRightToLeft() ? std::max(area.left(), lastLeft) : area.left();
    const int right = isRightToLeft() ? area.right()
                                      : std::min(area.right(), lastLeft + m_header->sectionSize(lastColumn) - 1);
    for (int row = first; row <= last; ++row) {
        const int y = rowY(row + 1) - 1;
        painter.drawLine(left, y, right, y);
    }
    for (int visual = firstVisual; visual <= lastVisual; ++visual) {
        const int column = m_header->logicalIndex(visual);
        // The pixel cellRect() left free at the right of the section.
        const int x = m_header->sectionViewportPosition(column) + m_header->sectionSize(column) - 1;
        painter.drawLine(x, std::max(area.top(), 0), x, std::min(area.bottom(), bottom));
    }
}

// The vertical distance is in rows, not pixels, so the picture is not shifted by it: the distances
// just tell what moved, and the viewport is repainted whole.
void ResultGrid::scrollContentsBy(int dx, int dy)
{
    if (dx)
        m_header->setOffset(horizontalScrollBar()->value());
    if (dy)
        m_rowNumbers->update();
    viewport()->update();
}

void ResultGrid::updateGeometries()
{
    // Setting the margins resizes the viewport, which comes back here.
    if (m_laying)
        return;
    m_laying = true;
    // A hidden header or row number strip takes no room.
    const int headerHeight = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    const int numbersWidth = m_rowNumbers->isHidden() ? 0 : m_rowNumbers->widthFor(rows());
    const bool mirrored = isRightToLeft();
    setViewportMargins(mirrored ? 0 : numbersWidth, headerHeight, mirrored ? numbersWidth : 0, 0);
    // Read after the margins are set, as they decide the viewport's place and size; the strips and
    // the bar ranges below depend on it.
    const QRect view = viewport()->geometry();
    m_header->setGeometry(view.left(), view.top() - headerHeight, view.width(), headerHeight);
    // The row numbers sit on the side the text starts from.
    m_rowNumbers->setGeometry(mirrored ? view.right() + 1 : view.left() - numbersWidth, view.top(), numbersWidth,
                              view.height());

    updateRowRange();
    horizontalScrollBar()->setPageStep(view.width());
    // In pixels: columns of 1000 in a view of 600 give a range of 0 to 400.
    horizontalScrollBar()->setRange(0, std::max(0, m_header->length() - view.width()));
    // A shorter range may have lowered the bar's value, so the header is lined up with it again.
    m_header->setOffset(horizontalScrollBar()->value());
    m_rowNumbers->update();
    m_laying = false;
    // The base class places open editors by their cells' rectangles, so it runs once the layout is
    // final.
    QAbstractItemView::updateGeometries();
}

void ResultGrid::updateRowRange()
{
    const int shown = fullyVisibleRows();
    verticalScrollBar()->setPageStep(shown);
    // The last value shows the last rows whole: 100 rows with 5 fitting give a maximum of 95, for
    // rows 95 to 99. When all the rows fit, the range is empty.
    verticalScrollBar()->setRange(0, std::max(0, rows() - shown));
}

void ResultGrid::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent != rootIndex())
        return;
    // Rows that arrive move the scroll bar; the rest of the layout changes only when the
    // row numbers need another digit.
    if (m_rowNumbers->widthFor(rows()) != m_rowNumbers->width() && !m_rowNumbers->isHidden())
        updateGeometries();
    else
        updateRowRange();
    // Until a fit has seen a full screen of rows, new ones may still widen the columns.
    if (!m_fitted)
        fitSoon();
    ResultGridAccessible::rowsInserted(this, start, end);
    // New rows below the last one shown change nothing on screen; above the first, they move
    // every row shown. Otherwise what changes starts at the first new row: at the foot of a
    // result that fills, that is the half row under the last whole one.
    const int first = verticalScrollBar()->value();
    // With row 10 on top and 5 whole rows, row 15 is the one cut by the edge and still needs
    // painting; a start at 16 does not.
    if (start <= first + fullyVisibleRows()) {
        const int top = start <= first ? 0 : rowY(start);
        viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
        m_rowNumbers->update(0, top, m_rowNumbers->width(), m_rowNumbers->height() - top);
    }
}
