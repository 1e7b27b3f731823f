#include "session/SessionIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace kavora::icons {
namespace {

QColor signalColor(const QString& name) {
    if (name.endsWith(QLatin1String("green"))) return {0x2e, 0xb8, 0x5c};
    if (name.endsWith(QLatin1String("yellow"))) return {0xf2, 0xb1, 0x1b};
    return {0xe0, 0x3e, 0x36};
}

void drawSignal(QPainter& p, int size, const QColor& color) {
    const double bar = size / 5.0;
    for (int i = 0; i < 4; ++i) {
        const double height = size * (i + 1) / 4.0;
        p.fillRect(QRectF(i * bar * 1.3, size - height, bar, height), color);
    }
}

void drawCamera(QPainter& p, int size, const QColor& color, bool crossed) {
    p.setPen(QPen(color, size / 12.0));
    p.setBrush(Qt::NoBrush);
    const QRectF body(size * 0.1, size * 0.3, size * 0.55, size * 0.45);
    p.drawRoundedRect(body, size * 0.06, size * 0.06);
    QPainterPath lens;
    lens.moveTo(size * 0.68, size * 0.45);
    lens.lineTo(size * 0.9, size * 0.32);
    lens.lineTo(size * 0.9, size * 0.72);
    lens.lineTo(size * 0.68, size * 0.6);
    p.drawPath(lens);
    if (crossed) p.drawLine(QPointF(size * 0.1, size * 0.15), QPointF(size * 0.9, size * 0.9));
}

}  // namespace

QPixmap sessionImage(const QString& name, int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (name.startsWith(QLatin1String("ic_signal"))) {
        drawSignal(p, size, signalColor(name));
    } else if (name == QLatin1String("ic_camera_open")) {
        drawCamera(p, size, {0x2f, 0x7c, 0xf6}, false);
    } else if (name == QLatin1String("ic_camera_close")) {
        drawCamera(p, size, {0x4e, 0x59, 0x69}, true);
    } else {
        drawCamera(p, size, {0xc9, 0xcf, 0xd8}, true);  // ic_camera_disable
    }
    return pixmap;
}

}  // namespace kavora::icons
