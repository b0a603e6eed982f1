#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// Draws the grid's cells and, in the current cell of a long-text column, an
// ellipsis button that opens the memo viewer.
class BotonMemoDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit BotonMemoDelegate(QAbstractItemView *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    bool tieneBoton(const QModelIndex &index) const;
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
