/*
 * Paints the grid's cells with a small button at the right end of the current memo cell, and
 * chooses between editing a cell in place and emitting botonPulsado. A mouse press is seen first
 * by eventFilter, which notes the current cell, and then by editorEvent, which arms the button;
 * the release over it emits the signal. Painting and hit testing both rely on tieneBoton and
 * rectBoton, so the button reacts exactly where it is drawn.
 */
#include "BotonMemoDelegate.h"

#include "platform/db/QueryModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QMouseEvent>
#include <QPainter>

BotonMemoDelegate::BotonMemoDelegate(QAbstractItemView *grid)
    : CellDelegate(grid), m_grid(grid)
{
    // The view makes the pressed cell current before the delegate hears of the press.
    grid->viewport()->installEventFilter(this);
}

bool BotonMemoDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress)
        m_actualAlPulsar = m_grid->currentIndex();
    return CellDelegate::eventFilter(watched, event);
}

bool BotonMemoDelegate::tieneBoton(const QModelIndex &index) const
{
    // Only the memo type qualifies; nothing else gets the button.
    const auto *modelo = qobject_cast<const QueryModel *>(index.model());
    // The cast gives null for an invalid index or another kind of model, and then there is no
    // button.
    return modelo && index == m_grid->currentIndex() && modelo->isMemoColumn(index.column());
}

QRect BotonMemoDelegate::rectBoton(const QRect &celda)
{
    // QRect::right() is the last pixel inside, hence the + 1: a cell 24 high whose right is 99
    // gets a button 20 wide, from 80 to 99.
    const int ancho = std::min(celda.height(), 20);
    return QRect(celda.right() - ancho + 1, celda.top(), ancho, celda.height());
}

void BotonMemoDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!tieneBoton(index)) {
        CellDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem texto = option;
    // The text gives up the button's width, so the two do not overlap.
    texto.rect.setRight(rectBoton(option.rect).left() - 1);
    CellDelegate::paint(painter, texto, index);

    QStyleOptionButton boton;
    boton.rect = rectBoton(option.rect);
    boton.text = QStringLiteral("…");
    boton.state = QStyle::State_Enabled | QStyle::State_Raised;
    QStyle *estilo = option.widget ? option.widget->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_PushButton, &boton, painter, option.widget);
}

bool BotonMemoDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // The button is pressed only where it was drawn: in the cell that was already current.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *raton = static_cast<QMouseEvent *>(event);
        // The first click on a cell only makes it current, since m_actualAlPulsar still holds the
        // previous one; a second click can press the button.
        m_pulsadoEnBoton = raton->button() == Qt::LeftButton && index == m_actualAlPulsar && tieneBoton(index)
                           && rectBoton(option.rect).contains(raton->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonRelease && m_pulsadoEnBoton) {
        // Disarmed before the checks, so a release outside the button drops the press.
        m_pulsadoEnBoton = false;
        const auto *raton = static_cast<QMouseEvent *>(event);
        if (raton->button() == Qt::LeftButton && tieneBoton(index)
            && rectBoton(option.rect).contains(raton->position().toPoint())) {
            emit botonPulsado();
            return true;
        }
    }
    return CellDelegate::editorEvent(event, model, option, index);
}

bool BotonMemoDelegate::vaAlVisor(const QModelIndex &index)
{
    const auto *modelo = qobject_cast<const QueryModel *>(index.model());
    if (modelo && modelo->isMemoColumn(index.column()))
        return true;
    const QString texto = index.data(Qt::EditRole).toString();
    // Exactly 4000 UTF-16 units still fit the line; a line break of either kind does not.
    return texto.size() > 4000 || texto.contains(u'\n') || texto.contains(u'\r');
}

QWidget *BotonMemoDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (vaAlVisor(index)) {
        // After the view is done asking for an editor.
        QTimer::singleShot(0, this, &BotonMemoDelegate::botonPulsado);
        return nullptr;
    }
    return CellDelegate::createEditor(parent, option, index);
}

void BotonMemoDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // A line left as it was is no change: a NULL stays NULL, and bytes that were not
    // UTF-8 are not rewritten.
    auto *linea = qobject_cast<QLineEdit *>(editor);
    // Setting a QLineEdit's text from code clears its modified flag, so only the user's typing
    // counts. Any other editor gives null here and is written.
    if (linea && !linea->isModified())
        return;
    CellDelegate::setModelData(editor, model, index);
}
