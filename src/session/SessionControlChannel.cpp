/*
 * Keeps a session's control connection alive and moves JSON messages over it in both directions.
 * open() creates the socket and queues the starting messages; from then on each timer tick counts
 * one miss and sends one heartbeat, and a heartbeat reply clears the misses. Too many misses
 * re-create the socket, and didConnect completes that by starting the channel again. Incoming
 * lines are parsed where they are read and then handed to the main thread, where the counters
 * change and the operator is called.
 */
#include "session/SessionControlChannel.h"

#include <atomic>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalJson.h"
#include "core/KavoraGlobalSockets.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/SenderName.h"
#include "core/Timings.h"
#include "platform/BundleInfo.h"

namespace kavora {
namespace {

// One counter for the process: sessions go on counting where the last one stopped, except that
// every channel start sends 0.
std::atomic<std::int32_t> gHeartbeatCounter{0};

}  // namespace

SessionControlChannel::SessionControlChannel(QString host, SessionControlOperator* op,
                                             QObject* parent)
    : HeartbeatChannel(std::move(host), &KavoraGlobal::getMasterConSocket,
                       MessageFramer(MessageFramer::Framing::Lines, kMaxLine), parent),
      operator_(op) {}

// Stopped here, while this class's members and overrides still exist; by the time the base
// destructor runs they are gone.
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
    KavoraGlobal::createMasterConSocket(host(), NetworkPorts::current().sessionControl, this);
    startMasterControlRelated();
}

void SessionControlChannel::startMasterControlRelated() {
    if (isStopped()) return;
    // Heartbeat 0 goes out on the next line, so the first tick has to continue with 1.
    gHeartbeatCounter.store(1);
    send(SessionMessages::heartbeat(0), false);
    sendClientInformation();
    MasterConStartTimer();
}

void SessionControlChannel::sendClientInformation() {
    if (isStopped()) return;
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
    if (isStopped()) return;
    KVLogInfo("connect succeed view start MasterControl heartBeat!");
    startHeartbeatTimer(Timings::current().sessionHeartbeat);
}

void SessionControlChannel::MasterConStopTimer() {
    stopHeartbeatTimer();
    missCount_ = 0;
}

void SessionControlChannel::sendHostHeartBeat() {
    if (isStopped()) return;
    // The miss is counted before the heartbeat goes out. With a limit of 5, ticks one to four only
    // send; the fifth re-creates the socket, starts counting from 0 again and still sends its
    // heartbeat.
    if (++missCount_ >= kSilentTicks) {
        masterConSocketReconnectPack();
        missCount_ = 0;
    }
    std::int32_t c = gHeartbeatCounter.load();
    // The value 600000 is still sent and leaves 600001 stored; the next tick finds that above the
    // limit and sends 0. A negative value put in by setHeartbeatCounter also restarts at 0.
    if (c > kHeartbeatWrap || c < 0) c = 0;
    gHeartbeatCounter.store(c + 1);
    send(SessionMessages::heartbeat(c), false);
}

void SessionControlChannel::masterConSocketReconnectPack() {
    isMasterConSocketReconnect_ = true;
    KVLogInfo("---here enter master con socket reconnect start:{}", masterConSocketReconnectCount_);
    KavoraGlobal::createMasterConSocket(host(), NetworkPorts::current().sessionControl, this);
    // If the flag was cleared while the socket was being created, the reconnect is already over
    // and must not count as a failed one.
    if (!isMasterConSocketReconnect_) return;
    // A recast keeps the session: its re-creations are never counted towards the end.
    if (KavoraGlobal::getIsRecasting()) masterConSocketReconnectCount_ = 0;
    // Re-creations one to three return here. Without a connection or a recast they come five ticks
    // apart, so the fourth, which gives up, falls on the 20th silent tick.
    if (++masterConSocketReconnectCount_ < kReconnectLimit) return;
    isMasterConSocketReconnect_ = false;
    missCount_ = 0;
    masterConSocketReconnectCount_ = 0;
    // After this tick's heartbeat, from the event loop: the operator ends the session.
    onMainThread([this] {
        if (operator_) operator_->sessionControlDidGiveUp();
    });
}

void SessionControlChannel::sendMessage(const QJsonObject& message) {
    send(message, true);
}

void SessionControlChannel::send(const QJsonObject& message, bool logged) {
    if (isStopped()) return;
    const std::optional<QString> json = KavoraGlobal::jsonStringWithDict(message);
    if (!json) return;
    const QString line = KavoraGlobal::jsonStrReplacelinebreak(*json);
    if (logged) KVLogInfo("send to server:<{}>", line.trimmed());
    KavoraGlobal::sendCommandToReceive(line);
}

void SessionControlChannel::socketDidConnectToHost(AsyncSocket* sock, const QString& host,
                                                   quint16 port) {
    KVLogInfo("connect succeed view gcd socket did connect host:{},port:{}", host, port);
    onMainThread([this, sock] { didConnect(sock); });
}

void SessionControlChannel::didConnect(AsyncSocket* socket) {
    // The first connection after open() ends here: its starting messages are already queued, and
    // going on would send them twice and report a reconnect that never happened.
    if (!isMasterConSocketReconnect_) return;
    // Only the socket of the latest re-creation completes it.
    if (KavoraGlobal::getMasterConSocket().get() != socket) return;
    KVLogInfo("~~~here enter master con socket reconnect succeed!~~~");
    isMasterConSocketReconnect_ = false;
    missCount_ = 0;
    masterConSocketReconnectCount_ = 0;
    // The flag and both counts are reset first, so the restarted channel has its full allowance of
    // silent ticks and re-creations again.
    startMasterControlRelated();
    if (operator_) operator_->sessionControlDidReconnect();
}

// Every read of this socket carries session-control lines, whatever its tag.
void SessionControlChannel::readMessages(AsyncSocket*, const QByteArray&,
                                         const QList<QByteArray>& lines) {
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty()) continue;
        KVLogInfo("parserStr:<{}>", log::receiverText(line));
        const std::optional<SessionMessage> message = parseSessionMessage(line);
        if (!message) continue;
        // The message is captured by value because the lambda may run after this loop's local copy
        // is gone.
        onMainThread([this, message = *message] { handleLine(message.kind, message.object); });
    }
}

// Runs on the main thread. Of the kinds handled here only a heartbeat reply clears the misses;
// other messages do not count as a sign of life. The channel does its own part first, so the
// operator sees the updated state.
void SessionControlChannel::handleLine(SessionMessageKind kind, const QJsonObject& message) {
    switch (kind) {
        case SessionMessageKind::ReplyHeartbeat:
            missCount_ = 0;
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
