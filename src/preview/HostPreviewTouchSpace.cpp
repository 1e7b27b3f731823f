/*
 * Maps positions in a view onto the receiver's fixed touch space and builds the texts of the touch
 * and key commands. touchSpacePoint makes the TouchPoint that touchCommand and longPressCommand
 * take, and both write it through pointField. Nothing here keeps state or sends anything.
 */
#include "preview/HostPreviewTouchSpace.h"

#include <cmath>

namespace kavora {
namespace {

QByteArray pointField(TouchPoint point) {
    return '{' + QByteArray::number(point.x) + ',' + QByteArray::number(point.y) + '}';
}

// Truncates toward zero; a value out of range (a point far outside a tiny view) is pinned to the
// range instead of being undefined.
std::int64_t truncated(double value) {
    // Just below 2^63 (about 9.22e18), so the cast fits in both directions.
    constexpr double kLimit = 9.0e18;
    // NaN fails both comparisons below and would otherwise reach the cast.
    if (std::isnan(value)) return 0;
    if (value >= kLimit) return static_cast<std::int64_t>(kLimit);
    if (value <= -kLimit) return -static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(std::trunc(value));
}

}  // namespace

std::optional<TouchPoint> touchSpacePoint(QPointF point, QSizeF viewSize) {
    // Written as a negated "greater than" so that a NaN size is refused too, before the division.
    if (!(viewSize.width() > 0.0) || !(viewSize.height() > 0.0)) return std::nullopt;
    // In a 640 x 360 view the point (320, 90) becomes {640,180}: 320 * 1280 / 640 and 90 * 720 /
    // 360.
    return TouchPoint{truncated(point.x() * kTouchSpaceWidth / viewSize.width()),
                      truncated(point.y() * kTouchSpaceHeight / viewSize.height())};
}

bool isInsideView(QPointF point, QSizeF viewSize) {
    return point.x() >= 0.0 && point.y() >= 0.0 && point.x() <= viewSize.width() &&
           point.y() <= viewSize.height();
}

QByteArray touchCommand(int action, TouchPoint point) {
    return "MIRRORTOUCHEVENT\r\n" + QByteArray::number(action) + "\r\n" + pointField(point) +
           "\r\n";
}

QByteArray longPressCommand(TouchPoint point) {
    return "SWICHEVENT\r\n1\r\n\r\nTOUCHLOGNPRESS\r\n" + pointField(point) + "\r\n";
}

QByteArray keyEventCommand(std::int64_t keyCode) {
    return "KEYEVENT\r\n" + QByteArray::number(keyCode) + "\r\n\r\n";
}

std::optional<std::int16_t> receiverKeyCodeForMacKeyCode(std::int16_t macKeyCode) {
    switch (macKeyCode) {
        case 36:  // Return
            return 66;
        case 51:  // Delete (backspace)
            return 67;
        case 117:  // Forward Delete
            return 112;
        default:
            return std::nullopt;
    }
}

}  // namespace kavora
