/*
 * Paints the screens' pictures with QPainter instead of loading image files. picture maps a name
 * to a paint helper; draw passes that helper to icons::drawIcon and turns the image into a pixmap.
 * The helpers work in a unit square with y growing downwards, so the same numbers serve any size.
 * Nothing is cached here: each call paints again.
 */
#include "discovery/ScreenPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

#include "widgets/WidgetIcons.h"

namespace kavora::pictures {
namespace {

const QColor kGrey(125, 125, 125);
const QColor kLightGrey(200, 204, 210);

QPixmap draw(int size, const std::function<void(QPainter&)>& paint) {
    return QPixmap::fromImage(icons::drawIcon(size, paint));
}

// The width is a fraction of the picture's side, like the coordinates: 0.1 is 1.6 pixels in a
// picture of 16.
QPen line(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void refresh(QPainter& p, const QColor& color) {
    p.setPen(line(color, 0.1));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // starts at 100 degrees and spans 290, so it ends at 390, that is 30, and leaves a gap of 70
    // degrees.
    p.drawArc(QRectF(0.18, 0.18, 0.64, 0.64), 100 * 16, 290 * 16);
    // The arrow head at the open end of the arc (at 100 degrees, pointing anticlockwise).
    QPainterPath head;
    head.moveTo(0.56, 0.04);
    head.lineTo(0.56, 0.32);
    head.lineTo(0.36, 0.18);
    head.closeSubpath();
    // The head is filled without an outline; the arc's pen would make it larger by half a line
    // width all round.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
}

void chevron(QPainter& p, const QColor& color, bool up) {
    p.setPen(line(color, 0.12));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    if (up) {
        path.moveTo(0.22, 0.64);
        path.lineTo(0.5, 0.36);
        path.lineTo(0.78, 0.64);
    } else {
        path.moveTo(0.22, 0.36);
        path.lineTo(0.5, 0.64);
        path.lineTo(0.78, 0.36);
    }
    p.drawPath(path);
}

void emptyHistory(QPainter& p) {
    // A clock face with its hands, over a faint screen.
    p.setPen(line(kLightGrey, 0.04));
    p.setBrush(QColor(250, 251, 252));
    p.drawRoundedRect(QRectF(0.08, 0.18, 0.7, 0.48), 0.05, 0.05);
    p.drawLine(QPointF(0.3, 0.78), QPointF(0.56, 0.78));
    p.drawLine(QPointF(0.43, 0.66), QPointF(0.43, 0.78));
    p.setPen(line(kGrey, 0.05));
    // The opaque white face covers the screen's lower right corner and the end of its foot, so the
    // clock has to be drawn after them.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0.7, 0.64), 0.22, 0.22);
    p.drawLine(QPointF(0.7, 0.64), QPointF(0.7, 0.5));
    p.drawLine(QPointF(0.7, 0.64), QPointF(0.8, 0.7));
}

void connectArrow(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(accent());
    p.drawEllipse(QRectF(0.04, 0.04, 0.92, 0.92));
    p.setPen(line(Qt::white, 0.1));
    p.drawLine(QPointF(0.3, 0.5), QPointF(0.7, 0.5));
    QPainterPath head;
    head.moveTo(0.52, 0.32);
    head.lineTo(0.7, 0.5);
    head.lineTo(0.52, 0.68);
    // The brush is still the accent colour; filling the open head with it would paint over the end
    // of the shaft just drawn.
    p.setBrush(Qt::NoBrush);
    p.drawPath(head);
}

}  // namespace

QColor accent() {
    return QColor(0x2f, 0x7c, 0xf6);
}

QPixmap picture(const QString& name, int size) {
    if (name == QLatin1String(kListRefreshNormal))
        return draw(size, [](QPainter& p) { refresh(p, kGrey); });
    if (name == QLatin1String(kListRefreshPressed))
        return draw(size, [](QPainter& p) { refresh(p, accent()); });
    if (name == QLatin1String(kHistoryDownNormal))
        return draw(size, [](QPainter& p) { chevron(p, kGrey, false); });
    if (name == QLatin1String(kHistoryDownPressed))
        return draw(size, [](QPainter& p) { chevron(p, accent(), false); });
    if (name == QLatin1String(kHistoryUpNormal))
        return draw(size, [](QPainter& p) { chevron(p, kGrey, true); });
    if (name == QLatin1String(kHistoryUpPressed))
        return draw(size, [](QPainter& p) { chevron(p, accent(), true); });
    if (name == QLatin1String(kHistoryEmpty)) return draw(size, emptyHistory);
    if (name == QLatin1String(kIpOrPinConnect)) return draw(size, connectArrow);
    if (name == QLatin1String(kIpOrPinLine))
        return draw(size, [](QPainter& p) { p.fillRect(QRectF(0, 0.45, 1, 0.1), kLightGrey); });
    // An unknown name still goes through draw, so the caller gets a pixmap of the requested size,
    // not a null one.
    return draw(size, [](QPainter&) {});
}

QIcon icon(const QString& name, int size) {
    return QIcon(picture(name, size));
}

QPixmap searchingPicture(int size, double phase) {
    return draw(size, [phase](QPainter& p) {
        // Three rings spreading outwards and fading, a new one every third of a period.
        for (int i = 0; i < 3; ++i) {
            // fmod sends a ring that has reached the end back to the start. At phase 0.5 the three
            // values of t are 0.5, 0.83 and 0.17.
            const double t = std::fmod(phase + i / 3.0, 1.0);
            QColor ring = accent();
            // A ring starts at alpha 0.45 and radius 0.16 and has faded to nothing at radius 0.48,
            // just inside the edge, so no visible ring vanishes when t wraps.
            ring.setAlphaF(0.45 * (1.0 - t));
            p.setPen(QPen(ring, 0.012 + 0.01 * (1.0 - t)));
            p.setBrush(Qt::NoBrush);
            const double r = 0.16 + 0.32 * t;
            p.drawEllipse(QPointF(0.5, 0.5), r, r);
        }
        // A screen in a soft disc in the middle.
        p.setPen(Qt::NoPen);
        QColor disc = accent();
        disc.setAlphaF(0.12);
        p.setBrush(disc);
        p.drawEllipse(QPointF(0.5, 0.5), 0.15, 0.15);
        p.setPen(line(accent(), 0.022));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(0.405, 0.435, 0.19, 0.12), 0.012, 0.012);
        p.drawLine(QPointF(0.46, 0.585), QPointF(0.54, 0.585));
    });
}

}  // namespace kavora::pictures
