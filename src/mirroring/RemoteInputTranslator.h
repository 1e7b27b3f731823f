#pragma once
// The receiver's remote-control records as desktop input. Each 16-byte record (type, value, and
// a time stamp that is not used; big-endian) acts alone or with the one before it: an absolute y
// completes the absolute x before it, a relative y the relative x, a scroll takes the horizontal
// amount before it, an absolute x right after a key down releases that key. The translator keeps
// which buttons are held (a held button turns moves into drags), maps positions onto the main
// display or onto the extended display while that is cast, and types characters through the
// keyboard layout's tables. A key-up of 0xFFC4 is no key but the request to show or hide the
// on-screen keyboard, passed on at most once per throttle interval.
//
// Everything it does goes to the InputInjector it is given; it knows nothing of the connection,
// the user's consent or the pause. Main thread only.
#include <QByteArray>
#include <QPointF>
#include <QRect>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "platform/InputInjector.h"

namespace kavora {

// One record as it arrived, in host order.
struct RemoteControlEvent {
    std::uint32_t type = 0;
    std::int32_t value = 0;
    std::uint32_t tv_sec = 0;
    std::uint32_t tv_nsec = 0;

    static constexpr int kSize = 16;
    static RemoteControlEvent fromBytes(const char* bytes);
    QByteArray toBytes() const;
};

class RemoteInputTranslator {
public:
    // Record types.
    enum Type : std::uint32_t {
        kKeyUp = 1,
        kKeyDown = 2,
        kButtonUp = 4,
        kButtonDown = 5,
        kRelativeX = 6,
        kRelativeY = 7,
        kAbsoluteX = 8,
        kAbsoluteY = 9,
        kScroll = 10,
        kCharacter = 13,
        kHorizontalScroll = 14,
    };
    static constexpr std::int32_t kToggleKeyboardViewerKey = 0xFFC4;
    // Absolute positions span the cast display from 0 to this value on both axes.
    static constexpr std::int32_t kAbsoluteSpan = 11000;

    struct Environment {
        // Where the extended display lies while it is cast; empty while the main display is.
        std::function<QRect()> extendedDisplayRect;
        // A monotonic clock in milliseconds, for the keyboard-viewer throttle; unset: the steady
        // clock.
        std::function<std::int64_t()> monotonicMs;
        // The receiver asks to show or hide the on-screen keyboard.
        std::function<void()> toggleKeyboardViewer;
        // While it answers yes, scrolls are dropped (a slide show runs).
        std::function<bool()> scrollsBlocked;
    };

    RemoteInputTranslator(InputInjector& injector, Environment env);

    // Acts on one record.
    void handleEvent(const RemoteControlEvent& event);
    // A record that is dropped unread: the next one pairs with nothing.
    void skipEvent();
    // Lets go of every key and button that the records pressed and did not release (the cast
    // ends, the connection closes, the application quits): nothing stays held down.
    void releaseAll();
    bool isHoldingInput() const { return !heldKeys_.empty() || heldButton().has_value(); }

    // The last absolute point on the extended display.
    QPointF truePoint() const { return truePoint_; }

private:
    void keyDown(const RemoteControlEvent& event);
    void keyUp(const RemoteControlEvent& event);
    // mouseDown: and mouseUp:.
    void mouseButton(const RemoteControlEvent& event, bool down);
    void mouseMoveX(std::int32_t dx, std::int32_t dy);
    void mouseMovePercentX(std::int32_t x, std::int32_t y);
    void scrollWheelW(std::int32_t w, std::int32_t z);
    void simulateKeyWithUnichar(std::int32_t value);
    void postMacKey(std::uint16_t macKeyCode, bool down);

    bool prepareTables();
    std::optional<QPointF> getMousePointWithPercentX(std::int32_t x, std::int32_t y);
    QRect extendedDisplayRect() const;
    std::optional<InputInjector::MouseButton> heldButton() const;
    QPointF buttonPoint();

    InputInjector& injector_;
    Environment env_;
    RemoteControlEvent prevevent_;
    bool mouse1Clicked_ = false, mouse2Clicked_ = false, mouse3Clicked_ = false;
    QPointF truePoint_{0, 0};
    std::optional<std::int64_t> curTime_;  // the last "toggleKeyboardViewer"
    std::set<std::uint16_t> heldKeys_;     // pressed and not yet released, as posted

    std::shared_ptr<const KeyboardLayout> currentKeyboardLayout_;
    static constexpr std::uint16_t kNoKey = 0xFFFF;
    // By UTF-16 code unit: the key that types it (kNoKey: none) and the layout modifiers it needs.
    std::vector<std::uint16_t> charToKey_;
    std::vector<std::uint8_t> charToMod_;
};

}  // namespace kavora
