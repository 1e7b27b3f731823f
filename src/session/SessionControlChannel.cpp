#include "session/SessionControlChannel.h"

#include <QPointer>
#include <atomic>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalJson.h"
#include "core/KavoraGlobalSockets.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "platform/BundleInfo.h"
#include "platform/MainQueue.h"
#include "session/SenderName.h"

namespace kavora {
namespace {

// One counter for the process: sessions go on counting where the last one stopped, except that
// every channel start sends 0.
std::atomic<std::int32_t> gHeartbeatCounter{0};

}  // namespace

SessionControlChannel::SessionControlChannel(QString host, SessionControlOperator* op,
                                             QObject* parent)
    : QObject(parent), host_(std::move(host)), operator_(op) {
    masterConTimer_.setTimerType(Qt::CoarseTimer);
    connect(&masterConTimer_, &QTimer::timeout, this, [this] { sendHostHeartBeat(); });
}

SessionControlChannel::~SessionControlChannel() {
    stop();
}

std::int32_t SessionControlChannel::heartbeatCounter() {
    return gHeartbeatCounter.load();
}

void SessionControlChannel::setHeartbeatCounter(std::int32_t value) {
    gHeartbeatCounter.store(value);
}

void SessionControlChannel::open() {
    KavoraGlobal::createMasterConSocket(host_, NetworkPorts::current().sessionControl, this);
    startMasterControlRelated();
}

void SessionControlChannel::startMasterControlRelated() {
    if (stopped_) return;
    gHeartbeatCounter.store(1);
    send(SessionMessages::heartbeat(0), false);
    sendClientInformation();
    MasterConStartTimer();
}

void SessionControlChannel::sendClientInformation() {
    if (stopped_) return;
    const QJsonObject info = SessionMessages::reportClientInfo(
        senderNameForReceiver(), QString::fromLatin1(kShortVersion),
        versionCodeFromText(QString::fromLatin1(kBundleVersion)), 0);
    const std::optional<QString> json = KavoraGlobal::jsonStringWithDict(info);
    if (!json) return;
    const QString line = KavoraGlobal::jsonStrReplacelinebreak(*json);
    KVLogInfo("Send to Server:[{}]", line.trimmed());
    KavoraGlobal::sendCommandToReceive(line);
}

void SessionControlChannel::packReplyInfoToReceiver() {
    sendMessage(SessionMessages::replyInfo());
}

void SessionControlChannel::MasterConStartTimer() {
    if (stopped_) return;
    KVLogInfo("connect succeed view start MasterControl heartBeat!");
    masterConTimer_.stop();
    masterConTimer_.start(static_cast<int>(Timings::current().sessionHeartbeat));
}

void SessionControlChannel::MasterConStopTimer() {
    masterConTimer_.stop();
    masterConTimeout_ = 0;
}

void SessionControlChannel::sendHostHeartBeat() {
    if (stopped_) return;
    if (++masterConTimeout_ >= kSilentTicks) {
        masterConSocketReconnectPack();
        masterConTimeout_ = 0;
    }
    std::int32_t c = gHeartbeatCounter.load();
    if (c > kHeartbeatWrap || c < 0) c = 0;
    gHeartbeatCounter.store(c + 1);
    send(SessionMessages::heartbeat(c), false);
}

void SessionControlChannel::masterConSocketReconnectPack() {
    isMasterConSocketReconnect_ = true;
    KVLogInfo("---here enter master con socket reconnect start:{}", masterConSocketReconnectCount_);
    KavoraGlobal::createMasterConSocket(host_, NetworkPorts::current().sessionControl, this);
    if (!isMasterConSocketReconnect_) return;
    // A recast keeps the session: its re-creations are never counted towards the end.
    if (KavoraGlobal::getIsRecasting()) masterConSocketReconnectCount_ = 0;
    if (++masterConSocketReconnectCount_ < kReconnectLimit) return;
    isMasterConSocketReconnect_ = false;
    masterConTimeout_ = 0;
    masterConSocketReconnectCount_ = 0;
    // After this tick's heartbeat, from the event loop: the operator ends the session.
    MainQueue::async([self = QPointer<SessionControlChannel>(this)] {
        if (self && !self->stopped_ && self->operator_) self->operator_->sessionControlDidGiveUp();
    });
}

void SessionControlChannel::stop() {
    if (stopped_) return;
    stopped_ = true;
    MasterConStopTimer();
    // The socket may still name this channel as its delegate: from now on it delivers nothing
    // here (a delivery that is running is waited for).
    if (const KavoraGlobal::SocketPtr socket = KavoraGlobal::getMasterConSocket();
        socket && socket->delegate() == this)
        socket->setDelegate(nullptr);
}

void SessionControlChannel::sendMessage(const QJsonObject& message) {
    send(message, true);
}

void SessionControlChannel::send(const QJsonObject& message, bool logged) {
    if (stopped_) return;
    const std::optional<QString> json = KavoraGlobal::jsonStringWithDict(message);
    if (!json) return;
    const QString line = KavoraGlobal::jsonStrReplacelinebreak(*json);
    if (logged) KVLogInfo("send to server:<{}>", line.trimmed());
    KavoraGlobal::sendCommandToReceive(line);
}

void SessionControlChannel::socketDidConnectToHost(AsyncSocket* sock, const QString& host,
                                                   quint16 port) {
    KVLogInfo("connect succeed view gcd socket did connect host:{},port:{}", host, port);
    MainQueue::async([self = QPointer<SessionControlChannel>(this), sock] {
        if (self) self->didConnect(sock);
    });
}

void SessionControlChannel::didConnect(AsyncSocket* socket) {
    if (stopped_ || !isMasterConSocketReconnect_) return;
    // Only the socket of the latest re-creation completes it.
    if (KavoraGlobal::getMasterConSocket().get() != socket) return;
    KVLogInfo("~~~here enter master con socket reconnect succeed!~~~");
    isMasterConSocketReconnect_ = false;
    masterConTimeout_ = 0;
    masterConSocketReconnectCount_ = 0;
    startMasterControlRelated();
    if (operator_) operator_->sessionControlDidReconnect();
}

void SessionControlChannel::socketDidReadData(AsyncSocket* sock, const QByteArray& data, long tag) {
    (void)tag;  // every read of this socket carries session-control lines
    QList<QByteArray> lines;
    {
        std::lock_guard guard(readerLock_);
        if (readingFrom_ != sock) {
            lines_.reset();  // a new connection starts without the last one's partial line
            readingFrom_ = sock;
        }
        const int droppedBefore = lines_.droppedLines();
        lines = lines_.append(data);
        if (lines_.droppedLines() != droppedBefore)
            KVLogWarn("session control: a line longer than {} bytes was dropped",
                      LineAssembler::kDefaultMaxLine);
    }
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty()) continue;
        KVLogInfo("parserStr:<{}>", line);
        const std::optional<QJsonObject> message = KavoraGlobal::dictionaryWithJsonString(line);
        if (!message) continue;
        const std::optional<SessionMessageKind> kind = classifySessionMessage(*message);
        if (!kind) continue;
        MainQueue::async(
            [self = QPointer<SessionControlChannel>(this), kind = *kind, message = *message] {
                if (self) self->handleLine(kind, message);
            });
    }
}

void SessionControlChannel::handleLine(SessionMessageKind kind, const QJsonObject& message) {
    if (stopped_) return;
    switch (kind) {
        case SessionMessageKind::ReplyHeartbeat:
            masterConTimeout_ = 0;
            break;
        case SessionMessageKind::ReportInfo:
            packReplyInfoToReceiver();
            break;
        case SessionMessageKind::ReplyExitFullscreen:
            return;  // nothing to do
        default:
            break;
    }
    if (operator_) operator_->sessionControlDidReceive(kind, message);
}

}  // namespace kavora
