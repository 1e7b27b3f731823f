// The feature check, the receiver's replies and the socket errors of a handshake.
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalCommands.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/NetworkHelpers.h"
#include "core/NetworkPorts.h"
#include "discovery/ConnectHandshake.h"
#include "discovery/ConnectNotifications.h"
#include "discovery/ConnectWindows.h"
#include "discovery/HandshakeScreens.h"
#include "platform/NotificationCenter.h"

namespace kavora {
namespace {

bool hasPsw(std::int64_t feature) {
    return featureBit(feature, FeatureBit::kPasswordRequired);
}

bool isTVversion(std::int64_t feature) {
    KVSysLog("isTVversion feature:{:x}", feature);
    return !featureBit(feature, FeatureBit::kFullReceiver);
}

bool isWindowsVersion(std::int64_t feature) {
    KVSysLog("isWindowsVersion feature:{:x}", feature);
    return featureBit(feature, FeatureBit::kWindowsReceiver);
}

bool isBlankName(const QString& name) {
    return name.isEmpty() || name == QLatin1String(" ");
}

}  // namespace

void ConnectHandshake::connectCheck() {
    if (!chosenDevice_) return;
    if (!isList()) KavoraGlobal::setTempChoseDevice(chosenDevice_);
    // The socket on which the password check runs and which the session keeps; the asking
    // socket of the attempt stays in openedCommandSocket_ until the connecting tip drops it.
    adjustSockConfig(chosenDevice_->mHostIp());
    if (isList() && KavoraGlobal::getIsConnectByIp() && isBlankName(chosenDevice_->mDevicename())) {
        if (DevicePtr listed = seams_.discoveredDevice(chosenDevice_->mHostIp()))
            chosenDevice_ = listed;
    }
    // After the look-up, so that a listed receiver's bit counts.
    KavoraGlobal::setIsSupportHostPreviewV2(chosenDevice_->mServer_features());
    KavoraGlobal::setTempChoseDevice(chosenDevice_);
    // The search screen skips the receiver checks for a receiver without a name.
    if (isList() || !isBlankName(chosenDevice_->mDevicename())) {
        classifyReceiver();
        if (attempt_ != Attempt::Running) return;  // refused, or asking the product type
    }
    passwordRule();
}

// Windows receivers first (they may lack the full-edition bit), then TV editions, then the
// Telm variant of a listed receiver.
void ConnectHandshake::classifyReceiver() {
    const std::int64_t feature = chosenDevice_->mServer_features();
    if (isWindowsVersion(feature)) {
        if (!isList()) KVSysLog("isWindowVer");
        KavoraGlobal::setIsWindowReceiver(true);
        return;
    }
    if (!isList()) KVSysLog("not WindowVer");
    if (isTVversion(feature)) {
        if (!isList()) KVSysLog("isTvversion");
        closeConnectTip();
        KavoraGlobal::setIsTvVersion(true);
        refuse(localizedFormat(QStringLiteral("Master_ForbidTv"), {chosenDevice_->mDevicename()}),
               kCastForbidTv, isList() ? "masterControlWarnWindowController.window run modal" : "");
        return;
    }
    if (!isList()) KVSysLog("not Tvversion");
    KavoraGlobal::setIsTvVersion(false);
    KavoraGlobal::setIsWindowReceiver(false);
    if (isList() && !KavoraGlobal::getIsConnectByPin() && !KavoraGlobal::getIsConnectByIp() &&
        KavoraGlobal::judgeTelmAtv(feature))
        askProductType();
}

void ConnectHandshake::askProductType() {
    openedCommandSocket_ =
        seams_.createSocket(chosenDevice_->mHostIp(), NetworkPorts::current().command, this);
    if (!openedCommandSocket_) {
        KVLogError("no socket to ask {} for its product type", chosenDevice_->mHostIp());
        endAttempt();
        return;
    }
    keepAttemptSocket(openedCommandSocket_);
    attempt_ = Attempt::AskingProductType;
    askServerInfo(openedCommandSocket_);
}

void ConnectHandshake::refuse(const QString& text, const char* identifier, const char* logLine) {
    endAttempt();  // replies that come while the warning runs belong to no attempt
    if (*logLine) KVSysLog("{}", logLine);
    seams_.windows->runWarnWindowModal(text, localizedString(QStringLiteral("ConfirmButton")),
                                       QString::fromLatin1(identifier));
}

// A password is asked when the receiver said it has one configured, or its feature word asks.
void ConnectHandshake::passwordRule() {
    if (!ipDeviceHasPasw_ && !hasPsw(chosenDevice_->mServer_features())) {
        handOverConfirmed();
        return;
    }
    isPassConnect_ = true;
    if (KavoraGlobal::getIsConnectByPin()) {
        // The PIN itself is the password.
        KavoraGlobal::checkPassword(seams_.screen->ipOrPinText());
    } else {
        inputPswAndCheck();
    }
    ipDeviceHasPasw_ = false;
}

// The receiver may be used: the list screen confirms, the search screen hands it over.
void ConnectHandshake::handOverConfirmed() {
    if (isList()) {
        KavoraGlobal::setChoseDevice(chosenDevice_);
        seams_.screen->clearIpTextField();
        connectActionForConfirm();
        return;
    }
    if (eitherCancelFlag()) {
        cancelConnect_resetValue();
        return;
    }
    closeConnectTip();
    KavoraGlobal::setChoseDevice(chosenDevice_);
    seams_.screen->clearIpTextField();
    endAttempt();
    NotificationCenter::defaultCenter().post(kConnectActionForConfirm);
    isCancelConnectByIp_ = false;
    isCancelConnectByPin_ = false;
}

void ConnectHandshake::socketDidConnectToHost(AsyncSocket*, const QString&, quint16) {
    isSocketConnectSucceed_ = true;
    KVLogInfo("{}", isList() ? "showDeviceViewController_didConnectToHost"
                             : "searchDeviceViewController_didConnectToHost");
}

void ConnectHandshake::socketDidWriteDataWithTag(AsyncSocket*, long tag) {
    KVLogDebug("did write data with tag:{}", tag);
}

void ConnectHandshake::socketDidReadData(AsyncSocket* sock, const QByteArray& data, long) {
    // The sockets this handshake holds stay alive while it handles the read, whatever it replaces.
    const KavoraGlobal::SocketPtr keep[] = {openedCommandSocket_, KavoraGlobal::getCommandSocket()};
    if (sock != readerSocket_) {
        reader_.reset();
        readerSocket_ = sock;
    }
    const int droppedBefore = reader_.droppedCount();
    const QList<QByteArray> lines = reader_.append(data);
    if (reader_.droppedCount() != droppedBefore)
        KVLogWarn("a reply longer than {} bytes was dropped", reader_.maxSize());
    // Replies may come in more reads than commands were sent (a JSON object cut in two).
    if (attempt_ != Attempt::None) sock->readData(AsyncSocket::kNoTimeout, 0);
    for (const QByteArray& line : lines) {
        // A refusal, a failure or a confirmation ends the attempt: the rest of the read is not
        // looked at, nor anything of a socket that the feature check has replaced meanwhile.
        if (attempt_ == Attempt::None || sock->delegate() != this) return;
        const bool productTypeAsked = isList() && attempt_ == Attempt::AskingProductType;
        if (const auto reply = classifyCommandReply(line, productTypeAsked)) handleReply(*reply);
    }
}

void ConnectHandshake::handleReply(const CommandReply& reply) {
    switch (reply.kind) {
        case CommandReply::Kind::Success:
            if (isPassConnect_) onSuccess();
            return;
        case CommandReply::Kind::Failed:
            closeConnectTip();
            if (!isCancelConnectByPin_)
                seams_.windows->showPinOrIpFailWindow(QString::fromLatin1(kPinCheckFail), true);
            return;
        case CommandReply::Kind::PasswordConfigured:
            ipDeviceHasPasw_ = true;
            return;
        case CommandReply::Kind::ProductType:
            onProductType(reply.productType);
            return;
        case CommandReply::Kind::ServerInfo:
            // Asked for its product type, a receiver that names none is not asked again.
            if (attempt_ == Attempt::AskingProductType) {
                onProductType(QString());
            } else {
                onServerInfo(reply);
            }
            return;
    }
}

void ConnectHandshake::onSuccess() {
    if (isList()) {
        KavoraGlobal::setChoseDevice(chosenDevice_);
        seams_.screen->clearIpTextField();
        connectActionForConfirm();
        isPassConnect_ = false;
        return;
    }
    handOverConfirmed();
    isPassConnect_ = false;
}

void ConnectHandshake::onProductType(const QString& productType) {
    KVLogInfo("productType:{}", productType);
    if (productType.contains(QLatin1String("B2B"))) {
        KavoraGlobal::setTelmAtvVersion(2);
        attempt_ = Attempt::Running;
        // The password rule holds for these receivers too.
        if (KavoraGlobal::getConnectPin().isNull() && !KavoraGlobal::getIsConnectByIp())
            passwordRule();
    } else if (productType.contains(QLatin1String("B2C"))) {
        KavoraGlobal::setTelmAtvVersion(1);
        closeConnectTip();
        stopWhetherGetDeviceNameTimer();
        if (seams_.windows->isWarnWindowVisible()) {
            endAttempt();
            return;
        }
        refuse(localizedString(QStringLiteral("Master_ForbidTvB2C")), kCastForbidTvB2C,
               "socket didReadData masterControlWarnWindowController.window run modal");
    } else {
        KavoraGlobal::setTelmAtvVersion(0);
        KVLogError("the product type \"{}\" could not be read", productType);
        endAttempt();
    }
}

void ConnectHandshake::onServerInfo(const CommandReply& reply) {
    stopWhetherGetDeviceNameTimer();
    if (isList()) KVLogInfo("ipBackDic:{}", log::receiverText(reply.json));
    chosenDevice_->setMDevicename(reply.name);
    chosenDevice_->setMServer_features(reply.feature);
    connectCheck();
}

void ConnectHandshake::socketDidDisconnect(AsyncSocket* sock,
                                           const std::optional<SocketError>& error) {
    KVLogInfo("{}", isList() ? "showDeviceViewController_didDisConnectToHost" : "disconnect");
    // A socket of an attempt that is over (a refused one that the receiver closes later) tells
    // the current attempt nothing, and opens no window.
    if (!isAttemptSocket(sock)) {
        if (error)
            KVLogInfo("command socket of an earlier attempt ended: {}",
                      socketErrorKindName(error->kind));
        return;
    }
    isSocketConnectSucceed_ = false;
    // Without an error this side closed the socket on purpose.
    if (error) socketError(*error);
}

// The socket's error by its meaning: a connect or read time-out, refused, not connected,
// closed by the receiver, or anything else.
void ConnectHandshake::socketError(const SocketError& error) {
    KVLogWarn("command socket: {} ({})", socketErrorKindName(error.kind), error.message);
    if (attempt_ == Attempt::None || !seams_.screen->isContentView()) return;
    using Kind = SocketErrorKind;
    const Kind kind = error.kind;
    // The list screen opens a new socket where the password check may still be answered.
    if (isList() && kind == Kind::ReadTimedOut) {
        reopenCommandSocket();
        return;
    }
    if (KavoraGlobal::getIsTvVersion()) return;
    if (isList() && seams_.windows->isEnterPinWindowVisible() && kind == Kind::TimedOut) {
        reopenCommandSocket();
        return;
    }
    if (kind == Kind::NotConnected || kind == Kind::Refused || kind == Kind::ClosedByPeer) {
        ipOrPinIsError();
        return;
    }
    const bool sixDigitPin = KavoraGlobal::getConnectPin().size() == 6;
    if (kind == Kind::TimedOut) {
        if (KavoraGlobal::getIsConnectByPin() && sixDigitPin) {
            sixDigitPinFallback();
        } else {
            ipOrPinIsError();
        }
        return;
    }
    if (!KavoraGlobal::getIsConnectByPin() && !KavoraGlobal::getIsConnectByIp()) return;
    if (sixDigitPin) {
        sixDigitPinFallback();
    } else {
        ipOrPinIsError();
    }
}

void ConnectHandshake::reopenCommandSocket() {
    if (chosenDevice_) openedCommandSocket_ = adjustSockConfig(chosenDevice_->mHostIp());
}

// A 6-digit PIN names only the last two octets: a receiver that cannot be reached there is
// tried once more on this machine's own network, at .1, with the PIN as its password.
void ConnectHandshake::sixDigitPinFallback() {
    const std::optional<QString> own = KavoraGlobal::getMineIPAddress();
    const QStringList octets = own ? own->split(QLatin1Char('.')) : QStringList();
    KavoraGlobal::setConnectPin(QString());  // a second failure ends the attempt
    if (octets.size() != 4) {
        ipOrPinIsError();
        return;
    }
    if (isCancelConnectByPin_) {
        cancelConnect_resetValue();
        return;
    }
    packIpConnect(QStringLiteral("%1.%2.%3.1").arg(octets[0], octets[1], octets[2]), 0);
}

}  // namespace kavora
