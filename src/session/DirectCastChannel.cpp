/*
 * Keeps the direct-cast link alive and passes the receiver's commands on. After open() every timer
 * tick raises missCount_ and sends one heartbeat, while every read posts didAnswer to the main
 * thread, which clears the count and calls the operator. Because the count is touched on the main
 * thread alone it needs no lock; the sequence number is shared by all channels of the process and
 * is therefore atomic.
 */
#include "session/DirectCastChannel.h"

#include <atomic>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalJson.h"
#include "core/KavoraGlobalSockets.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/SenderName.h"
#include "core/Timings.h"
#include "session/SessionControlMessages.h"

namespace kavora {
namespace {

// One sequence for the process: it goes on across re-created sockets and sessions.
std::atomic<std::int64_t> gSequence{0};

}  // namespace

std::optional<std::int64_t> directCastCommand(const QByteArray& object) {
    const std::optional<QJsonObject> parsed =
        KavoraGlobal::dictionaryWithJsonString(QString::fromUtf8(object));
    // Testing for the key first keeps an object without a command from being read as a number.
    if (!parsed || !parsed->contains(QLatin1String("command"))) return std::nullopt;
    return jsonInteger(*parsed, QStringLiteral("command"));
}

// The base gets the function that returns the socket, not a socket, so it still finds the current
// one after a re-creation.
DirectCastChannel::DirectCastChannel(QString host, DirectCastOperator* op, QObject* parent)
    : HeartbeatChannel(std::move(host), &KavoraGlobal::getDirectCastSocket,
                       MessageFramer(MessageFramer::Framing::JsonObjects), parent),
      operator_(op) {}

DirectCastChannel::~DirectCastChannel() {
    // Must happen here and not just in the base destructor: by then the overrides of this class
    // are gone, and a late tick or read would call a pure virtual method. The base's second stop()
    // returns at once.
    stop();
}

std::int64_t DirectCastChannel::sequenceCounter() {
    return gSequence.load();
}

QString DirectCastChannel::DirectCastHeartbeat(const QString& host, std::int64_t sequence,
                                               const QString& name, bool casting) {
    // One pass over the format: a name holding "%1" stays as it is.
    QString oneLine = name;
    // A line break in the name would end the Name line early and turn the rest into a header of
    // its own; "A\r\nB" is sent as "AB".
    oneLine.remove(QLatin1Char('\r'));
    oneLine.remove(QLatin1Char('\n'));
    return QStringLiteral(
               "OPTIONS rtsp://%1 RTSP/1.0\r\nCSeq: %2\r\nName: %3\r\nStatus: %4\r\nSystem: "
               "1\r\nContent-Length: 0\r\n\r\n")
        .arg(host, QString::number(sequence), oneLine,
             casting ? QStringLiteral("1") : QStringLiteral("0"));
}

void DirectCastChannel::open() {
    KavoraGlobal::createDirectCastSocket(host(), NetworkPorts::current().directCast, this);
    startDirectCastRelated();
}

void DirectCastChannel::startDirectCastRelated() {
    directCastStartTimer();
}

void DirectCastChannel::directCastStartTimer() {
    if (isStopped()) return;
    KVLogInfo("start directCast heartBeat!");
    startHeartbeatTimer(Timings::current().directCastHeartbeat);
}

void DirectCastChannel::directCastStopTimer() {
    stopHeartbeatTimer();
}

void DirectCastChannel::sendDirectCastHeartBeat() {
    if (isStopped()) return;
    // Counts before it compares: silent ticks 1 to 6 just send, the 7th replaces the socket, sets
    // the count back to 0 and still sends its heartbeat below. Without the reset every later tick
    // would replace the socket again.
    if (++missCount_ >= kSilentTicks) {
        directCastStopTimer();
        KavoraGlobal::createDirectCastSocket(host(), NetworkPorts::current().directCast, this);
        startDirectCastRelated();
        missCount_ = 0;
        KVLogInfo("directCast心跳超时！！！！！");
    }
    // fetch_add returns the old value, so the first heartbeat of the process carries CSeq 0 and
    // the counter then stands at 1.
    const std::int64_t sequence = gSequence.fetch_add(1);
    KavoraGlobal::directCastSendCommandToReceive(DirectCastHeartbeat(
        host(), sequence, senderNameForReceiver(), KavoraGlobal::getIsCasting()));
}

void DirectCastChannel::socketDidConnectToHost(AsyncSocket*, const QString& host, quint16 port) {
    KVLogInfo("connect succeed view gcd socket did connect host:{},port:{}", host, port);
    KVLogInfo("direct cast socket is connect~~~");
}

// The first read (tag 111) and every answer (51060) alike.
void DirectCastChannel::readMessages(AsyncSocket*, const QByteArray& data,
                                     const QList<QByteArray>& objects) {
    QList<std::int64_t> commands;
    for (const QByteArray& object : objects)
        if (const std::optional<std::int64_t> command = directCastCommand(object))
            commands << *command;
    if (objects.isEmpty() && data.contains("command") && !data.contains("{\""))
        KVSysLog("Not Found");
    // Posted even when the list is empty, since a read without any command must still clear the
    // miss count. The list is copied because this method has returned by the time it is used.
    onMainThread([this, commands] { didAnswer(commands); });
}

void DirectCastChannel::didAnswer(const QList<std::int64_t>& commands) {
    missCount_ = 0;  // any answer counts, whatever it holds
    for (const std::int64_t command : commands) {
        if (command == kDirectCastStartCommand) {
            KVLogInfo("recv start command from receiver");
        } else if (command == kDirectCastStopCommand) {
            KVLogInfo("recv stop command from receiver");
        } else {
            // Other numbers are skipped without ending the loop: of 5 and 768 in one read, the
            // operator gets 768.
            continue;
        }
        if (operator_) operator_->directCastDidReceiveCommand(command);
        if (isStopped()) return;  // the command ended the session
    }
}

}  // namespace kavora
