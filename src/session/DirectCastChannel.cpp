#include "session/DirectCastChannel.h"

#include <QPointer>
#include <atomic>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalJson.h"
#include "core/KavoraGlobalSockets.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "platform/MainQueue.h"
#include "session/SenderName.h"
#include "session/SessionControlMessages.h"

namespace kavora {
namespace {

// One sequence for the process: it goes on across re-created sockets and sessions.
std::atomic<std::int64_t> gSequence{0};

// The end (one past the closing bracket) of the JSON object or array that starts at from; -1
// while the text ends before it does.
qsizetype endOfJsonValue(const QByteArray& text, qsizetype from) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
    }
    return -1;
}

}  // namespace

std::optional<std::int64_t> DirectCastCommandReader::append(const QByteArray& data) {
    const QByteArray text = pending_.isEmpty() ? data : pending_ + data;
    pending_.clear();
    const qsizetype start = text.indexOf("{\"");
    if (start < 0) {
        if (text.contains("command")) KVSysLog("Not Found");
        return std::nullopt;
    }
    const qsizetype end = endOfJsonValue(text, start);
    if (end < 0) {
        if (text.size() - start <= kMaxPending) pending_ = text.mid(start);
        return std::nullopt;
    }
    const std::optional<QJsonObject> object =
        KavoraGlobal::dictionaryWithJsonString(QString::fromUtf8(text.mid(start, end - start)));
    if (!object || !object->contains(QLatin1String("command"))) return std::nullopt;
    return jsonInteger(*object, QStringLiteral("command"));
}

DirectCastChannel::DirectCastChannel(QString host, DirectCastOperator* op, QObject* parent)
    : QObject(parent), host_(std::move(host)), operator_(op) {
    directCastTimer_.setTimerType(Qt::CoarseTimer);
    connect(&directCastTimer_, &QTimer::timeout, this, [this] { sendDirectCastHeartBeat(); });
}

DirectCastChannel::~DirectCastChannel() {
    stop();
}

std::int64_t DirectCastChannel::sequenceCounter() {
    return gSequence.load();
}

QString DirectCastChannel::DirectCastHeartbeat(const QString& host, std::int64_t sequence,
                                               const QString& name, bool casting) {
    // One pass over the format: a name holding "%1" stays as it is.
    QString oneLine = name;
    oneLine.remove(QLatin1Char('\r'));
    oneLine.remove(QLatin1Char('\n'));
    return QStringLiteral(
               "OPTIONS rtsp://%1 RTSP/1.0\r\nCSeq: %2\r\nName: %3\r\nStatus: %4\r\nSystem: "
               "1\r\nContent-Length: 0\r\n\r\n")
        .arg(host, QString::number(sequence), oneLine,
             casting ? QStringLiteral("1") : QStringLiteral("0"));
}

void DirectCastChannel::open() {
    KavoraGlobal::createDirectCastSocket(host_, NetworkPorts::current().directCast, this);
    startDirectCastRelated();
}

void DirectCastChannel::startDirectCastRelated() {
    directCastStartTimer();
}

void DirectCastChannel::directCastStartTimer() {
    if (stopped_) return;
    KVLogInfo("start directCast heartBeat!");
    directCastTimer_.stop();
    directCastTimer_.start(static_cast<int>(Timings::current().directCastHeartbeat));
}

void DirectCastChannel::directCastStopTimer() {
    directCastTimer_.stop();
}

void DirectCastChannel::sendDirectCastHeartBeat() {
    if (stopped_) return;
    if (++directCastTimeout_ >= kSilentTicks) {
        directCastStopTimer();
        KavoraGlobal::createDirectCastSocket(host_, NetworkPorts::current().directCast, this);
        startDirectCastRelated();
        directCastTimeout_ = 0;
        KVLogInfo("directCast心跳超时！！！！！");
    }
    const std::int64_t sequence = gSequence.fetch_add(1);
    KavoraGlobal::directCastSendCommandToReceive(DirectCastHeartbeat(
        host_, sequence, senderNameForReceiver(), KavoraGlobal::getIsCasting()));
}

void DirectCastChannel::stop() {
    if (stopped_) return;
    stopped_ = true;
    directCastStopTimer();
    if (const KavoraGlobal::SocketPtr socket = KavoraGlobal::getDirectCastSocket();
        socket && socket->delegate() == this)
        socket->setDelegate(nullptr);
}

void DirectCastChannel::socketDidConnectToHost(AsyncSocket*, const QString& host, quint16 port) {
    KVLogInfo("connect succeed view gcd socket did connect host:{},port:{}", host, port);
    KVLogInfo("direct cast socket is connect~~~");
}

void DirectCastChannel::socketDidReadData(AsyncSocket* sock, const QByteArray& data, long tag) {
    (void)tag;  // the first read (111) and every answer (51060) alike
    std::optional<std::int64_t> command;
    {
        std::lock_guard guard(readerLock_);
        if (readingFrom_ != sock) {
            reader_.reset();
            readingFrom_ = sock;
        }
        command = reader_.append(data);
    }
    MainQueue::async([self = QPointer<DirectCastChannel>(this), command] {
        if (self) self->didAnswer(command);
    });
}

void DirectCastChannel::didAnswer(std::optional<std::int64_t> command) {
    if (stopped_) return;
    directCastTimeout_ = 0;  // any answer counts, whatever it holds
    if (!command) return;
    if (*command == kDirectCastStartCommand) {
        KVLogInfo("recv start command from receiver");
    } else if (*command == kDirectCastStopCommand) {
        KVLogInfo("recv stop command from receiver");
    } else {
        return;
    }
    if (operator_) operator_->directCastDidReceiveCommand(*command);
}

}  // namespace kavora
