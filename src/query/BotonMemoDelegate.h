#pragma once

#include "platform/grid/CellDelegate.h"

class QAbstractItemView;

// Draws the grid's cells and, in the current cell of a long-text column, an
// ellipsis button that opens the memo viewer. In a result that takes changes it edits
// a cell on its line; a long text, or one of several lines, goes to the viewer instead.
class BotonMemoDelegate : public CellDelegate
{
    Q_OBJECT
public:
    explicit BotonMemoDelegate(QAbstractItemView *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    bool tieneBoton(const QModelIndex &index) const;
    // What is edited in the viewer rather than on the cell's line.
    static bool vaAlVisor(const QModelIndex &index);
    static QRect rectBoton(const QRect &celda);

signals:
    void botonPulsado();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_grid;
    // The current cell when the mouse went down: only its button can be pressed.
    QPersistentModelIndex m_actualAlPulsar;
    bool m_pulsadoEnBoton = false;
};
