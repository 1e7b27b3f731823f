#pragma once
// Synthetic pointer and keyboard input on the desktop, and what remote control needs to know of
// that desktop: where the pointer is, where the displays lie, which characters the keyboard
// layout types.
//
// Points are desktop pixels: origin at the top-left corner of the whole desktop (the X root
// window), y downwards. Key codes are Linux input key codes (linux/input-event-codes.h, KEY_*).
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kavora {

// The keyboard layout in use when it was read; a new object whenever the layout changes, so
// callers compare objects to know when tables built from it are stale.
class KeyboardLayout {
public:
    // Modifier combinations a layout can type characters with.
    enum Modifier : std::uint32_t {
        kShift = 1u << 0,
        kOption = 1u << 1,  // the third level (AltGr)
    };
    virtual ~KeyboardLayout() = default;
    // Each key that types exactly one UTF-16 code unit with these modifiers held (dead keys give
    // nothing), in ascending key-code order. Empty when the layout cannot hold the modifiers.
    virtual std::vector<std::pair<std::uint16_t, char16_t>> characters(
        std::uint32_t modifiers) const = 0;
};

class InputInjector {
public:
    enum class MouseButton { Left, Right, Other };

    virtual ~InputInjector() = default;

    // None when the desktop cannot be asked.
    virtual std::optional<QPointF> pointerLocation() = 0;
    // The main display (where the cast of the main screen comes from); empty when unknown.
    virtual QRect mainDisplayBounds() = 0;
    // Every display of the desktop.
    virtual QList<QRect> displayBounds() = 0;

    // A key goes down or up with the layout modifiers it needs (KeyboardLayout::Modifier),
    // which are held around it.
    virtual void postKey(std::uint16_t keyCode, bool down, std::uint32_t modifiers) = 0;
    // A button goes down or up at a point; clickState counts the clicks of a multiple click.
    virtual void postButton(MouseButton button, bool down, QPointF at, int clickState) = 0;
    // The pointer moves to a point; dragging names the button held, if any.
    virtual void postMove(QPointF to, std::optional<MouseButton> dragging) = 0;
    // Pixel amounts: vertical > 0 scrolls up, horizontal > 0 scrolls left.
    virtual void postScroll(std::int32_t vertical, std::int32_t horizontal) = 0;
    virtual void beep() = 0;

    // The current layout; none when it cannot be read.
    virtual std::shared_ptr<const KeyboardLayout> keyboardLayout() = 0;
};

}  // namespace kavora
