/*
 * Draws the tool pictures in code, so no image file has to be loaded. icon() prepares a
 * transparent pixmap and hands its painter to draw(), which picks the shapes by number and uses
 * cylinder() and arrow() for the ones that need them. The numbers are the contract with the
 * callers, which ask for a picture by its index, so renumbering a case changes the picture on
 * their buttons.
 */
#include "ImageList1.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The order gives the depth: body, bottom ellipse, then the lid, which covers the body's upper
// edge. The outline takes whatever pen the caller has set.
void cylinder(QPainter &p, QColor color)
{
    p.setBrush(color);
    p.drawRect(QRectF(3, 4, 10, 8));
    p.drawEllipse(QRectF(3, 10, 10, 4));
    p.drawEllipse(QRectF(3, 2, 10, 4));
}

// The base stands at x = 8 and the tip at x = 14 or x = 2. The painter keeps this brush
// afterwards.
void arrow(QPainter &p, QColor color, bool right)
{
    QPainterPath path;
    if (right) {
        path.moveTo(8, 4);
        path.lineTo(14, 8);
        path.lineTo(8, 12);
    } else {
        path.moveTo(8, 4);
        path.lineTo(2, 8);
        path.lineTo(8, 12);
    }
    path.closeSubpath();
    p.setBrush(color);
    p.drawPath(path);
}

// The dark pen set first outlines the shapes until a case changes it. An index outside 0 to 12
// matches no case and leaves the picture transparent.
void draw(QPainter &p, int index)
{
    p.setPen(QPen(QColor(40, 40, 40), 1));
    switch (index) {
    case 0: // exit: a door with an arrow out
        p.setBrush(QColor(160, 110, 60));
        p.drawRect(QRectF(2, 1.5, 7, 13));
        p.drawLine(QPointF(9, 8), QPointF(13, 8));
        arrow(p, QColor(200, 40, 40), true);
        break;
    case 1: // new
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        break;
    case 2: // stop
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        break;
    case 3: { // run: a green triangle
        QPainterPath path;
        path.moveTo(4, 2);
        path.lineTo(14, 8);
        path.lineTo(4, 14);
        path.closeSubpath();
        p.setBrush(QColor(30, 160, 60));
        p.drawPath(path);
        break;
    }
    case 4: // table
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.drawLine(QPointF(1.5, 6), QPointF(14.5, 6));
        p.drawLine(QPointF(6, 2.5), QPointF(6, 13.5));
        break;
    case 5: // disconnect: a grey database with a red cross
        cylinder(p, QColor(170, 170, 170));
        // Set after cylinder(), or the database would get a thick red outline too.
        p.setPen(QPen(QColor(210, 30, 30), 2));
        p.drawLine(QPointF(9, 9), QPointF(15, 15));
        p.drawLine(QPointF(15, 9), QPointF(9, 15));
        break;
    case 6: // key
        p.setBrush(QColor(220, 180, 40));
        p.drawEllipse(QRectF(1.5, 5, 6, 6));
        p.drawRect(QRectF(7, 7, 7, 2));
        break;
    case 7: // connect: a yellow database with a green mark
        cylinder(p, QColor(240, 200, 60));
        p.setPen(QPen(QColor(20, 140, 40), 2));
        p.drawLine(QPointF(8, 12), QPointF(10.5, 14.5));
        p.drawLine(QPointF(10.5, 14.5), QPointF(15, 9));
        break;
    case 8: // help
        p.setBrush(QColor(50, 100, 200));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        // Text takes the colour of the pen, not of the brush; the circle already has its dark
        // outline.
        p.setPen(Qt::white);
        p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case 9: // open: a folder
        p.setBrush(QColor(230, 190, 80));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
        break;
    case 10: // script: lines on a page
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        // Three lines, at y = 4, 7 and 10; the next would be 13, past the limit.
        for (int y = 4; y <= 12; y += 3)
            p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        break;
    case 11: // save: a floppy disk
        p.setBrush(QColor(60, 90, 170));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.drawRect(QRectF(3.5, 9, 9, 5.5));
        break;
    case 12: // info
        p.setBrush(QColor(50, 150, 200));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(Qt::white);
        p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, QStringLiteral("i"));
        break;
    }
}

} // namespace

namespace ImageList1 {

QIcon icon(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, index);
    // Painting ends before the pixmap is handed on, so the icon takes a finished picture.
    painter.end();
    return QIcon(pixmap);
}

} // namespace ImageList1
