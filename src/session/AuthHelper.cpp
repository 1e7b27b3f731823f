/*
 * Turns a text exchange over one socket into status numbers for a callback. startAuthCheck
 * connects and hands over the start message together with a first read. Each reply arrives in
 * socketDidReadData, which matches it against kWords, asks for the next read and then reports, so
 * one conversation can yield several statuses. A connection that ends with an error may become a
 * status too. The callback has to be set before the start, because a status without one is lost.
 */
#include "session/AuthHelper.h"

#include <QSysInfo>

#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "platform/UserDefaults.h"

namespace kavora {
namespace {

struct Word {
    const char* text;
    int status;
    const char* log;
};
// Searched in this order; the first found decides.
const Word kWords[] = {
    {"allowed", AuthHelper::AUTH_ALLOW, "zobu, auth allowd"},
    {"denyed", AuthHelper::AUTH_DENY, "zobu,auth refuse..."},
    {"timeout", AuthHelper::AUTH_TIMEOUT, "zobu, auth timeout"},
    {"askpermission", AuthHelper::AUTH_PEER_DEVICE, "zobu, auth ask permission...."},
    {"cancel", AuthHelper::AUTH_PEER_CANCEL, "zobu,auth cancel....."},
};

constexpr long kTag = 0;
// The word has 13 letters and the line break 2, so the name begins at index 15.
constexpr qsizetype kNameStart = 15;  // "askpermission\r\n"

// Line breaks separate the fields of a message, so one inside the name would shift the fields
// after it. A name "A\r\nB" becomes "AB".
QString oneLine(QString name) {
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    return name;
}

}  // namespace

const char* AuthHelper::statusName(int status) {
    switch (status) {
        case AUTH_CONNECTED:
            return "AUTH_CONNECTED";
        case AUTH_ALLOW:
            return "AUTH_ALLOW";
        case AUTH_DENY:
            return "AUTH_DENY";
        case AUTH_TIMEOUT:
            return "AUTH_TIMEOUT";
        case AUTH_PEER_DEVICE:
            return "AUTH_PEER_DEVICE";
        case AUTH_PEER_CANCEL:
            return "AUTH_PEER_CANCEL";
        default:
            return "AUTH_UNKNOWN";
    }
}

QString AuthHelper::localHostName() {
    return QSysInfo::machineHostName();
}

AuthHelper::AuthHelper(const Device& device, QString deviceName)
    : authSocket_(std::make_shared<AsyncSocket>(static_cast<AsyncSocketDelegate*>(this))),
      mHostIp_(device.mHostIp()),
      mDeviceName_(std::move(deviceName)) {}

AuthHelper::~AuthHelper() {
    // Detached first, so that closing the socket cannot call back into an object that is being
    // destroyed.
    authSocket_->setDelegate(nullptr);
    authSocket_->disconnect();
}

QByteArray AuthHelper::connectMessage(const QString& deviceName) {
    return QStringLiteral("Connected\r\n%1\r\nhello\r\n").arg(oneLine(deviceName)).toUtf8();
}

QByteArray AuthHelper::disconnectMessage(const QString& deviceName) {
    return QStringLiteral("disConnected\r\n%1\r\nhello\r\n").arg(oneLine(deviceName)).toUtf8();
}

std::optional<int> AuthHelper::statusForReply(const QString& reply) {
    const QString lowered = reply.toLower();
    for (const Word& w : kWords)
        if (lowered.contains(QLatin1String(w.text))) return w.status;
    return std::nullopt;
}

QString AuthHelper::peerDeviceNameFromReply(const QString& lowered) {
    // "askpermission\r\nbob\r\n" has 20 characters: 20 - 2 - 15 leaves 3, the "bob". With 16
    // characters the length would be -1, which mid takes as everything up to the end.
    if (lowered.size() < kNameStart + 2) return QString();
    return lowered.mid(kNameStart, lowered.size() - 2 - kNameStart);
}

void AuthHelper::startAuthCheck() {
    const std::int64_t port = NetworkPorts::current().authorization;
    // The range is tested on the 64-bit value, before the cast could wrap it: 65536 would become
    // port 0. A failed start is only logged; the callback hears nothing.
    if (port <= 0 || port > 65535 ||
        !authSocket_->connectToHost(mHostIp_, static_cast<quint16>(port),
                                    static_cast<int>(Timings::current().authConnectTimeout))) {
        KVLogWarn("AuthHelper, connecthot failed");
        return;
    }
    sendConnectMsg();
}

void AuthHelper::setMonitorCallback(std::function<void(int status)> callback) {
    monitorBlock_ = std::move(callback);
}

void AuthHelper::stopAuthCheck() {
    sendMsg(QString::fromUtf8(disconnectMessage(mDeviceName_)));
}

void AuthHelper::sendConnectMsg() {
    sendMsg(QString::fromUtf8(connectMessage(mDeviceName_)));
}

void AuthHelper::sendMsg(const QString& text) {
    if (!authSocket_) return;
    authSocket_->writeData(text.toUtf8(), AsyncSocket::kNoTimeout, kTag);
    // Asks for one read, for the reply; socketDidReadData asks for the ones after it.
    authSocket_->readData(AsyncSocket::kNoTimeout, kTag);
}

void AuthHelper::report(int status) {
    // The callback may be the last holder of this object's owner's interest: copy it first.
    if (std::function<void(int)> callback = monitorBlock_) callback(status);
}

void AuthHelper::socketDidConnectToHost(AsyncSocket*, const QString&, quint16) {
    report(AUTH_CONNECTED);
}

void AuthHelper::socketDidReadData(AsyncSocket*, const QByteArray& data, long) {
    // Without a callback the reply is dropped and no further read is asked for.
    if (!monitorBlock_) return;
    const QString lowered = QString::fromUtf8(data).toLower();
    const std::optional<int> status = statusForReply(lowered);
    if (status) {
        for (const Word& w : kWords)
            if (w.status == *status) KVLogInfo("{}", w.log);
    }
    if (status == AUTH_PEER_DEVICE) {
        // Stored before the report below, so the callback can already read the name. It stays in
        // lower case, as cut from the lowered reply.
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setString(QStringLiteral("peerDeviceName"), peerDeviceNameFromReply(lowered));
        defaults.synchronize();
    }
    // Read on first: the callback may drop this object.
    authSocket_->readData(AsyncSocket::kNoTimeout, kTag);
    // Comes last, because no member may be touched once the callback has run.
    if (status) report(*status);
}

void AuthHelper::socketDidDisconnect(AsyncSocket*, const std::optional<SocketError>& error) {
    // An end without an error is an ordinary close and reports nothing.
    if (!error) return;
    KVLogError("zobu,AuthHelper error={},error code={}", error->message,
               socketErrorKindName(error->kind));
    if (!monitorBlock_) return;
    switch (error->kind) {
        case SocketErrorKind::NotConnected:
        case SocketErrorKind::ReadTimedOut:
            report(AUTH_TIMEOUT);
            break;
        case SocketErrorKind::Refused:
            // No authorization service: older receivers allow by having none.
            KVLogWarn("nothing listens on {}:{}: the request counts as allowed", mHostIp_,
                      NetworkPorts::current().authorization);
            report(AUTH_ALLOW);
            break;
        default:
            break;  // the moderator's 11 s limit ends the request
    }
}

}  // namespace kavora
