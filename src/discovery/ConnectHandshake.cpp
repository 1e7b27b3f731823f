#include "discovery/ConnectHandshake.h"

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalCommands.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/NetworkHelpers.h"
#include "core/NetworkPorts.h"
#include "core/TextHelpers.h"
#include "core/Timings.h"
#include "core/WifiClient.h"
#include "discovery/ConnectNotifications.h"
#include "discovery/ConnectWindows.h"
#include "discovery/HandshakeScreens.h"
#include "platform/NotificationCenter.h"

namespace kavora {
namespace {

constexpr char kServerInfoCommand[] = "getServerInfo\r\n1\r\n\r\n";

}  // namespace

ConnectHandshake::ConnectHandshake(HandshakeScreenKind kind, ConnectHandshakeSeams seams)
    : kind_(kind), seams_(std::move(seams)) {
    // The function seams get defaults here; windows and screen do not and are used unchecked, so
    // the caller must set them.
    if (!seams_.createSocket) seams_.createSocket = &KavoraGlobal::CreateSocket;
    if (!seams_.discoveredDevice)
        seams_.discoveredDevice = [](const QString&) { return DevicePtr(); };
    if (!seams_.isConnectWIFI) seams_.isConnectWIFI = &KavoraGlobal::isConnectWIFI;

    whetherGetDeviceNameTimer_.setSingleShot(true);
    QObject::connect(&whetherGetDeviceNameTimer_, &QTimer::timeout, &context_,
                     [this] { whetherGetDeviceName(); });

    auto& center = NotificationCenter::defaultCenter();
    // Leaves the attempt running, because inputPswAndCheck closes the tip itself on the way to the
    // password window.
    const auto dropSocket = [this](const Notification&) { disconnect_8121Socket(); };
    // The password window's Cancel ends the attempt: nothing is sent after it.
    const auto passwordCancelled = [this](const Notification&) {
        disconnect_8121Socket();
        endAttempt();
    };
    if (isList()) {
        center.addObserver(kShowDevConnectTipWindowIsClose, &context_, dropSocket);
        center.addObserver(kShowDevEnterPinWindowIsClose, &context_, passwordCancelled);
        // Only the list screen's handshake listens; the search screen's posts this once its
        // receiver is confirmed.
        center.addObserver(kConnectActionForConfirm, &context_,
                           [this](const Notification&) { connectActionForConfirm(); });
    } else {
        center.addObserver(kSearchDevConnectTipWindowIsClose, &context_, dropSocket);
        center.addObserver(kSearchDevEnterPinWindowIsClose, &context_, passwordCancelled);
    }
}

ConnectHandshake::~ConnectHandshake() {
    NotificationCenter::defaultCenter().removeObserver(&context_);
    // The process-wide socket may belong to the other handshake by now, so only a delegate that is
    // still this object is cleared.
    for (const KavoraGlobal::SocketPtr& socket :
         {openedCommandSocket_, KavoraGlobal::getCommandSocket()})
        if (socket && socket->delegate() == this) socket->setDelegate(nullptr);
}

void ConnectHandshake::beginAttempt() {
    KavoraGlobal::setIsAutoConnect(false);  // the automatic connection marks itself after this
    isCancelConnectByIp_ = false;
    isCancelConnectByPin_ = false;
    // A password step of an earlier attempt must not confirm this one.
    isPassConnect_ = false;
    // The PIN of an earlier attempt must never go out as this one's password, nor make a
    // failure of this one retry on the own network.
    KavoraGlobal::setIsConnectByIp(false);
    KavoraGlobal::setIsConnectByPin(false);
    KavoraGlobal::setConnectPin(QString());
    reader_.reset();
    attemptSockets_.clear();
    attempt_ = Attempt::Running;
}

void ConnectHandshake::keepAttemptSocket(const KavoraGlobal::SocketPtr& socket) {
    if (socket) attemptSockets_.push_back(socket);
}

bool ConnectHandshake::isAttemptSocket(const AsyncSocket* socket) const {
    for (const std::weak_ptr<AsyncSocket>& kept : attemptSockets_)
        if (const auto alive = kept.lock(); alive && alive.get() == socket) return true;
    return false;
}

void ConnectHandshake::connectFromList(const DevicePtr& device) {
    if (!isList()) return;
    if (!device) {
        KVLogWarn("the row's receiver is no longer listed; nothing to connect");
        return;
    }
    beginAttempt();
    ipDeviceHasPasw_ = false;
    chosenDevice_ = device;
    KavoraGlobal::setTempChoseDevice(chosenDevice_);
    // Name and feature word are known already, so no server info is asked for and the feature
    // check runs at once.
    connectCheck();
}

void ConnectHandshake::connectOperator(const DevicePtr& device, DevicesManager* deviceManager) {
    historyDeviceManager_ = deviceManager;
    connectFromList(device);
}

void ConnectHandshake::packIpOrPinConnect() {
    if (!isList()) disconnect_8121Socket();
    ipDeviceHasPasw_ = false;
    isCancelConnectByPin_ = false;
    isCancelConnectByIp_ = false;
    isSocketConnectSucceed_ = false;
    const QString text = seams_.screen->ipOrPinText();
    if (text.isEmpty()) {
        seams_.screen->showInputEmptyTip();
        seams_.screen->closeSuggestions();
        return;
    }
    beginAttempt();
    // The dot test comes first, so a malformed address is reported by packIpConnect and never
    // tried as a PIN.
    if (KavoraGlobal::ifContainDot(text)) {
        KVSysLog("ipTextFieldStr:{}", text);
        packIpConnect(text, 1);
    } else if (KavoraGlobal::ifEnterPinCountIsValid(text)) {
        packPinConnect();
    } else {
        ipOrPinIsError();
    }
}

void ConnectHandshake::connectBySuggestion(const QString& address) {
    disconnect_8121Socket();
    ipDeviceHasPasw_ = false;
    isSocketConnectSucceed_ = false;
    beginAttempt();
    packIpConnect(address, 1);
    seams_.screen->setIpOrPinText(address);
}

// With flag 0 the IP flag stays unset and the PIN flag set by packPinConnect still holds.
// ipDeviceHasPasw_ then leads passwordRule to send the PIN from the field as the password instead
// of opening the password window.
void ConnectHandshake::packIpConnect(const QString& address, long flag) {
    if (isList()) disconnect_8121Socket();
    ipDeviceHasPasw_ = false;
    if (flag == 1) KavoraGlobal::setIsConnectByIp(true);
    if (!KavoraGlobal::isValidIPAddress(address)) {
        ipOrPinIsError();
        return;
    }
    openedCommandSocket_ = adjustSockConfig(address);
    if (flag == 0) {
        ipDeviceHasPasw_ = true;
    } else {
        // Asked before the server info, so that the answer can set ipDeviceHasPasw_ before the
        // server info leads to passwordRule.
        KavoraGlobal::checkIfPaswExist();
    }
    chosenDevice_ = std::make_shared<Device>();
    chosenDevice_->setMHostIp(address);
    showConnectTip(isList() ? kShowDevByIpConnect : kSearchDevByIpConnect);
    // socketDidConnectToHost sets it again; until then whetherGetDeviceName does nothing.
    isSocketConnectSucceed_ = false;
    if (openedCommandSocket_) {
        askServerInfo(openedCommandSocket_);
        startNameTimer();
    }
}

void ConnectHandshake::packPinConnect() {
    KavoraGlobal::setIsConnectByPin(true);
    const QString pin = seams_.screen->ipOrPinText();
    std::optional<QString> address;
    if (pin.size() == 6) {
        address = pinCode_.sixNumberPinToIP(pin);
        KVSysLog("sixPinToIp:{}", address.value_or(QStringLiteral("none")));
    } else if (pin.size() == 8) {
        address = pinCode_.eightCharPinToIP(pin);
        KVSysLog("eightPinToIp:{}", address.value_or(QStringLiteral("none")));
    }
    // A PIN that does not decode, or is neither 6 nor 8 characters long, ends here before any
    // socket is opened.
    if (!address) {
        ipOrPinIsError();
        return;
    }
    // Stored for socketError, which tries the own network only while the stored PIN has 6
    // characters.
    KavoraGlobal::setConnectPin(pin);
    openedCommandSocket_ = adjustSockConfig(*address);
    KavoraGlobal::checkIfPaswExist();
    chosenDevice_ = std::make_shared<Device>();
    chosenDevice_->setMHostIp(*address);
    showConnectTip(isList() ? kShowDevByPinConnect : kSearchDevByPinConnect);
    isSocketConnectSucceed_ = false;
    if (openedCommandSocket_) askServerInfo(openedCommandSocket_);
}

KavoraGlobal::SocketPtr ConnectHandshake::adjustSockConfig(const QString& address) {
    KavoraGlobal::SocketPtr socket =
        seams_.createSocket(address, NetworkPorts::current().command, this);
    if (!socket) {
        KVLogWarn("no command socket to {} could be made", address);
        if (isList()) seams_.windows->showPinOrIpTimeoutWindow();
        return nullptr;
    }
    keepAttemptSocket(socket);
    KavoraGlobal::auth();
    return socket;
}

void ConnectHandshake::askServerInfo(const KavoraGlobal::SocketPtr& socket) {
    socket->writeData(QByteArray(kServerInfoCommand), AsyncSocket::kNoTimeout, 0);
    // The read has no time-out; for an address the name timer limits the wait instead.
    socket->readData(AsyncSocket::kNoTimeout, 0);
}

void ConnectHandshake::showConnectTip(const char* identifier) {
    seams_.windows->createConnectTipWindow(localizedString(QStringLiteral("ConnectTip_TipLabel")),
                                           localizedString(QStringLiteral("CancelButton")),
                                           QString::fromLatin1(identifier), this);
}

bool ConnectHandshake::isConnectTipVisible() const {
    return seams_.windows->isConnectTipVisible();
}

void ConnectHandshake::closeConnectTip() {
    seams_.windows->closeConnectTip();
}

// Closes only the socket in openedCommandSocket_, not the one connectCheck opened for the
// password. The pointer is kept, so a non-null value does not mean a live connection.
void ConnectHandshake::disconnect_8121Socket() {
    if (!openedCommandSocket_) return;
    if (openedCommandSocket_->isConnected())
        openedCommandSocket_->disconnectAfterReadingAndWriting();
    // Also done for a socket that is not connected yet, so that no later callback reaches this
    // handshake.
    openedCommandSocket_->setDelegate(nullptr);
}

void ConnectHandshake::startNameTimer() {
    stopWhetherGetDeviceNameTimer();
    whetherGetDeviceNameTimer_.start(static_cast<int>(Timings::current().connectNameTimer));
}

void ConnectHandshake::stopWhetherGetDeviceNameTimer() {
    whetherGetDeviceNameTimer_.stop();
}

void ConnectHandshake::whetherGetDeviceName() {
    // A null name means that no server info has been stored yet. PIN attempts leave here, since
    // their IP flag is unset.
    if (attempt_ == Attempt::None || !isSocketConnectSucceed_ ||
        !KavoraGlobal::getIsConnectByIp() || !chosenDevice_ ||
        !chosenDevice_->mDevicename().isNull())
        return;
    // No answer in time: the empty name sends the feature check to the discovered receivers.
    chosenDevice_->setMDevicename(QStringLiteral(""));
    chosenDevice_->setMServer_features(0);
    connectCheck();
}

void ConnectHandshake::setCancelFlags(bool isIp) {
    if (isIp) {
        isCancelConnectByIp_ = true;
    } else {
        isCancelConnectByPin_ = true;
    }
    stopWhetherGetDeviceNameTimer();
}

// The tip's operator has a method for each screen; a call meant for the other kind is ignored.
void ConnectHandshake::showDev_cancelButtonClickOperator(bool isIp) {
    if (isList()) setCancelFlags(isIp);
}

void ConnectHandshake::searchDev_cancelButtonClickOperator(bool isIp) {
    if (!isList()) setCancelFlags(isIp);
}

void ConnectHandshake::inputPswAndCheck() {
    if (eitherCancelFlag()) {
        cancelConnect_resetValue();
        return;
    }
    // Closing the tip drops the asking socket; the password goes over the one connectCheck opened.
    closeConnectTip();
    const DevicePtr picked = KavoraGlobal::getTempChoseDevice();
    seams_.windows->showEnterPinWindow(localizedFormat(
        QStringLiteral("EnterPin_TipTittle"), {picked ? picked->mDevicename() : QString()}));
}

void ConnectHandshake::ipOrPinIsError() {
    // A cancelled attempt is reset silently, without a failure window.
    if (eitherCancelFlag()) {
        cancelConnect_resetValue();
        return;
    }
    closeConnectTip();
    seams_.windows->showPinOrIpFailWindow(QString::fromLatin1(kIpOrPinConnect), false);
    KavoraGlobal::setIsConnectByPin(false);
    KavoraGlobal::setConnectPin(QString());
    KavoraGlobal::setIsConnectByIp(false);
    endAttempt();
}

// Clears the cancel flags too, so they act once. The socket and the tip are not closed here.
void ConnectHandshake::cancelConnect_resetValue() {
    isCancelConnectByIp_ = false;
    isCancelConnectByPin_ = false;
    KavoraGlobal::setChoseDevice(nullptr);
    KavoraGlobal::setTempChoseDevice(nullptr);
    resetConnectionFlags();
    endAttempt();
}

// Leaves attempt_ and the cancel flags alone; cancelConnect_resetValue handles those itself.
void ConnectHandshake::resetConnectionFlags() {
    KavoraGlobal::setIsConnectByIp(false);
    KavoraGlobal::setIsConnectByPin(false);
    KavoraGlobal::setConnectPin(QString());
    KavoraGlobal::setIsConnecting(false);
    seams_.screen->hideInputEmptyTip();
    isSocketConnectSucceed_ = false;
    if (isList() && searchHandshake_) searchHandshake_->setIsSocketConnectSucceed(false);
}

}  // namespace kavora
