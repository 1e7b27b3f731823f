/*
 * Reads the sender's RTSP-style heartbeats back from the port's recording, answers them on request
 * and pushes JSON commands to the sender. One parser serves both directions: heartbeats() uses it
 * to list what arrived, and the answering rule uses it to find the CSeq it must echo. The
 * answering rule goes into the script once and is switched on and off through a flag.
 */
#include "fakereceiver/FakeDirectCastPort.h"

#include "fakereceiver/FakeTcpService.h"

namespace kavora::fake {

FakeDirectCastPort::FakeDirectCastPort()
    : FakeTcpPort(QStringLiteral("direct-cast"), rtspFramer()) {}

FakeDirectCastPort::Heartbeat FakeDirectCastPort::parseHeartbeat(const QByteArray& message) {
    Heartbeat heartbeat;
    const QList<QByteArray> lines = message.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).remove(QLatin1Char('\r'));
        if (i == 0) {
            heartbeat.requestLine = line;
            continue;
        }
        // Header names are matched exactly and the separator is a colon with a space, so "CSeq: 7"
        // gives the name "CSeq" and, two characters past the colon, the value 7. A line without
        // the separator is skipped, and a header that never comes leaves its field at the default.
        const qsizetype colon = line.indexOf(QLatin1String(": "));
        if (colon < 0) continue;
        const QString name = line.left(colon), value = line.mid(colon + 2);
        if (name == QLatin1String("CSeq")) {
            heartbeat.cseq = value.toLongLong();
        } else if (name == QLatin1String("Name")) {
            heartbeat.name = value;
        } else if (name == QLatin1String("Status")) {
            heartbeat.status = value.toInt();
        } else if (name == QLatin1String("System")) {
            heartbeat.system = value;
        } else if (name == QLatin1String("Content-Length")) {
            heartbeat.contentLength = value;
        }
    }
    return heartbeat;
}

QList<FakeDirectCastPort::Heartbeat> FakeDirectCastPort::heartbeats() const {
    QList<Heartbeat> out;
    for (const RecordedMessage& message : recording().allMessages()) {
        Heartbeat heartbeat = parseHeartbeat(message.bytes);
        // The parser sees only bytes, so the connection number is copied from the recorded
        // message.
        heartbeat.connection = message.connection;
        out << heartbeat;
    }
    return out;
}

void FakeDirectCastPort::answerHeartbeats(bool answer) {
    answering_ = answer;
    // The exchange gives back the old value, so only the first call adds the rule; later calls
    // just change the flag that its match reads for each message.
    if (ruleAdded_.exchange(true)) return;
    ReplyRule rule;
    rule.match = [this](const QByteArray& message) {
        return answering_ && message.startsWith("OPTIONS ");
    };
    rule.reply = [](const QByteArray& message) {
        return "RTSP/1.0 200 OK\r\nCSeq: " + QByteArray::number(parseHeartbeat(message).cseq) +
               "\r\n\r\n";
    };
    rule.description = QStringLiteral("answer heartbeats");
    script().add(std::move(rule));
}

void FakeDirectCastPort::sendCommand(int command, int connection) {
    // The latest connection's number equals the connection count, so after two connections a 0
    // here means connection 2. Command 768 goes out as {"command":768}.
    send(connection ? connection : latestConnection(),
         "{\"command\":" + QByteArray::number(command) + "}");
}

namespace {
class DirectCastPortService : public FakeTcpService {
public:
    DirectCastPortService()
        : FakeTcpService(QStringLiteral("direct-cast"),
                         QStringLiteral("the direct-cast port (51060, heartbeats)"),
                         [] { return std::make_unique<FakeDirectCastPort>(); }) {}
};
KAVORA_REGISTER_FAKE_SERVICE(DirectCastPortService);
}  // namespace

}  // namespace kavora::fake
