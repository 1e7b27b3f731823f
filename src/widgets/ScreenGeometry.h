#pragma once
// The screens of the main window are laid out in the points of an 860 x 630 view. Their layouts
// give frames with the origin at the bottom left; widgets have theirs at the top left.
#include <QRect>
#include <QRectF>
#include <cmath>

namespace kavora {

inline constexpr int kScreenWidth = 860;
inline constexpr int kScreenHeight = 630;

// A layout frame in a view of that height, in the view's widget coordinates (rounded).
inline QRect macRect(const QRectF& frame, double viewHeight = kScreenHeight) {
    const double top = viewHeight - frame.y() - frame.height();
    return QRect(static_cast<int>(std::lround(frame.x())), static_cast<int>(std::lround(top)),
                 static_cast<int>(std::lround(frame.width())),
                 static_cast<int>(std::lround(frame.height())));
}
inline QRect macRect(double x, double y, double width, double height,
                     double viewHeight = kScreenHeight) {
    return macRect(QRectF(x, y, width, height), viewHeight);
}

}  // namespace kavora
