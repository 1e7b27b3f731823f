#pragma once
// Remote control of this desktop by the receiver during a cast: a connection to the receiver's
// remote-control port carries 16-byte event records (type, value, and a time stamp that is not
// used; big-endian), which become key, button, pointer and scroll input on the desktop. A key-up
// of 0xFFC4 asks for the on-screen keyboard instead ("toggleKeyboardViewer", at most once per
// throttle interval). Nothing is ever written back.
//
// Input is injected only while the user allows remote control (the consent that stands in for
// the accessibility grant) and the desktop takes synthetic input; otherwise, and while the cast
// is paused, records are read and dropped. Main thread only.
#include <QByteArray>
#include <QPointF>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/Device.h"
#include "platform/AsyncSocket.h"
#include "platform/InputInjector.h"

namespace kavora {

// Posted (no object) when the receiver asks to show or hide the on-screen keyboard.
inline constexpr char kToggleKeyboardViewer[] = "toggleKeyboardViewer";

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

class RemoteController : private AsyncSocketDelegate {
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

    // What the controller needs of the machine and of the session it runs in. The desktop's
    // input comes from the platform, the consent and the windows from the session layer.
    struct Environment {
        // The desktop's input; none when it cannot take synthetic input.
        std::function<std::unique_ptr<InputInjector>()> makeInjector;
        // Where the virtual extended display lies while it is cast; empty otherwise. Unset: the
        // process-wide rectangle (KavoraGlobal::getVirtualDisplayRect).
        std::function<QRect()> virtualDisplayRect;
        // A monotonic clock in milliseconds; unset: the steady clock.
        std::function<std::int64_t()> monotonicMs;
        // The user allows the receiver to drive this desktop; unset: never.
        std::function<bool()> hasConsent;
        // The first refusal asks the user (the question shows once, ever).
        std::function<void()> askForConsent;
        // Later refusals show the permission window, once per controller.
        std::function<void()> showPermissionWindow;
    };

    RemoteController(DevicePtr device, Environment env);
    ~RemoteController() override;
    RemoteController(const RemoteController&) = delete;
    RemoteController& operator=(const RemoteController&) = delete;

    // Connects to the receiver's remote-control port and reads records until the connection
    // ends; no reconnection.
    void startController();
    void stopController();

    // A read's bytes: every whole record is acted on, the rest waits for the next read; then the
    // permission check runs.
    void receiveData(const QByteArray& bytes);

    bool isCastSourceExtendDisplay() const { return isCastSourceExtendDisplay_; }
    QPointF truePoint() const { return truePoint_; }
    bool isConnected() const;

private:
    void socketDidConnectToHost(AsyncSocket* sock, const QString& host, quint16 port) override;
    void socketDidReadData(AsyncSocket* sock, const QByteArray& data, long tag) override;

    bool mayInject();
    void handleEvent(const RemoteControlEvent& event);
    void permissionCheck();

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
    QRect extendedDisplayRect();
    std::optional<InputInjector::MouseButton> heldButton() const;
    QPointF buttonPoint();

    InputInjector* injector();

    DevicePtr mDevice_;
    Environment env_;
    std::unique_ptr<AsyncSocket> remoteSocket_;
    std::unique_ptr<InputInjector> injector_;
    bool injectorTried_ = false;
    QByteArray mReceiveData_;
    RemoteControlEvent prevevent_;
    bool mouse1Clicked_ = false, mouse2Clicked_ = false, mouse3Clicked_ = false;
    QPointF truePoint_{0, 0};
    bool isCastSourceExtendDisplay_ = false;
    std::optional<std::int64_t> curTime_;  // the last "toggleKeyboardViewer"
    bool isFirstTime_ = false;
    bool hasAskedPermission_ = false;
    bool droppedWithoutConsentLogged_ = false;

    std::shared_ptr<const KeyboardLayout> currentKeyboardLayout_;
    static constexpr std::uint16_t kNoKey = 0xFFFF;
    // By UTF-16 code unit: the key that types it (kNoKey: none) and the layout modifiers it needs.
    std::vector<std::uint16_t> charToKey_;
    std::vector<std::uint8_t> charToMod_;
};

}  // namespace kavora
