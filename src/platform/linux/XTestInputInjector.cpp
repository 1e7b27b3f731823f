// InputInjector over XCB: XTest fakes keys, buttons and motion as if they came from the core
// devices, RandR 1.5 monitors give the displays, and xkbcommon reads the X keymap. The XKB
// extension reports keymap and group changes on this connection; the layout is read again after
// one. Main thread only.
#include <xcb/xcb.h>
// xcb's XKB header names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11Connection.h"

namespace kavora {
namespace {

// X key codes are Linux key codes plus 8.
constexpr int kXKeyCodeOffset = 8;
// One wheel click of the core pointer scrolls about this many pixels in the usual toolkits.
constexpr int kScrollPixelsPerClick = 24;
// One scroll turns the wheel at most this often: a broken amount (up to 2^31 pixels) would
// otherwise press the wheel for minutes.
constexpr std::int64_t kMaxScrollClicks = 100;

// xkbcommon objects are reference counted; these deleters let a unique_ptr give back its one
// reference.
struct ContextDeleter {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct StateDeleter {
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
};
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapDeleter>;
using StatePtr = std::unique_ptr<xkb_state, StateDeleter>;

// Turns a modifier's name into its bit, or 0 when the keymap does not know it: index 0 gives 1,
// index 7 gives 0x80.
xkb_mod_mask_t modMask(xkb_keymap* keymap, const char* name) {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
    return index == XKB_MOD_INVALID ? 0 : (xkb_mod_mask_t(1) << index);
}

// The first key whose first level is this keysym.
std::optional<xkb_keycode_t> keyWithSym(xkb_keymap* keymap, xkb_keysym_t wanted) {
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap);
         ++key) {
        const xkb_keysym_t* syms = nullptr;
        // Looks at the first group and its unshifted level; a key that yields several keysyms
        // there is passed over.
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &syms);
        if (count == 1 && syms[0] == wanted) return key;
    }
    return std::nullopt;
}

// A snapshot of one keymap and its active group that does not change after construction. The
// injector replaces the whole object on a change, so a holder of an older one can go on reading
// it.
class XkbKeyboardLayout final : public KeyboardLayout {
public:
    XkbKeyboardLayout(KeymapPtr keymap, xkb_layout_index_t group)
        : keymap_(std::move(keymap)), group_(group) {
        shiftMask_ = modMask(keymap_.get(), XKB_MOD_NAME_SHIFT);
        level3Mask_ = modMask(keymap_.get(), "LevelThree");
        // Mod5 is tried when the keymap has no modifier called LevelThree; if both are missing the
        // mask stays 0 and canHold() refuses kOption.
        if (!level3Mask_) level3Mask_ = modMask(keymap_.get(), "Mod5");
        shiftKey_ = keyWithSym(keymap_.get(), XKB_KEY_Shift_L);
        level3Key_ = keyWithSym(keymap_.get(), XKB_KEY_ISO_Level3_Shift);
    }

    // Simulates the modifiers on a fresh xkb state and asks it what each key would type; no key is
    // sent to the server. The list is empty when the modifiers cannot be held, so it does not
    // offer characters that postKey() has no way to produce.
    std::vector<std::pair<std::uint16_t, char16_t>> characters(
        std::uint32_t modifiers) const override {
        std::vector<std::pair<std::uint16_t, char16_t>> result;
        if (!canHold(modifiers)) return result;
        StatePtr state(xkb_state_new(keymap_.get()));
        if (!state) return result;
        xkb_mod_mask_t mask = 0;
        if (modifiers & kShift) mask |= shiftMask_;
        if (modifiers & kOption) mask |= level3Mask_;
        // The modifiers go in as pressed and the group as locked, which leaves Caps Lock and other
        // live keyboard state out of the result.
        xkb_state_update_mask(state.get(), mask, 0, 0, 0, 0, group_);
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_.get());
             key <= xkb_keymap_max_keycode(keymap_.get()); ++key) {
            // Subtracting the offset from a smaller code would wrap round to a large key number.
            if (key < kXKeyCodeOffset) continue;
            const std::uint32_t c = xkb_state_key_get_utf32(state.get(), key);
            // Drops keys without a character and those that do not fit a single char16_t: code
            // points above 0xFFFF and lone surrogates. On a US layout X key 38 gives the pair 30
            // and 'a', or 'A' with kShift.
            if (c == 0 || c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;
            result.emplace_back(std::uint16_t(key - kXKeyCodeOffset), char16_t(c));
        }
        return result;
    }

    // A modifier counts as usable when there is both a key to press for it and a mask to simulate
    // it with. Bits other than kShift and kOption are ignored.
    bool canHold(std::uint32_t modifiers) const {
        if ((modifiers & kShift) && (!shiftKey_ || !shiftMask_)) return false;
        if ((modifiers & kOption) && (!level3Key_ || !level3Mask_)) return false;
        return true;
    }
    std::optional<xkb_keycode_t> shiftKey() const { return shiftKey_; }
    std::optional<xkb_keycode_t> level3Key() const { return level3Key_; }

private:
    KeymapPtr keymap_;
    xkb_layout_index_t group_;
    xkb_mod_mask_t shiftMask_ = 0, level3Mask_ = 0;
    std::optional<xkb_keycode_t> shiftKey_, level3Key_;
};

// Needs a successful open() before the other calls. The fake input is queued on one connection and
// flushed at the end of each post call, so the server sees it in the order of the calls.
class XTestInputInjector final : public InputInjector {
public:
    bool open(const QString& displayName, QString* error) {
        owner_ = x11::connect(displayName, &screen_);
        if (!owner_) return fail(error, "cannot open the X display");
        connection_ = owner_.get();
        // This reply is cached by xcb and belongs to the connection, so it must not be freed.
        const xcb_query_extension_reply_t* xtest =
            xcb_get_extension_data(connection_, &xcb_test_id);
        if (!xtest || !xtest->present) return fail(error, "the X display has no XTEST extension");
        // Does not fail open(): without XKB the keys, buttons and motion still work, but
        // keyboardLayout() returns null.
        setUpKeyboard();
        return true;
    }

    std::optional<QPointF> pointerLocation() override {
        return x11::pointerLocation(connection_, screen_);
    }

    // The rectangle the cast captures of the main screen.
    QRect mainDisplayBounds() override { return x11::primaryMonitorRect(connection_, screen_); }

    QList<QRect> displayBounds() override { return x11::monitorRects(connection_, screen_); }

    // Presses the modifier keys around the key itself. With kShift and key code 30 that is Shift
    // then 38 on the way down, and 38 then Shift on the way up. A release must pass the same
    // modifiers as its press, or a modifier key stays down. The modifier keys come from the layout
    // last read by keyboardLayout(); without one the modifiers are ignored.
    void postKey(std::uint16_t keyCode, bool down, std::uint32_t modifiers) override {
        // The largest key code that passes is 247, which becomes 255.
        if (keyCode + kXKeyCodeOffset > 255) return;  // beyond the core protocol's key codes
        const xcb_keycode_t key = xcb_keycode_t(keyCode + kXKeyCodeOffset);
        std::vector<xcb_keycode_t> held;
        if (layout_) {
            if ((modifiers & KeyboardLayout::kShift) && layout_->shiftKey())
                held.push_back(xcb_keycode_t(*layout_->shiftKey()));
            if ((modifiers & KeyboardLayout::kOption) && layout_->level3Key())
                held.push_back(xcb_keycode_t(*layout_->level3Key()));
        }
        if (down) {
            for (xcb_keycode_t m : held)
                fake(XCB_KEY_PRESS, m);
            fake(XCB_KEY_PRESS, key);
        } else {
            fake(XCB_KEY_RELEASE, key);
            // Releases in the reverse order of the presses, so the modifiers nest around the key.
            for (auto m = held.rbegin(); m != held.rend(); ++m)
                fake(XCB_KEY_RELEASE, *m);
        }
        xcb_flush(connection_);
    }

    void postButton(MouseButton button, bool down, QPointF at, int) override {
        // Moves first only if the pointer is on another pixel or its position is unknown: 100.4
        // and 100 both round to 100, so no motion is sent between them. The query uses the same
        // connection as the fake input, so it takes earlier moves into account.
        const std::optional<QPointF> now = pointerLocation();
        if (!now || std::lround(now->x()) != std::lround(at.x()) ||
            std::lround(now->y()) != std::lround(at.y()))
            motion(at);
        fake(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, coreButton(button));
        xcb_flush(connection_);
    }

    // The server knows which buttons are held, so a move with a button down is a drag already.
    void postMove(QPointF to, std::optional<MouseButton>) override {
        motion(to);
        xcb_flush(connection_);
    }

    void postScroll(std::int32_t vertical, std::int32_t horizontal) override {
        // X reports the wheel as buttons: 4 and 5 for up and down, 6 and 7 for left and right.
        scrollAxis(vertical, pendingVertical_, 4, 5);
        scrollAxis(horizontal, pendingHorizontal_, 6, 7);
        xcb_flush(connection_);
    }

    void beep() override {
        // 0 percent rings at the keyboard's base volume, not silently.
        xcb_bell(connection_, 0);
        xcb_flush(connection_);
    }

    // Empties the event queue, notes whether a relevant change was among the events, and then
    // reads the layout once however many there were. Null means that the layout could not be read;
    // the next call tries again because layout_ is empty.
    std::shared_ptr<const KeyboardLayout> keyboardLayout() override {
        bool changed = !layout_;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The mask removes the bit that marks events sent by clients. XKB events share one
            // event code, and xkbType tells them apart.
            if (xkbEventBase_ >= 0 && (event->response_type & 0x7f) == xkbEventBase_) {
                // xkbType sits at the same place in the XKB events, so this cast suits reading it;
                // changed is looked at only once the type is known to be a state event.
                const auto* any = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
                if (any->xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY ||
                    any->xkbType == XCB_XKB_MAP_NOTIFY ||
                    (any->xkbType == XCB_XKB_STATE_NOTIFY &&
                     (any->changed & XCB_XKB_STATE_PART_GROUP_STATE)))
                    changed = true;
            }
            std::free(event);
        }
        if (changed) readLayout();
        return layout_;
    }

private:
    static bool fail(QString* error, const char* reason) {
        if (error) *error = QString::fromLatin1(reason);
        return false;
    }

    // Core protocol numbering: 1 is left, 2 middle and 3 right.
    static std::uint8_t coreButton(MouseButton button) {
        switch (button) {
            case MouseButton::Left:
                return 1;
            case MouseButton::Right:
                return 3;
            case MouseButton::Other:
                return 2;
        }
        return 2;
    }

    // Only queues the event; the caller flushes. Position and root window play no part for keys
    // and buttons.
    void fake(std::uint8_t type, std::uint8_t detail) {
        xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    void motion(QPointF to) {
        // The protocol carries 16-bit coordinates, so 40000 becomes 32767 and does not wrap to a
        // negative position.
        const auto clampCoord = [](double v) {
            return std::int16_t(std::clamp<long>(std::lround(v), -32768, 32767));
        };
        // Detail 0 makes the position absolute, relative to the root window given here.
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root,
                            clampCoord(to.x()), clampCoord(to.y()), 0);
    }

    // Pixels add up to whole wheel clicks; what is left waits for the next amount in the same
    // direction.
    void scrollAxis(std::int32_t amount, std::int32_t& pending, std::uint8_t positiveButton,
                    std::uint8_t negativeButton) {
        if (amount == 0) return;
        // A change of direction discards the remainder: 20 pending and then -30 gives one click
        // the other way and leaves -6. In the same direction, 20 and then 10 make 30: one click, 6
        // left.
        if ((pending > 0) != (amount > 0)) pending = 0;
        // Widened to 64 bits because the remainder plus a near-limit amount would overflow 32.
        const std::int64_t total = std::int64_t(pending) + amount;
        // Clicks beyond the cap are dropped, not saved up: 5000 pixels hold 208 clicks, 100 are
        // sent and the remainder of 8 is kept.
        const std::int64_t clicks =
            std::min<std::int64_t>(std::abs(total) / kScrollPixelsPerClick, kMaxScrollClicks);
        const std::uint8_t button = total > 0 ? positiveButton : negativeButton;
        for (std::int64_t i = 0; i < clicks; ++i) {
            fake(XCB_BUTTON_PRESS, button);
            fake(XCB_BUTTON_RELEASE, button);
        }
        // What is left below a click carries over to the next scroll the same way.
        pending = std::int32_t(total % kScrollPixelsPerClick);
    }

    // Each early return leaves context_ empty, which makes readLayout() give up. The event base is
    // stored only after the extension and the device are found, so until then keyboardLayout()
    // treats no event as an XKB one.
    void setUpKeyboard() {
        std::uint8_t eventBase = 0;
        if (!xkb_x11_setup_xkb_extension(
                connection_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase, nullptr))
            return;
        deviceId_ = xkb_x11_get_core_keyboard_device_id(connection_);
        if (deviceId_ < 0) return;
        context_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
        xkbEventBase_ = eventBase;
        const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                     XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                     XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        const std::uint16_t mapParts =
            XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
            XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
            XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        xcb_xkb_select_events_details_t details{};
        details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
        // Asks for group changes alone, so the modifier keys pressed by postKey() do not flood the
        // queue with state events.
        details.affectState = XCB_XKB_STATE_PART_GROUP_STATE;
        details.stateDetails = XCB_XKB_STATE_PART_GROUP_STATE;
        xcb_xkb_select_events_aux(connection_, xcb_xkb_device_spec_t(deviceId_), events, 0, 0,
                                  mapParts, mapParts, &details);
        xcb_flush(connection_);
    }

    void readLayout() {
        // Dropped first, so a failed read leaves no outdated layout behind.
        layout_.reset();
        if (!context_) return;
        KeymapPtr keymap(xkb_x11_keymap_new_from_device(context_.get(), connection_, deviceId_,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!keymap) return;
        StatePtr state(xkb_x11_state_new_from_device(keymap.get(), connection_, deviceId_));
        // The effective group combines the pressed, latched and locked ones; without a state the
        // first group is used.
        const xkb_layout_index_t group =
            state ? xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE) : 0;
        layout_ = std::make_shared<XkbKeyboardLayout>(std::move(keymap), group);
    }

    // Owns the connection; connection_ is a plain pointer to the same one for the calls below.
    x11::Connection owner_;
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::unique_ptr<xkb_context, ContextDeleter> context_;
    std::int32_t deviceId_ = -1;
    int xkbEventBase_ = -1;
    std::shared_ptr<XkbKeyboardLayout> layout_;
    // Pixels not yet turned into clicks, from -23 to 23, one remainder per axis.
    std::int32_t pendingVertical_ = 0, pendingHorizontal_ = 0;
};

}  // namespace

// Returns null when open() fails, with the reason in error if the caller passed one.
std::unique_ptr<InputInjector> makeXTestInputInjector(const QString& displayName, QString* error) {
    auto injector = std::make_unique<XTestInputInjector>();
    if (!injector->open(displayName, error)) return nullptr;
    return injector;
}

}  // namespace kavora
