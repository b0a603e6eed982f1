#include "CellDelegate.h"

#include <QApplication>
#include <QPainter>

#include <cmath>

namespace {

// Styles whose item view cells are the common style's: the cell's panel, then its text.
bool drawsCommonCells(const QStyle *style)
{
    const QString name = style->name();
    return name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
}

// Text the style would lay out as one line in the font's own glyphs, with nothing for the
// bidirectional algorithm to move: Latin letters, digits and punctuation up to the combining
// marks. A fallback font's glyphs may raise the line, and tabs and control characters have
// rules of their own, so those cells take the style's path.
bool isPlainLine(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u >= 0x300)
            return false;
    }
    return true;
}

// The text as a cell of that width shows it, whole or elided, and its width when it was
// measured on the way.
struct Fitted
{
    QString text;
    qreal width = -1;
};

Fitted fitted(const QString &text, const QFontMetricsF &metrics, qreal width, Qt::TextElideMode mode)
{
    // Elided at its end, a long text shows its start: the glyphs far past the cell change
    // nothing but cost their shaping. A start that overflows the cell by more than any
    // glyph's width elides exactly as the whole text does.
    const qreal average = metrics.averageCharWidth();
    if (mode == Qt::ElideRight && average > 0) {
        const qsizetype start = qsizetype(2 * width / average) + 8;
        if (start < text.size()) {
            const QString head = text.left(start);
            if (metrics.horizontalAdvance(head) > width + metrics.maxWidth() + 2)
                return {metrics.elidedText(head, mode, width)};
        }
    }
    const qreal whole = metrics.horizontalAdvance(text);
    if (whole <= width)
        return {text, whole};
    return {metrics.elidedText(text, mode, width)};
}

} // namespace

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    if (drawsAsPlainLine(cell, style))
        drawPlainLine(painter, cell, style);
    else
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}

QSize CellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    // An empty cell is as high as the style makes it; a size from the model is the model's.
    if (cell.text.isEmpty() || !drawsAsPlainLine(cell, style) || index.data(Qt::SizeHintRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &cell, cell.widget) + 1;
    const QFontMetricsF metrics(cell.font);
    return {int(std::ceil(metrics.horizontalAdvance(cell.text))) + 2 * margin,
            int(std::ceil(metrics.ascent() + metrics.descent()))};
}

bool CellDelegate::drawsAsPlainLine(const QStyleOptionViewItem &option, const QStyle *style)
{
    constexpr QStyleOptionViewItem::ViewItemFeatures others =
        QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText;
    // The current cell's focus frame and a cell being edited are drawn by the style.
    if ((option.features & others) || (option.state & (QStyle::State_HasFocus | QStyle::State_Editing)))
        return false;
    return drawsCommonCells(style) && isPlainLine(option.text);
}

void CellDelegate::drawPlainLine(QPainter *painter, const QStyleOptionViewItem &option, const QStyle *style)
{
    // The same steps, margins, colours and places as the common style's cell.
    painter->save();
    painter->setClipRect(option.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
    if (!option.text.isEmpty()) {
        QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(option.palette.color(
            group, option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        painter->setLayoutDirection(option.direction);

        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
        const QFontMetricsF metrics(option.font);
        const Fitted text = fitted(option.text, metrics, area.width(), option.textElideMode);
        const int height = int(std::ceil(metrics.ascent() + metrics.descent()));
        const QRect line =
            QStyle::alignedRect(option.direction, option.displayAlignment, QSize(area.width(), height), area);
        const Qt::Alignment alignment = QStyle::visualAlignment(option.direction, option.displayAlignment);
        qreal x = area.x();
        if (alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
            const qreal width = text.width >= 0 ? text.width : metrics.horizontalAdvance(text.text);
            x += alignment & Qt::AlignRight ? area.width() - width : (area.width() - width) / 2;
        }
        painter->drawText(QPointF(x, line.top() + metrics.ascent()), text.text);
    }
    painter->restore();
}
