#pragma once
// Where the pointer is on the desktop and whether it is shown, for senders of its position.
// Points are desktop pixels: origin at the top-left corner of the whole desktop, y downwards.
// One thread at a time.
#include <QList>
#include <QPointF>
#include <QRect>
#include <optional>

namespace kavora {

class PointerTracker {
public:
    virtual ~PointerTracker() = default;
    // None when the desktop cannot be asked.
    virtual std::optional<QPointF> pointerLocation() = 0;
    // False while the pointer's picture is empty (an application hid it).
    virtual bool cursorVisible() = 0;
    // Every display of the desktop, in the system's order.
    virtual QList<QRect> displayBounds() = 0;
};

}  // namespace kavora
