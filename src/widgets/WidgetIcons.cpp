/*
 * Draws the icons from vector shapes in a unit square, so one set of coordinates serves every
 * size. The public functions hand a painting lambda to drawIcon, which prepares the image and the
 * painter's scale and runs the lambda at once. The gear's outline is built separately because the
 * icon and the plain image share it.
 */
#include "widgets/WidgetIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>
#include <cmath>
#include <functional>

#include "widgets/WidgetStyle.h"

namespace kavora::icons {
namespace {

constexpr double kScale = 2.0;

}  // namespace

QImage drawIcon(int size, const std::function<void(QPainter&)>& paint) {
    QImage image(static_cast<int>(size * kScale), static_cast<int>(size * kScale),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted.
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(kScale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The painter already applies the device pixel ratio, so this scale maps the unit square to
    // size, not to the pixel count: at size 56 the image is 112 pixels wide, and 0.5 lands on 28,
    // which is pixel 56.
    p.scale(size, size);
    paint(p);
    return image;
}

namespace {

QPainterPath gearPath() {
    QPainterPath gear;
    gear.addEllipse(QPointF(0.5, 0.5), 0.33, 0.33);
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-0.085, -0.47, 0.17, 0.2), 0.03, 0.03);
        QTransform turn;
        // The tooth is drawn around the origin, pointing up; the transform turns it there first
        // and then moves it to the centre. For i = 2 the turn is 90 degrees and the tooth points
        // right. Its inner end at 0.27 lies inside the disc's radius of 0.33, so the union leaves
        // no gap.
        turn.translate(0.5, 0.5);
        turn.rotate(i * 45.0);
        gear = gear.united(turn.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(QPointF(0.5, 0.5), 0.14, 0.14);
    return gear.subtracted(hole);
}

}  // namespace

QIcon gearIcon(const QColor& color, int size) {
    const QImage image = drawIcon(size, [&](QPainter& p) { p.fillPath(gearPath(), color); });
    return QIcon(QPixmap::fromImage(image));
}

QImage gearImage(int size) {
    return drawIcon(size, [](QPainter& p) { p.fillPath(gearPath(), Qt::black); });
}

QImage permissionImage(int size) {
    return drawIcon(size, [](QPainter& p) {
        QPainterPath shield;
        shield.moveTo(0.5, 0.06);
        shield.cubicTo(0.62, 0.14, 0.76, 0.18, 0.88, 0.18);
        shield.cubicTo(0.88, 0.56, 0.76, 0.8, 0.5, 0.95);
        shield.cubicTo(0.24, 0.8, 0.12, 0.56, 0.12, 0.18);
        shield.cubicTo(0.24, 0.18, 0.38, 0.14, 0.5, 0.06);
        shield.closeSubpath();
        p.fillPath(shield, style::kAccent);
        QPen tick(Qt::white, 0.075, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(tick);
        QPainterPath check;
        check.moveTo(0.33, 0.5);
        check.lineTo(0.45, 0.62);
        check.lineTo(0.68, 0.38);
        p.drawPath(check);
    });
}

QImage deviceNameImage(int size) {
    return drawIcon(size, [](QPainter& p) {
        // Without this the painter's default pen would outline the shapes.
        p.setPen(Qt::NoPen);
        p.setBrush(style::kAccent);
        p.drawRoundedRect(QRectF(0.06, 0.14, 0.88, 0.58), 0.07, 0.07);
        p.drawRoundedRect(QRectF(0.42, 0.72, 0.16, 0.1), 0.01, 0.01);
        p.drawRoundedRect(QRectF(0.28, 0.81, 0.44, 0.06), 0.03, 0.03);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(0.2, 0.33, 0.6, 0.2), 0.1, 0.1);
        p.setBrush(style::kAccent);
        // Three dots at x = 0.36, 0.5 and 0.64, centred on the white tag.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(0.36 + i * 0.14, 0.43), 0.035, 0.035);
    });
}

QImage locationImage(int size) {
    return drawIcon(size, [](QPainter& p) {
        QPainterPath pin;
        pin.moveTo(0.5, 0.94);
        pin.cubicTo(0.3, 0.7, 0.16, 0.54, 0.16, 0.38);
        // Starts at the left end, (0.16, 0.38), where the curve stopped, and runs clockwise over
        // the top to (0.84, 0.38). The arc's centre, (0.5, 0.38), is also the centre of the dot
        // cut out below.
        pin.arcTo(QRectF(0.16, 0.04, 0.68, 0.68), 180, -180);
        pin.cubicTo(0.84, 0.54, 0.7, 0.7, 0.5, 0.94);
        pin.closeSubpath();
        QPainterPath dot;
        dot.addEllipse(QPointF(0.5, 0.38), 0.13, 0.13);
        p.fillPath(pin.subtracted(dot), style::kAccent);
    });
}

}  // namespace kavora::icons
