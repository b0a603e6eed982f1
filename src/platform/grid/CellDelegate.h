#pragma once

#include <QStyledItemDelegate>

// Draws and measures a cell as the style's item views do. A cell of one line of plain text,
// which is nearly every cell of a result, is drawn from one measure of its text: the style's
// general path lays the text out five times (to place the cell's parts, to elide, to draw),
// and three times to measure it. At the foot of a grid that fills, every cell of the page is
// new at every repaint, and the window waits for that page before it shows a key typed
// meanwhile; the first rows are measured too, to fit the columns.
class CellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // option is already filled from the index.
    static bool drawsAsPlainLine(const QStyleOptionViewItem &option, const QStyle *style);
    static void drawPlainLine(QPainter *painter, const QStyleOptionViewItem &option, const QStyle *style);
};
