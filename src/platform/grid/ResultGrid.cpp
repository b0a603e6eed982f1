#include "ResultGrid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyleOptionHeader>

#include <algorithm>
#include <cmath>

// The numbers at the left of the rows; a press selects the row.
class RowNumbers : public QWidget
{
public:
    explicit RowNumbers(ResultGrid *grid) : QWidget(grid), m_grid(grid) {}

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
        for (int row = m_grid->firstVisibleRow(); row >= 0 && row <= last; ++row) {
            option.rect = QRect(0, (row - m_grid->firstVisibleRow()) * height, width(), height);
            if (!option.rect.intersects(event->rect()))
                continue;
            option.section = row;
            option.text = QString::number(row + 1);
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const int row = m_grid->rowAt(event->position().toPoint().y());
        if (event->button() == Qt::LeftButton && row >= 0)
            m_grid->selectRow(row);
    }

private:
    ResultGrid *m_grid;
};

ResultGrid::ResultGrid(QWidget *parent)
    : QAbstractItemView(parent), m_header(new QHeaderView(Qt::Horizontal, this)), m_rowNumbers(new RowNumbers(this)),
      m_rowHeight(fontMetrics().height() + 6)
{
    setTabKeyNavigation(true);
    setSelectionMode(ExtendedSelection);
    m_header->setSectionsClickable(true);
    m_header->setHighlightSections(false);
    connect(m_header, &QHeaderView::sectionPressed, this, &ResultGrid::selectColumn);
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    connect(m_header, &QHeaderView::sectionCountChanged, this, &ResultGrid::updateGeometries);
    connect(m_header, &QHeaderView::geometriesChanged, this, &ResultGrid::updateGeometries);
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
    QAbstractItemView::setModel(model);
    m_header->setModel(model);
    updateGeometries();
}

void ResultGrid::setRowHeight(int height)
{
    m_rowHeight = std::max(1, height);
    updateGeometries();
    viewport()->update();
    m_rowNumbers->update();
}

int ResultGrid::columnWidth(int column) const { return m_header->sectionSize(column); }

void ResultGrid::setColumnWidth(int column, int width) { m_header->resizeSection(column, width); }

int ResultGrid::rows() const { return model() ? model()->rowCount(rootIndex()) : 0; }

int ResultGrid::columns() const { return model() ? model()->columnCount(rootIndex()) : 0; }

int ResultGrid::fullyVisibleRows() const { return std::max(1, viewport()->height() / m_rowHeight); }

int ResultGrid::firstVisibleRow() const { return rows() > 0 ? verticalScrollBar()->value() : -1; }

int ResultGrid::lastVisibleRow() const
{
    if (rows() == 0)
        return -1;
    const int shown = (viewport()->height() + m_rowHeight - 1) / m_rowHeight;
    return static_cast<int>(std::min<qint64>(rows() - 1, qint64(verticalScrollBar()->value()) + shown - 1));
}

int ResultGrid::rowY(int row) const
{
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
    if (y < 0)
        return -1;
    const qint64 row = verticalScrollBar()->value() + qint64(y / m_rowHeight);
    return row < rows() ? static_cast<int>(row) : -1;
}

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
    if (left < 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left);
    else if (right > width)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + std::min(left, right - width));

    const int row = index.row();
    const int shown = fullyVisibleRows();
    int top = verticalScrollBar()->value();
    switch (hint) {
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
    verticalScrollBar()->setValue(top);
}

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
        if (++column == columnCount && row + 1 < rowCount) {
            column = 0;
            ++row;
        }
        break;
    case MovePrevious:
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
    return static_cast<int>(std::min<qint64>(qint64(verticalScrollBar()->value()) * m_rowHeight, 1 << 30));
}

bool ResultGrid::isIndexHidden(const QModelIndex &) const { return false; }

void ResultGrid::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    const int rowCount = rows();
    const int columnCount = columns();
    if (rowCount == 0 || columnCount == 0)
        return;
    const QRect area = rect.normalized();
    const auto rowOf = [&](int y) {
        const qint64 row = verticalScrollBar()->value() + qint64(std::floor(double(y) / m_rowHeight));
        return static_cast<int>(std::clamp<qint64>(row, 0, rowCount - 1));
    };
    const auto columnOf = [&](int x) {
        const int column = m_header->logicalIndexAt(x);
        if (column >= 0)
            return column;
        return x < m_header->sectionViewportPosition(0) ? 0 : columnCount - 1;
    };
    const int firstColumn = columnOf(area.left());
    const int lastColumn = columnOf(area.right());
    selectionModel()->select(QItemSelection(model()->index(rowOf(area.top()), std::min(firstColumn, lastColumn), rootIndex()),
                                            model()->index(rowOf(area.bottom()), std::max(firstColumn, lastColumn),
                                                           rootIndex())),
                             command);
}

QRegion ResultGrid::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const int first = firstVisibleRow();
    const int last = lastVisibleRow();
    for (const QItemSelectionRange &range : selection) {
        if (range.parent() != rootIndex() || range.bottom() < first || range.top() > last)
            continue;
        const QRect topLeft = cellRect(std::max(range.top(), first), range.left());
        const QRect bottomRight = cellRect(std::min(range.bottom(), last), range.right());
        region += (topLeft | bottomRight).adjusted(0, 0, 1, 1);
    }
    return region;
}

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

void ResultGrid::resizeColumnToContents(int column)
{
    ensurePolished();
    setColumnWidth(column, std::max(sizeHintForColumn(column), m_header->sectionSizeHint(column)));
}

void ResultGrid::selectSpan(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    if (!model() || !selectionModel())
        return;
    const QModelIndex first = model()->index(firstRow, firstColumn, rootIndex());
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(first, model()->index(lastRow, lastColumn, rootIndex())),
                             QItemSelectionModel::ClearAndSelect);
}

void ResultGrid::selectRow(int row)
{
    if (row >= 0 && row < rows() && columns() > 0)
        selectSpan(row, row, 0, columns() - 1);
}

void ResultGrid::selectColumn(int column)
{
    if (column >= 0 && column < columns() && rows() > 0)
        selectSpan(0, rows() - 1, column, column);
}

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
    const int last = std::min(lastVisibleRow(), first + (area.bottom() + m_rowHeight - 1) / m_rowHeight);
    int firstVisual = m_header->visualIndexAt(area.left());
    int lastVisual = m_header->visualIndexAt(area.right());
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
            QStyleOptionViewItem cell = option;
            cell.rect = cellRect(row, column);
            if (selection && selection->isSelected(index))
                cell.state |= QStyle::State_Selected;
            if (focused && index == current)
                cell.state |= QStyle::State_HasFocus;
            if (alternatingRowColors() && (row & 1))
                cell.features |= QStyleOptionViewItem::Alternate;
            itemDelegateForIndex(index)->paint(&painter, cell, index);
        }
    }

    // The grid lines: the last pixel of every cell, as far as the rows and columns go.
    const QColor color = QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    painter.setPen(color);
    const int bottom = rowY(last + 1) - 1;
    const int right = m_header->sectionViewportPosition(m_header->logicalIndex(lastVisual))
                      + m_header->sectionSize(m_header->logicalIndex(lastVisual)) - 1;
    for (int row = first; row <= last; ++row) {
        const int y = rowY(row + 1) - 1;
        painter.drawLine(area.left(), y, std::min(area.right(), right), y);
    }
    for (int visual = firstVisual; visual <= lastVisual; ++visual) {
        const int column = m_header->logicalIndex(visual);
        const int x = m_header->sectionViewportPosition(column) + m_header->sectionSize(column) - 1;
        painter.drawLine(x, std::max(area.top(), 0), x, std::min(area.bottom(), bottom));
    }
}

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
    const int headerHeight = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    const int numbersWidth = m_rowNumbers->isHidden() ? 0 : m_rowNumbers->widthFor(rows());
    setViewportMargins(numbersWidth, headerHeight, 0, 0);
    const QRect view = viewport()->geometry();
    m_header->setGeometry(view.left(), view.top() - headerHeight, view.width(), headerHeight);
    m_rowNumbers->setGeometry(view.left() - numbersWidth, view.top(), numbersWidth, view.height());

    updateRowRange();
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setRange(0, std::max(0, m_header->length() - view.width()));
    m_header->setOffset(horizontalScrollBar()->value());
    m_rowNumbers->update();
    m_laying = false;
    QAbstractItemView::updateGeometries();
}

void ResultGrid::updateRowRange()
{
    const int shown = fullyVisibleRows();
    verticalScrollBar()->setPageStep(shown);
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
    // New rows below the last one shown change nothing on screen.
    if (start <= verticalScrollBar()->value() + fullyVisibleRows()) {
        viewport()->update();
        m_rowNumbers->update();
    }
}
