#pragma once
// The receiver's touch space and the texts of the preview's touch and key commands.
//
// Touches are given in a fixed 1280 x 720 space whatever the window's size or orientation: origin
// at the top left of the content view, y growing downwards, each axis scaled on its own (the
// portrait window is neither rotated nor swapped). Values are truncated toward zero and not
// clamped, so a release outside the view reports where it happened.
#include <QByteArray>
#include <QPointF>
#include <QSizeF>
#include <cstdint>
#include <optional>

namespace kavora {

inline constexpr double kTouchSpaceWidth = 1280.0;
inline constexpr double kTouchSpaceHeight = 720.0;

// Actions of the touch command.
inline constexpr int kTouchPress = 0;
inline constexpr int kTouchRelease = 1;
inline constexpr int kTouchMove = 2;

// Write (and read) tag of the touch and long-press commands.
inline constexpr long kTouchCommandTag = 110;

// Receiver key codes of the Back and Home toolbar items.
inline constexpr std::int64_t KEYCODE_BACK = 4;
inline constexpr std::int64_t KEYCODE_HOME = 3;

struct TouchPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const TouchPoint&) const = default;
};

// point: in the content view's coordinates (origin top left, y down); viewSize: its bounds.
// None for a view without width or height, which has no space to map from.
std::optional<TouchPoint> touchSpacePoint(QPointF point, QSizeF viewSize);

// Whether a move at point lies within the view's bounds (edges included).
bool isInsideView(QPointF point, QSizeF viewSize);

// "MIRRORTOUCHEVENT": action and point; ends after its last field.
QByteArray touchCommand(int action, TouchPoint point);
// A right click: "SWICHEVENT" 1 and then "TOUCHLOGNPRESS" with the point, in one write.
QByteArray longPressCommand(TouchPoint point);
// "KEYEVENT" of the Back and Home items.
QByteArray keyEventCommand(std::int64_t keyCode);

// The receiver's key code for the three keyboard keys that are passed on (by their virtual key
// codes: Return, Delete, Forward Delete); none for every other key, which arrives as text.
std::optional<std::int16_t> receiverKeyCodeForMacKeyCode(std::int16_t macKeyCode);

}  // namespace kavora
