/*
 * Paints a padlock on a transparent pixmap: the kind of link picks the colour and whether the
 * shackle is shut, and the body goes on last, over the ends of a closed shackle.
 */
#include "Candado.h"

#include <QPainter>
#include <QPainterPath>

namespace Candado {

QPixmap dibujo(LinkSecurity::Kind clase, qreal escala)
{
    // The side is 16 times the scale in real pixels, 32 at a scale of 2; the pixel ratio lets the
    // coordinates below still run from 0 to 16.
    QPixmap lienzo(QSize(16, 16) * escala);
    lienzo.setDevicePixelRatio(escala);
    lienzo.fill(Qt::transparent);
    QPainter p(&lienzo);
    p.setRenderHint(QPainter::Antialiasing);
    // A local link is shut too, but keeps the grey.
    const bool cerrado = clase == LinkSecurity::Kind::Cifrado || clase == LinkSecurity::Kind::Local;
    QColor color(0x80, 0x80, 0x80);
    if (clase == LinkSecurity::Kind::Cifrado)
        color = QColor(0x2e, 0x7d, 0x32);
    else if (clase == LinkSecurity::Kind::SinCifrar)
        color = QColor(0xc6, 0x28, 0x28);
    // The shackle: an arch over the body, lifted and open on the right when unlocked.
    QPainterPath arco;
    const qreal alto = cerrado ? 0 : 3;
    arco.moveTo(4.5, 8 - alto);
    arco.lineTo(4.5, 5 - alto);
    // Half a turn clockwise, from (4.5, 5) over the top to (11.5, 5) when closed.
    arco.arcTo(QRectF(4.5, 1.5 - alto, 7, 7), 180, -180);
    if (cerrado)
        arco.lineTo(11.5, 8);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arco);
    // The body, with a keyhole.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 10.6), 1.2, 1.2);
    p.drawRect(QRectF(7.45, 10.8, 1.1, 2.4));
    return lienzo;
}

} // namespace Candado
