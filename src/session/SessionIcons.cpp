/*
 * Draws the session's icons in code, so no image files are needed. sessionImage prepares a
 * transparent double-density pixmap, picks a drawing function from the icon's name and passes it a
 * colour. The functions place their shapes as fractions of the size, with y growing downwards, so
 * an icon keeps its proportions at different sizes.
 */
#include "session/SessionIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <tuple>

namespace kavora::icons {
namespace {

const QColor kAccent{0x2f, 0x7c, 0xf6};
const QColor kPressed{0x1d, 0x5f, 0xd1};

// Looks only at the end of the name; a name with neither ending is drawn red.
QColor signalColor(const QString& name) {
    if (name.endsWith(QLatin1String("green"))) return {0x2e, 0xb8, 0x5c};
    if (name.endsWith(QLatin1String("yellow"))) return {0xf2, 0xb1, 0x1b};
    return {0xe0, 0x3e, 0x36};
}

// Four bars rising to the right. For size 20 each is 4 wide and they start 5.2 apart, so the last
// ends at 19.6, just inside the icon. Their heights are 5, 10, 15 and 20, and subtracting the
// height from the size stands them on the bottom edge.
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
    // The path is left open on purpose of shape: its short left side, facing the body, is not
    // drawn.
    QPainterPath lens;
    lens.moveTo(size * 0.68, size * 0.45);
    lens.lineTo(size * 0.9, size * 0.32);
    lens.lineTo(size * 0.9, size * 0.72);
    lens.lineTo(size * 0.68, size * 0.6);
    p.drawPath(lens);
    if (crossed) p.drawLine(QPointF(size * 0.1, size * 0.15), QPointF(size * 0.9, size * 0.9));
}

// Four corner brackets: full screen.
void drawFullScreen(QPainter& p, int size, const QColor& color) {
    p.setPen(QPen(color, size / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // For size 100 the corners lie at 18 and 82 and each arm is 22 long. The signs dx and dy point
    // the arms towards the middle: the top left corner at (18, 18) reaches to (40, 18) and (18,
    // 40).
    const double a = size * 0.18, b = size * 0.82, l = size * 0.22;
    for (const auto& [x, y, dx, dy] : {std::tuple{a, a, 1, 1}, std::tuple{b, a, -1, 1},
                                       std::tuple{a, b, 1, -1}, std::tuple{b, b, -1, -1}}) {
        p.drawLine(QPointF(x, y), QPointF(x + dx * l, y));
        p.drawLine(QPointF(x, y), QPointF(x, y + dy * l));
    }
}

// A page with a folded corner and an arrow going up: share a file.
void drawFileShare(QPainter& p, int size, const QColor& color) {
    p.setPen(QPen(color, size / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath page;
    page.moveTo(size * 0.22, size * 0.1);
    page.lineTo(size * 0.58, size * 0.1);
    page.lineTo(size * 0.78, size * 0.3);
    page.lineTo(size * 0.78, size * 0.9);
    page.lineTo(size * 0.22, size * 0.9);
    page.closeSubpath();
    p.drawPath(page);
    p.drawLine(QPointF(size * 0.5, size * 0.75), QPointF(size * 0.5, size * 0.4));
    p.drawLine(QPointF(size * 0.5, size * 0.4), QPointF(size * 0.37, size * 0.53));
    p.drawLine(QPointF(size * 0.5, size * 0.4), QPointF(size * 0.63, size * 0.53));
}

// Four corner brackets pointing inwards: leave full screen.
void drawCancelFullScreen(QPainter& p, int size, const QColor& color) {
    p.setPen(QPen(color, size / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Here the corners sit near the middle and the signs are reversed, so the arms run outwards.
    // For size 100 the top left one goes from (40, 40) to (18, 40) and (40, 18), which keeps it
    // within the same square as the full-screen icon.
    const double a = size * 0.4, b = size * 0.6, l = size * 0.22;
    for (const auto& [x, y, dx, dy] : {std::tuple{a, a, -1, -1}, std::tuple{b, a, 1, -1},
                                       std::tuple{a, b, -1, 1}, std::tuple{b, b, 1, 1}}) {
        p.drawLine(QPointF(x, y), QPointF(x + dx * l, y));
        p.drawLine(QPointF(x, y), QPointF(x, y + dy * l));
    }
}

// A round button face with two bars (pause), a triangle (play) or a square (stop).
void drawRoundControl(QPainter& p, int size, const QColor& color, char mark) {
    // The mark is 'p' for the bars and 'r' for the triangle; another character gives the square.
    // Without a pen the shapes are plain fills, white on the coloured disc. The corner radii of
    // the bars and the square are fixed and do not grow with the size.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(size * 0.04, size * 0.04, size * 0.92, size * 0.92));
    p.setBrush(Qt::white);
    if (mark == 'p') {
        p.drawRoundedRect(QRectF(size * 0.36, size * 0.3, size * 0.1, size * 0.4), 1, 1);
        p.drawRoundedRect(QRectF(size * 0.54, size * 0.3, size * 0.1, size * 0.4), 1, 1);
    } else if (mark == 'r') {
        QPainterPath triangle;
        triangle.moveTo(size * 0.4, size * 0.3);
        triangle.lineTo(size * 0.7, size * 0.5);
        triangle.lineTo(size * 0.4, size * 0.7);
        triangle.closeSubpath();
        p.drawPath(triangle);
    } else {
        p.drawRoundedRect(QRectF(size * 0.34, size * 0.34, size * 0.32, size * 0.32), 2, 2);
    }
}

// A screen with waves going out (casting), or with two bars over it (paused).
void drawCastingScreen(QPainter& p, int size, const QColor& color, bool paused) {
    p.setPen(QPen(color, size / 30.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(size * 0.12, size * 0.2, size * 0.76, size * 0.5), size * 0.04,
                      size * 0.04);
    p.drawLine(QPointF(size * 0.38, size * 0.82), QPointF(size * 0.62, size * 0.82));
    p.drawLine(QPointF(size * 0.5, size * 0.7), QPointF(size * 0.5, size * 0.82));
    // Returns before the waves are drawn, so the bars take their place on the screen.
    if (paused) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRect(QRectF(size * 0.42, size * 0.35, size * 0.05, size * 0.2));
        p.drawRect(QRectF(size * 0.53, size * 0.35, size * 0.05, size * 0.2));
        return;
    }
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so each
    // arc spans 45 to 135 degrees and opens upwards. For size 100 the radii are 7, 14 and 21
    // around (50, 60); the highest point, y = 39, stays below the screen's top edge at 20.
    for (int i = 1; i <= 3; ++i) {
        const double r = size * 0.07 * i;
        p.drawArc(QRectF(size * 0.5 - r, size * 0.6 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
}

}  // namespace

QPixmap sessionImage(const QString& name, int size) {
    // Size 16 gives 32 by 32 pixels, but with a ratio of 2 the painter still works in coordinates
    // from 0 to 16. The drawing functions therefore take the plain size.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap's contents are undefined, so it has to be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Signal, pause and play icons match by prefix because the rest of the name selects the
    // colour; the other names must match exactly.
    if (name.startsWith(QLatin1String("ic_signal"))) {
        drawSignal(p, size, signalColor(name));
    } else if (name == QLatin1String("ic_camera_open")) {
        drawCamera(p, size, {0x2f, 0x7c, 0xf6}, false);
    } else if (name == QLatin1String("ic_fullscreen")) {
        drawFullScreen(p, size, {0x4e, 0x59, 0x69});
    } else if (name == QLatin1String("ic_file_share")) {
        drawFileShare(p, size, {0x4e, 0x59, 0x69});
    } else if (name == QLatin1String("ic_cancel_fullscreen")) {
        drawCancelFullScreen(p, size, {0x4e, 0x59, 0x69});
    } else if (name.startsWith(QLatin1String("ic_share_pause"))) {
        drawRoundControl(p, size, name.endsWith(QLatin1String("pressed")) ? kPressed : kAccent,
                         'p');
    } else if (name.startsWith(QLatin1String("ic_share_play"))) {
        drawRoundControl(p, size, name.endsWith(QLatin1String("pressed")) ? kPressed : kAccent,
                         'r');
    } else if (name == QLatin1String("ic_share_stop")) {
        drawRoundControl(p, size, {0xe0, 0x3e, 0x36}, 's');
    } else if (name == QLatin1String("ic_casting")) {
        drawCastingScreen(p, size, kAccent, false);
    } else if (name == QLatin1String("ic_casting_paused")) {
        drawCastingScreen(p, size, {0x4e, 0x59, 0x69}, true);
    } else if (name == QLatin1String("ic_camera_close")) {
        drawCamera(p, size, {0x4e, 0x59, 0x69}, true);
    } else {
        // Names that match nothing above also end here, so an unknown name gives a pale crossed
        // camera, not an empty image.
        drawCamera(p, size, {0xc9, 0xcf, 0xd8}, true);  // ic_camera_disable
    }
    return pixmap;
}

}  // namespace kavora::icons
