#pragma once
// The connection handshake: turns a receiver picked from the list, a typed address or a typed
// PIN into a confirmed connection, with a password where the receiver asks for one.
//
// The device-list screen and the search screen each run one, told apart by their kind. The
// search screen's closes its socket at a start from the field, shows nothing when no socket can
// be made, checks a receiver without a name by the password rule alone (no look-up among the
// discovered receivers, no product type), hands confirmed receivers to the list screen, and
// opens no new socket on a read time-out or on a connect time-out behind the password window.
// Everything the handshake shows, asks of the screens or hands to the session goes through the
// seams it is given, so it runs without widgets. Main thread only: the command sockets deliver
// there.
//
// An attempt runs from a start (a list row, the history screen, the automatic connection, the
// IP/PIN field or a suggestion) to its end (confirmed, refused, failed, cancelled). Every start
// clears the cancel flags, the IP and PIN flags and the stored PIN of the attempt before;
// replies and socket errors that arrive while no attempt runs are ignored.
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Device.h"
#include "core/KavoraGlobalSockets.h"
#include "core/MessageFramer.h"
#include "core/PinCode.h"
#include "discovery/CommandReply.h"
#include "discovery/ConnectTipOperator.h"
#include "discovery/DeviceScreenConnector.h"
#include "platform/AsyncSocket.h"

namespace kavora {

class ConnectWindows;
class DevicesManager;
class HandshakeScreen;
class SessionHandOverScreens;
class SessionScreen;
class SessionStarter;

enum class HandshakeScreenKind {
    DeviceList,  // confirms connections, also those of the search screen, and ends sessions
    Search,      // hands confirmed receivers to the list screen ("connectActionForConfirm")
};

struct ConnectHandshakeSeams {
    ConnectWindows* windows = nullptr;
    HandshakeScreen* screen = nullptr;
    // The device-list screen's only: where confirmed connections go and how the screens come
    // back after a session.
    SessionStarter* sessions = nullptr;
    SessionHandOverScreens* handOver = nullptr;
    // Makes the process-wide command socket (KavoraGlobal::CreateSocket unless set).
    std::function<KavoraGlobal::SocketPtr(const QString& host, std::int64_t port,
                                          AsyncSocketDelegate* delegate)>
        createSocket;
    // The discovered receiver with that address, or none (none unless set).
    std::function<DevicePtr(const QString& address)> discoveredDevice;
    // Whether this machine is on a network (KavoraGlobal::isConnectWIFI unless set).
    std::function<bool()> isConnectWIFI;
};

// The search screen's handshake takes only the field's starts (connectFromList and
// connectOperator are the list screen's).
class ConnectHandshake : public ListScreenConnector,
                         public AsyncSocketDelegate,
                         public ConnectTipOperator {
public:
    ConnectHandshake(HandshakeScreenKind kind, ConnectHandshakeSeams seams);
    ~ConnectHandshake() override;
    ConnectHandshake(const ConnectHandshake&) = delete;
    ConnectHandshake& operator=(const ConnectHandshake&) = delete;

    HandshakeScreenKind kind() const { return kind_; }
    // The list screen's handshake also clears the search screen's connected flag at its resets.
    void setSearchHandshake(ConnectHandshake* search) { searchHandshake_ = search; }

    // Starts.
    // A receiver of the discovered list (a row, the automatic connection): name and feature
    // word are known. None (a row whose receiver has gone) starts nothing.
    void connectFromList(const DevicePtr& device) override;
    // The history screen's connect button: the same, remembering that the history screen runs
    // its own discovery.
    void connectOperator(const DevicePtr& device, DevicesManager* deviceManager) override;
    // Forgets the history screen's discovery manager, which went with the screen.
    void historyScreenHandedBack() override { historyDeviceManager_ = nullptr; }
    // The IP/PIN field's Enter key and connect button.
    void packIpOrPinConnect() override;
    // A connect-by-IP suggestion was chosen.
    void connectBySuggestion(const QString& address) override;
    // The connecting tip shows (the field takes no typing meanwhile).
    bool isConnectTipVisible() const override;
    // Ends the session whose screen is shown: its full disconnect, which calls
    // disConnectOperator at its end.
    void endSession() override;

    // Steps of an attempt (public for the screens and tests).
    // flag 1: a typed or chosen address (asks for the password setting); flag 0: the fallback
    // address of a 6-digit PIN (a password is assumed).
    void packIpConnect(const QString& address, long flag);
    void packPinConnect();
    void connectCheck();
    void inputPswAndCheck();
    void connectActionForConfirm();
    void ipOrPinIsError();
    void cancelConnect_resetValue();
    void disconnect_8121Socket();
    void whetherGetDeviceName();
    void stopWhetherGetDeviceNameTimer();

    // ConnectTipOperator: the connecting tip's Cancel. Sets the flag, which takes effect at the
    // next step that checks it, and stops the name timer.
    void showDev_cancelButtonClickOperator(bool isIp) override;
    void searchDev_cancelButtonClickOperator(bool isIp) override;
    // The session screen's operator call: its session has ended.
    void disConnectOperator();

    // AsyncSocketDelegate: the command sockets this handshake opened.
    void socketDidConnectToHost(AsyncSocket* sock, const QString& host, quint16 port) override;
    void socketDidReadData(AsyncSocket* sock, const QByteArray& data, long tag) override;
    void socketDidWriteDataWithTag(AsyncSocket* sock, long tag) override;
    void socketDidDisconnect(AsyncSocket* sock, const std::optional<SocketError>& error) override;

    // State, for the screens and tests.
    bool isAttemptRunning() const { return attempt_ != Attempt::None; }
    bool isSocketConnectSucceed() const { return isSocketConnectSucceed_; }
    void setIsSocketConnectSucceed(bool value) { isSocketConnectSucceed_ = value; }
    bool isCancelConnectByIp() const { return isCancelConnectByIp_; }
    bool isCancelConnectByPin() const { return isCancelConnectByPin_; }
    bool ipDeviceHasPasw() const { return ipDeviceHasPasw_; }
    bool isPassConnect() const { return isPassConnect_; }
    DevicePtr chosenDevice() const { return chosenDevice_; }
    const KavoraGlobal::SocketPtr& openedCommandSocket() const { return openedCommandSocket_; }
    bool isNameTimerRunning() const { return whetherGetDeviceNameTimer_.isActive(); }
    std::shared_ptr<SessionScreen> connectSucceedViewController() const {
        return connectSucceedViewController_;
    }

private:
    enum class Attempt {
        None,
        Running,
        AskingProductType,  // the Telm variant's product type was asked (list connections)
    };

    bool isList() const { return kind_ == HandshakeScreenKind::DeviceList; }
    void beginAttempt();
    void endAttempt() { attempt_ = Attempt::None; }
    // The sockets the running attempt opened: errors of any other socket open no window.
    void keepAttemptSocket(const KavoraGlobal::SocketPtr& socket);
    bool isAttemptSocket(const AsyncSocket* socket) const;
    bool eitherCancelFlag() const { return isCancelConnectByIp_ || isCancelConnectByPin_; }
    void setCancelFlags(bool isIp);
    // The IP and PIN flags, the stored PIN, the connecting flag, the input-empty tip and the
    // connected flags of both screens, as a reset and the return after a session leave them.
    void resetConnectionFlags();
    KavoraGlobal::SocketPtr adjustSockConfig(const QString& address);
    void askServerInfo(const KavoraGlobal::SocketPtr& socket);
    void showConnectTip(const char* identifier);
    void closeConnectTip();
    void startNameTimer();

    // Feature check, replies and errors (ConnectHandshakeReplies.cpp).
    void classifyReceiver();
    void askProductType();
    void passwordRule();
    void handOverConfirmed();
    void refuse(const QString& text, const char* identifier, const char* logLine);
    void handleReply(const CommandReply& reply);
    void onSuccess();
    void onProductType(const QString& productType);
    void onServerInfo(const CommandReply& reply);
    void socketError(const SocketError& error);
    void reopenCommandSocket();
    void sixDigitPinFallback();

    HandshakeScreenKind kind_;
    ConnectHandshakeSeams seams_;
    ConnectHandshake* searchHandshake_ = nullptr;

    Attempt attempt_ = Attempt::None;
    bool ipDeviceHasPasw_ = false;
    bool isPassConnect_ = false;
    bool isSocketConnectSucceed_ = false;
    bool isCancelConnectByIp_ = false;
    bool isCancelConnectByPin_ = false;
    DevicePtr chosenDevice_;
    PinCode pinCode_;
    QTimer whetherGetDeviceNameTimer_;
    KavoraGlobal::SocketPtr openedCommandSocket_;
    std::vector<std::weak_ptr<AsyncSocket>> attemptSockets_;
    DevicesManager* historyDeviceManager_ = nullptr;  // only whether; the history screen's
    std::shared_ptr<SessionScreen> connectSucceedViewController_;
    MessageFramer reader_{MessageFramer::Framing::Replies};
    const AsyncSocket* readerSocket_ = nullptr;  // whose bytes the reader holds
    QObject context_;                            // owns the observers and the timer's connection
};

}  // namespace kavora
