#include "mirroring/RemoteInputTranslator.h"

#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "core/Logger.h"
#include "core/Timings.h"
#include "platform/MacKeyCodes.h"

namespace kavora {

// The caller must provide 16 readable bytes; nothing is checked here. The bytes 00 00 00 08 00 00
// 15 7C at the front give type 8 (absolute x) with value 5500.
RemoteControlEvent RemoteControlEvent::fromBytes(const char* bytes) {
    RemoteControlEvent e;
    e.type = qFromBigEndian<std::uint32_t>(bytes);
    e.value = qFromBigEndian<std::int32_t>(bytes + 4);
    e.tv_sec = qFromBigEndian<std::uint32_t>(bytes + 8);
    e.tv_nsec = qFromBigEndian<std::uint32_t>(bytes + 12);
    return e;
}

QByteArray RemoteControlEvent::toBytes() const {
    QByteArray bytes(kSize, '\0');
    qToBigEndian(type, bytes.data());
    qToBigEndian(value, bytes.data() + 4);
    qToBigEndian(tv_sec, bytes.data() + 8);
    qToBigEndian(tv_nsec, bytes.data() + 12);
    return bytes;
}

RemoteInputTranslator::RemoteInputTranslator(InputInjector& injector, Environment env)
    : injector_(injector), env_(std::move(env)) {
    if (!env_.monotonicMs)
        env_.monotonicMs = [] {
            return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count());
        };
}

void RemoteInputTranslator::skipEvent() {
    // An empty record has type 0, which none of the pairing tests in handleEvent matches.
    prevevent_ = RemoteControlEvent{};
}

void RemoteInputTranslator::handleEvent(const RemoteControlEvent& event) {
    switch (event.type) {
        case kKeyUp:
            // The whole 32-bit value is compared here, whereas ordinary keys use only its low 16
            // bits.
            if (event.value == kToggleKeyboardViewerKey) {
                KVLogInfo("Receive notification to toggle KeyboardViewer");
                const std::int64_t now = env_.monotonicMs();
                // The first request passes because curTime_ is empty. Only accepted requests set
                // the time, so repeated ones inside the interval do not prolong it.
                if (!curTime_ || now - *curTime_ > Timings::current().keyboardViewerThrottle) {
                    curTime_ = now;
                    if (env_.toggleKeyboardViewer) env_.toggleKeyboardViewer();
                }
            } else {
                keyUp(event);
            }
            break;
        case kKeyDown:
            keyDown(event);
            break;
        case kButtonUp:
            mouseButton(event, false);
            break;
        case kButtonDown:
            mouseButton(event, true);
            break;
        case kRelativeY:
            // A y without its x directly before it is dropped rather than moved along one axis.
            if (prevevent_.type == kRelativeX) mouseMoveX(prevevent_.value, event.value);
            break;
        case kAbsoluteX:
            // This releases the earlier key only; the x itself moves nothing until its y arrives.
            if (prevevent_.type == kKeyDown) keyUp(prevevent_);
            break;
        case kAbsoluteY:
            if (prevevent_.type == kAbsoluteX) mouseMovePercentX(prevevent_.value, event.value);
            break;
        case kScroll:
            // Leaving by break still records the scroll as the predecessor, so an earlier
            // horizontal amount cannot pair with a later scroll.
            if (env_.scrollsBlocked && env_.scrollsBlocked()) break;
            scrollWheelW(prevevent_.type == kHorizontalScroll ? prevevent_.value : 0, event.value);
            break;
        case kCharacter:
            simulateKeyWithUnichar(event.value);
            break;
        default:
            break;  // 3, 6, 11, 12, 14 and unknown types are only remembered
    }
    // Stored after the switch because the cases compare with the previous record. A case that
    // returned instead of breaking would leave a stale predecessor.
    prevevent_ = event;
}

void RemoteInputTranslator::postMacKey(std::uint16_t macKeyCode, bool down) {
    const std::optional<std::uint16_t> key = linuxKeyCodeForMacKeyCode(macKeyCode);
    if (!key) {
        KVLogDebug("remote control: no key for virtual key code {}", macKeyCode);
        return;
    }
    injector_.postKey(*key, down, 0);
    if (down) {
        heldKeys_.insert(*key);
    } else {
        heldKeys_.erase(*key);
    }
}

void RemoteInputTranslator::releaseAll() {
    const std::set<std::uint16_t> keys = std::exchange(heldKeys_, {});
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        injector_.postKey(*key, false, 0);
    const std::pair<bool*, InputInjector::MouseButton> buttons[] = {
        {&mouse1Clicked_, InputInjector::MouseButton::Left},
        {&mouse2Clicked_, InputInjector::MouseButton::Right},
        {&mouse3Clicked_, InputInjector::MouseButton::Other},
    };
    for (const auto& [held, button] : buttons) {
        if (!*held) continue;
        *held = false;
        injector_.postButton(button, false, buttonPoint(), 1);
    }
    prevevent_ = RemoteControlEvent{};
    if (!keys.empty()) KVLogInfo("remote control: {} keys still held were released", keys.size());
}

void RemoteInputTranslator::keyDown(const RemoteControlEvent& event) {
    postMacKey(std::uint16_t(event.value & 0xFFFF), true);
}

void RemoteInputTranslator::keyUp(const RemoteControlEvent& event) {
    postMacKey(std::uint16_t(event.value & 0xFFFF), false);
}

namespace {
// Every low byte other than 0 and 1 becomes Other, so all further buttons share one held flag.
InputInjector::MouseButton buttonOf(std::int32_t value) {
    switch (value & 0xFF) {
        case 0:
            return InputInjector::MouseButton::Left;
        case 1:
            return InputInjector::MouseButton::Right;
        default:
            return InputInjector::MouseButton::Other;
    }
}
}  // namespace

// A value of 0x0201 is the right button (low byte 1) with a click count of 2 (0x0201 >> 8). The
// held flag set here stays until the matching up record and decides how moves in between are
// posted.
void RemoteInputTranslator::mouseButton(const RemoteControlEvent& event, bool down) {
    const InputInjector::MouseButton button = buttonOf(event.value);
    switch (button) {
        case InputInjector::MouseButton::Left:
            mouse1Clicked_ = down;
            break;
        case InputInjector::MouseButton::Right:
            mouse2Clicked_ = down;
            break;
        case InputInjector::MouseButton::Other:
            mouse3Clicked_ = down;
            break;
    }
    // The low byte names the button, the rest counts the clicks.
    injector_.postButton(button, down, buttonPoint(), event.value >> 8);
}

// With several buttons held, a drag is reported for one only: left before right before other.
std::optional<InputInjector::MouseButton> RemoteInputTranslator::heldButton() const {
    if (mouse1Clicked_) return InputInjector::MouseButton::Left;
    if (mouse2Clicked_) return InputInjector::MouseButton::Right;
    if (mouse3Clicked_) return InputInjector::MouseButton::Other;
    return std::nullopt;
}

QRect RemoteInputTranslator::extendedDisplayRect() const {
    return env_.extendedDisplayRect ? env_.extendedDisplayRect() : QRect();
}

// On the extended display clicks land on the tracked point, not on the reported pointer. Elsewhere
// the tracked point only serves when the pointer's location is unknown.
QPointF RemoteInputTranslator::buttonPoint() {
    if (!extendedDisplayRect().isEmpty()) return truePoint_;
    return injector_.pointerLocation().value_or(truePoint_);
}

std::optional<QPointF> RemoteInputTranslator::getMousePointWithPercentX(std::int32_t x,
                                                                        std::int32_t y) {
    const QRect extended = extendedDisplayRect();
    const QRect bounds = extended.isEmpty() ? injector_.mainDisplayBounds() : extended;
    // Without a usable display there is no point, and the caller then posts no move.
    if (bounds.isEmpty()) return std::nullopt;
    // The fractions in single precision, the products in double, as the receiver expects.
    const float fx = float(x) / float(kAbsoluteSpan);
    // For a display at (1920, 0) of 1920x1080, x = 5500 and y = 2750 are the fractions 0.5 and
    // 0.25 and give the point (2880, 270).
    const float fy = float(y) / float(kAbsoluteSpan);
    return QPointF(double(fx) * bounds.width() + bounds.x(),
                   double(fy) * bounds.height() + bounds.y());
}

void RemoteInputTranslator::mouseMovePercentX(std::int32_t x, std::int32_t y) {
    std::optional<QPointF> point;
    if (x == 0 && y == 0) {
        point = injector_.pointerLocation();  // no position: where the pointer is
    } else {
        point = getMousePointWithPercentX(x, y);
        // Only positions on the extended display are remembered, and the (0, 0) case above leaves
        // the remembered point alone.
        if (point && !extendedDisplayRect().isEmpty()) truePoint_ = *point;
    }
    if (point) injector_.postMove(*point, heldButton());
}

namespace {
// The right and bottom edges are outside: a 1920-wide display at 0 holds 1919.5 but not 1920, so a
// point on a shared border belongs to one display only.
bool displayContains(const QRect& r, QPointF p) {
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() &&
           p.y() < r.y() + r.height();
}
// The rectangle must not be empty, as std::clamp needs a lower bound no greater than the upper
// one.
QPointF clampInto(const QRect& r, QPointF p) {
    return QPointF(std::clamp<double>(p.x(), r.x(), r.x() + r.width() - 1),
                   std::clamp<double>(p.y(), r.y(), r.y() + r.height() - 1));
}
}  // namespace

// On the extended display the deltas move the last absolute point, kept inside that display.
void RemoteInputTranslator::mouseMoveX(std::int32_t dx, std::int32_t dy) {
    const QRect extended = extendedDisplayRect();
    if (!extended.isEmpty()) {
        // The clamped point is stored, so movement beyond an edge does not pile up and the first
        // delta back takes effect at once.
        truePoint_ = clampInto(extended, truePoint_ + QPointF(dx, dy));
        injector_.postMove(truePoint_, heldButton());
        return;
    }
    const std::optional<QPointF> p = injector_.pointerLocation();
    if (!p) return;
    const QPointF n = *p + QPointF(dx, dy);
    const QList<QRect> displays = injector_.displayBounds();
    // A target on any display is posted unchanged, which lets the pointer cross from one display
    // to another.
    for (const QRect& d : displays) {
        if (displayContains(d, n)) {
            injector_.postMove(n, heldButton());
            return;
        }
    }
    // The target lies on no display, so it is held inside the one the pointer is on now, or the
    // main one if it is on none. On a single 1920x1080 display, a pointer at (1900, 500) moved by
    // 50 stops at (1919, 500).
    QRect bounds = injector_.mainDisplayBounds();
    for (const QRect& d : displays) {
        if (displayContains(d, *p)) {
            bounds = d;
            break;
        }
    }
    if (bounds.isEmpty()) return;
    injector_.postMove(clampInto(bounds, n), heldButton());
}

namespace {
// The receiver's amount turned round; that of -2^31, which 32 bits cannot hold, is 2^31 - 1.
std::int32_t reversed(std::int32_t amount) {
    return amount == std::numeric_limits<std::int32_t>::min()
               ? std::numeric_limits<std::int32_t>::max()
               : -amount;
}
}  // namespace

void RemoteInputTranslator::scrollWheelW(std::int32_t w, std::int32_t z) {
    if (w == 0 && z == 0) return;
    // The injector takes the vertical amount first, and both signs are turned: w = 0, z = 3 is
    // posted as (-3, 0).
    injector_.postScroll(reversed(z), reversed(w));
}

void RemoteInputTranslator::simulateKeyWithUnichar(std::int32_t value) {
    // The tables cover single UTF-16 units, so a character beyond 0xFFFF cannot be looked up and
    // beeps instead.
    if (value < 0 || value > 0xFFFF) {
        injector_.beep();
        return;
    }
    if (!prepareTables()) return;
    const std::uint16_t key = charToKey_[std::size_t(value)];
    if (key == kNoKey) return;  // this layout cannot type it
    const std::uint32_t modifiers = charToMod_[std::size_t(value)];
    // Press and release carry the same modifiers, since the character depends on them as well as
    // on the key.
    injector_.postKey(key, true, modifiers);
    injector_.postKey(key, false, modifiers);
}

// The tables follow the layout: the first modifier combination (none, shift, option, both) that
// types a character wins, and within it the lowest key code.
bool RemoteInputTranslator::prepareTables() {
    std::shared_ptr<const KeyboardLayout> layout = injector_.keyboardLayout();
    if (!layout) {
        currentKeyboardLayout_.reset();
        return false;
    }
    if (layout == currentKeyboardLayout_) return true;
    currentKeyboardLayout_ = layout;
    charToKey_.assign(65536, kNoKey);
    charToMod_.assign(65536, 0);
    const std::uint32_t combinations[] = {0, KeyboardLayout::kShift, KeyboardLayout::kOption,
                                          KeyboardLayout::kShift | KeyboardLayout::kOption};
    for (std::uint32_t modifiers : combinations) {
        for (const auto& [key, unit] : layout->characters(modifiers)) {
            if (charToKey_[unit] != kNoKey) continue;
            charToKey_[unit] = key;
            charToMod_[unit] = std::uint8_t(modifiers);
        }
    }
    if (charToKey_['\n'] == kNoKey) {
        charToKey_['\n'] = *linuxKeyCodeForMacKeyCode(kMacNewlineKeyCode);
        charToMod_['\n'] = 0;
    }
    return true;
}

}  // namespace kavora
