#include "mirroring/RemoteController.h"

#include <QtEndian>
#include <chrono>
#include <cstring>

#include "core/KavoraGlobal.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "core/VirtualDisplayRect.h"
#include "platform/MacKeyCodes.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace kavora {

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

RemoteController::RemoteController(DevicePtr device, Environment env)
    : mDevice_(std::move(device)), env_(std::move(env)) {
    if (!env_.virtualDisplayRect)
        env_.virtualDisplayRect = [] { return KavoraGlobal::getVirtualDisplayRect(); };
    if (!env_.monotonicMs)
        env_.monotonicMs = [] {
            return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count());
        };
    isFirstTime_ =
        UserDefaults::standard().integerForKey(QString::fromLatin1(kAxAskFirstTime)) == 1;
    isCastSourceExtendDisplay_ = KavoraGlobal::getCastSourceType() == 1;
}

RemoteController::~RemoteController() {
    stopController();
}

void RemoteController::startController() {
    if (remoteSocket_ || !mDevice_) return;
    remoteSocket_ = std::make_unique<AsyncSocket>(static_cast<AsyncSocketDelegate*>(this));
    if (!remoteSocket_->connectToHost(mDevice_->mHostIp(), NetworkPorts::current().remoteControl,
                                      int(Timings::current().remoteControlConnectTimeout))) {
        KVLogInfo("remote control: cannot connect to {}", mDevice_->mHostIp());
        return;
    }
    remoteSocket_->readData(AsyncSocket::kNoTimeout, 0);
}

void RemoteController::stopController() {
    if (!remoteSocket_) return;
    remoteSocket_->setDelegate(nullptr);
    remoteSocket_->disconnect();
    remoteSocket_.reset();
}

bool RemoteController::isConnected() const {
    return remoteSocket_ && remoteSocket_->isConnected();
}

void RemoteController::socketDidConnectToHost(AsyncSocket*, const QString& host, quint16 port) {
    KVLogInfo("remote control connected {}:{}", host, port);
}

void RemoteController::socketDidReadData(AsyncSocket* sock, const QByteArray& data, long) {
    receiveData(data);
    if (sock == remoteSocket_.get()) sock->readData(AsyncSocket::kNoTimeout, 0);
}

InputInjector* RemoteController::injector() {
    if (!injectorTried_) {
        injectorTried_ = true;
        if (env_.makeInjector) injector_ = env_.makeInjector();
    }
    return injector_.get();
}

bool RemoteController::mayInject() {
    return env_.hasConsent && env_.hasConsent() && injector();
}

void RemoteController::receiveData(const QByteArray& bytes) {
    mReceiveData_.append(bytes);
    const bool inject = mayInject();
    if (!inject && !droppedWithoutConsentLogged_ && mReceiveData_.size() >= 16) {
        droppedWithoutConsentLogged_ = true;
        KVLogInfo("remote control is not allowed on this desktop: records are dropped");
    }
    qsizetype at = 0;
    while (mReceiveData_.size() - at >= RemoteControlEvent::kSize) {
        RemoteControlEvent event = RemoteControlEvent::fromBytes(mReceiveData_.constData() + at);
        at += RemoteControlEvent::kSize;
        if (KavoraGlobal::getIsPauseCast() || !inject) {
            event.type = 0;  // breaks pairing with what follows
        } else {
            handleEvent(event);
        }
        prevevent_ = event;
    }
    mReceiveData_.remove(0, at);
    permissionCheck();
}

void RemoteController::handleEvent(const RemoteControlEvent& event) {
    switch (event.type) {
        case kKeyUp:
            if (event.value == kToggleKeyboardViewerKey) {
                KVLogInfo("Receive notification to toggle KeyboardViewer");
                const std::int64_t now = env_.monotonicMs();
                if (!curTime_ || now - *curTime_ > Timings::current().keyboardViewerThrottle) {
                    curTime_ = now;
                    NotificationCenter::defaultCenter().post(
                        QString::fromLatin1(kToggleKeyboardViewer));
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
            if (prevevent_.type == kRelativeX) mouseMoveX(prevevent_.value, event.value);
            break;
        case kAbsoluteX:
            if (prevevent_.type == kKeyDown) keyUp(prevevent_);
            break;
        case kAbsoluteY:
            if (prevevent_.type == kAbsoluteX) mouseMovePercentX(prevevent_.value, event.value);
            break;
        case kScroll:
            if (KavoraGlobal::getIsPPTSlideShow()) break;
            scrollWheelW(prevevent_.type == kHorizontalScroll ? prevevent_.value : 0, event.value);
            break;
        case kCharacter:
            simulateKeyWithUnichar(event.value);
            break;
        default:
            break;  // 3, 6, 11, 12, 14 and unknown types are only remembered
    }
}

void RemoteController::postMacKey(std::uint16_t macKeyCode, bool down) {
    const std::optional<std::uint16_t> key = linuxKeyCodeForMacKeyCode(macKeyCode);
    if (!key) {
        KVLogDebug("remote control: no key for virtual key code {}", macKeyCode);
        return;
    }
    injector()->postKey(*key, down, 0);
}

void RemoteController::keyDown(const RemoteControlEvent& event) {
    postMacKey(std::uint16_t(event.value & 0xFFFF), true);
}

void RemoteController::keyUp(const RemoteControlEvent& event) {
    postMacKey(std::uint16_t(event.value & 0xFFFF), false);
}

namespace {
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

void RemoteController::mouseButton(const RemoteControlEvent& event, bool down) {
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
    injector()->postButton(button, down, buttonPoint(), event.value >> 8);
}

std::optional<InputInjector::MouseButton> RemoteController::heldButton() const {
    if (mouse1Clicked_) return InputInjector::MouseButton::Left;
    if (mouse2Clicked_) return InputInjector::MouseButton::Right;
    if (mouse3Clicked_) return InputInjector::MouseButton::Other;
    return std::nullopt;
}

// The extended display's rectangle while it is cast; empty when the main screen is (also when the
// extended display could not be made and the cast fell back to the main screen).
QRect RemoteController::extendedDisplayRect() {
    if (!isCastSourceExtendDisplay_ || !env_.virtualDisplayRect) return {};
    return env_.virtualDisplayRect();
}

QPointF RemoteController::buttonPoint() {
    if (!extendedDisplayRect().isEmpty()) return truePoint_;
    return injector()->pointerLocation().value_or(truePoint_);
}

std::optional<QPointF> RemoteController::getMousePointWithPercentX(std::int32_t x, std::int32_t y) {
    const QRect extended = extendedDisplayRect();
    const QRect bounds = extended.isEmpty() ? injector()->mainDisplayBounds() : extended;
    if (bounds.isEmpty()) return std::nullopt;
    // The fractions in single precision, the products in double, as the receiver expects.
    const float fx = float(x) / float(kAbsoluteSpan);
    const float fy = float(y) / float(kAbsoluteSpan);
    return QPointF(double(fx) * bounds.width() + bounds.x(),
                   double(fy) * bounds.height() + bounds.y());
}

void RemoteController::mouseMovePercentX(std::int32_t x, std::int32_t y) {
    std::optional<QPointF> point;
    if (x == 0 && y == 0) {
        point = injector()->pointerLocation();  // no position: where the pointer is
    } else {
        point = getMousePointWithPercentX(x, y);
        if (point && !extendedDisplayRect().isEmpty()) truePoint_ = *point;
    }
    if (point) injector()->postMove(*point, heldButton());
}

namespace {
bool displayContains(const QRect& r, QPointF p) {
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() &&
           p.y() < r.y() + r.height();
}
QPointF clampInto(const QRect& r, QPointF p) {
    return QPointF(std::clamp<double>(p.x(), r.x(), r.x() + r.width() - 1),
                   std::clamp<double>(p.y(), r.y(), r.y() + r.height() - 1));
}
}  // namespace

// On the extended display the deltas move the last absolute point, kept inside that display.
void RemoteController::mouseMoveX(std::int32_t dx, std::int32_t dy) {
    const QRect extended = extendedDisplayRect();
    if (!extended.isEmpty()) {
        truePoint_ = clampInto(extended, truePoint_ + QPointF(dx, dy));
        injector()->postMove(truePoint_, heldButton());
        return;
    }
    const std::optional<QPointF> p = injector()->pointerLocation();
    if (!p) return;
    const QPointF n = *p + QPointF(dx, dy);
    const QList<QRect> displays = injector()->displayBounds();
    for (const QRect& d : displays) {
        if (displayContains(d, n)) {
            injector()->postMove(n, heldButton());
            return;
        }
    }
    QRect bounds = injector()->mainDisplayBounds();
    for (const QRect& d : displays) {
        if (displayContains(d, *p)) {
            bounds = d;
            break;
        }
    }
    if (bounds.isEmpty()) return;
    injector()->postMove(clampInto(bounds, n), heldButton());
}

void RemoteController::scrollWheelW(std::int32_t w, std::int32_t z) {
    if (w == 0 && z == 0) return;
    injector()->postScroll(-z, -w);
}

void RemoteController::simulateKeyWithUnichar(std::int32_t value) {
    if (value < 0 || value > 0xFFFF) {
        injector()->beep();
        return;
    }
    if (!prepareTables()) return;
    const std::uint16_t key = charToKey_[std::size_t(value)];
    if (key == kNoKey) return;  // this layout cannot type it
    const std::uint32_t modifiers = charToMod_[std::size_t(value)];
    injector()->postKey(key, true, modifiers);
    injector()->postKey(key, false, modifiers);
}

// The tables follow the layout: the first modifier combination (none, shift, option, both) that
// types a character wins, and within it the lowest key code.
bool RemoteController::prepareTables() {
    std::shared_ptr<const KeyboardLayout> layout = injector()->keyboardLayout();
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
        charToKey_['\n'] = *linuxKeyCodeForMacKeyCode(kMacReturnKeyCode);
        charToMod_['\n'] = 0;
    }
    return true;
}

void RemoteController::permissionCheck() {
    if (mayInject()) return;
    if (isFirstTime_) {
        UserDefaults::standard().setInteger(QString::fromLatin1(kAxAskFirstTime), 0);
        isFirstTime_ = false;
        if (env_.askForConsent) env_.askForConsent();
    } else if (!hasAskedPermission_) {
        hasAskedPermission_ = true;
        if (env_.showPermissionWindow) env_.showPermissionWindow();
    }
}

}  // namespace kavora
