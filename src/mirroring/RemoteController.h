#pragma once
// Remote control of this desktop by the receiver during a cast: a connection to the receiver's
// remote-control port carries 16-byte event records, which the RemoteInputTranslator turns into
// key, button, pointer and scroll input on the desktop; the receiver's request for the on-screen
// keyboard is posted as "toggleKeyboardViewer". Nothing is ever written back.
//
// Input is injected only while the user allows remote control (the consent that stands in for
// the accessibility grant) and the desktop takes synthetic input; otherwise, and while the cast
// is paused, records are read and dropped. The consent and the windows that ask for it come from
// the session layer. Main thread only.
#include <QByteArray>
#include <QPointF>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Device.h"
#include "mirroring/RemoteInputTranslator.h"
#include "platform/AsyncSocket.h"
#include "platform/InputInjector.h"

namespace kavora {

// Posted (no object) when the receiver asks to show or hide the on-screen keyboard.
inline constexpr char kToggleKeyboardViewer[] = "toggleKeyboardViewer";

class RemoteController : private AsyncSocketDelegate {
public:
    // What the controller needs of the machine and of the session it runs in. The desktop's
    // input comes from the platform, the consent and the windows from the session layer.
    struct Environment {
        // The desktop's input; none when it cannot take synthetic input.
        std::function<std::unique_ptr<InputInjector>()> makeInjector;
        // Where the virtual extended display lies while it is cast; empty otherwise. Unset: the
        // process-wide rectangle (KavoraGlobal::getVirtualDisplayRect).
        std::function<QRect()> virtualDisplayRect;
        // A monotonic clock in milliseconds (the keyboard-viewer throttle); unset: the steady
        // clock.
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
    // ends; no reconnection. When the connection ends, and at the stop, every key and button
    // that the receiver pressed and did not release is released.
    void startController();
    void stopController();

    // A read's bytes: every whole record is acted on, the rest waits for the next read; then the
    // permission check runs.
    void receiveData(const QByteArray& bytes);

    bool isCastSourceExtendDisplay() const { return isCastSourceExtendDisplay_; }
    // The last absolute point on the extended display.
    QPointF truePoint() const;
    bool isConnected() const;

private:
    void socketDidConnectToHost(AsyncSocket* sock, const QString& host, quint16 port) override;
    void socketDidReadData(AsyncSocket* sock, const QByteArray& data, long tag) override;
    void socketDidDisconnect(AsyncSocket* sock, const std::optional<SocketError>& error) override;
    // Whatever the receiver pressed goes up again.
    void releaseHeldInput();

    bool mayInject();
    void permissionCheck();
    // The desktop's input and its translator, made on first use; null without one.
    RemoteInputTranslator* translator();

    DevicePtr mDevice_;
    Environment env_;
    std::unique_ptr<AsyncSocket> remoteSocket_;
    std::unique_ptr<InputInjector> injector_;
    std::unique_ptr<RemoteInputTranslator> translator_;
    bool injectorTried_ = false;
    QByteArray mReceiveData_;
    bool isCastSourceExtendDisplay_ = false;
    bool isFirstTime_ = false;
    bool hasAskedPermission_ = false;
    bool droppedWithoutConsentLogged_ = false;
};

}  // namespace kavora
