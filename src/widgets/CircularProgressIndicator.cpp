/*
 * Draws a ring with a coloured arc that a repeating timer moves round. The timer is also the
 * on/off state: paintEvent draws nothing unless it is running.
 */
#include "widgets/CircularProgressIndicator.h"

#include <QPainter>

#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

constexpr int kFrameMs = 40;
constexpr int kStepDegrees = 12;

}  // namespace

CircularProgressIndicator::CircularProgressIndicator(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve degrees every 40 ms is 30 frames, or 1.2 seconds, a turn; 348 wraps to 0.
        angle_ = (angle_ + kStepDegrees) % 360;
        update();
    });
}

void CircularProgressIndicator::startAnimation() {
    timer_.start();
    // Shows the first frame now instead of one interval later.
    update();
}

void CircularProgressIndicator::stopAnimation() {
    timer_.stop();
    update();
}

void CircularProgressIndicator::paintEvent(QPaintEvent*) {
    if (!isAnimating()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves 2 pixels on each side for the half of the 3-pixel pen that falls outside the box: a
    // 28-pixel widget gets a 24-pixel ring.
    const int side = std::min(width(), height()) - 4;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(QPen(style::kBorder, 3));
    painter.drawEllipse(box);
    painter.setPen(QPen(style::kAccent, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, hence the factor and the
    // minus sign.
    painter.drawArc(box, -angle_ * 16, 100 * 16);  // a 100-degree arc, turning clockwise
}

}  // namespace kavora
