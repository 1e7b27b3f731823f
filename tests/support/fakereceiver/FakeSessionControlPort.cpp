/*
 * Exchanges JSON objects with the sender over TCP, one per line. Automatic replies are script
 * rules, each added at most once; their values sit in members guarded by lock_ and are read anew
 * for each message, so a later call changes the answers without adding a rule. Other messages go
 * out on demand through sendMessage(), and received() parses the recorded lines back into objects.
 */
#include "fakereceiver/FakeSessionControlPort.h"

#include <QJsonDocument>
#include <utility>

#include "fakereceiver/FakeTcpService.h"

namespace kavora::fake {

FakeSessionControlPort::FakeSessionControlPort()
    : FakeTcpPort(QStringLiteral("session-control"), lineFramer()) {}

// Refuses arrays, bare values and empty lines as well as malformed JSON.
std::optional<QJsonObject> FakeSessionControlPort::parseLine(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

// Only the key's presence counts, so {"heartbeat":null} matches too.
ReplyRule::Matcher FakeSessionControlPort::hasKey(const QString& key) {
    return [key](const QByteArray& line) {
        const std::optional<QJsonObject> object = parseLine(line);
        return object && object->contains(key);
    };
}

QByteArray FakeSessionControlPort::line(const QJsonObject& message) {
    // The compact form holds no raw line break, since one inside a string is escaped. The line
    // feed added here is thus the only one, and the message stays a single line.
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

void FakeSessionControlPort::replyHeartbeat(HeartbeatMode mode, const HeartbeatReply& values) {
    {
        // Never held while the script is called: the script calls back in with its lock held.
        std::lock_guard guard(lock_);
        heartbeatMode_ = mode;
        heartbeatValues_ = values;
        // exchange() returns the old flag: the first call gets false and goes on to add the rule,
        // later calls get true and stop with the new values stored.
        if (std::exchange(heartbeatRule_, true)) return;
    }
    ReplyRule rule;
    const ReplyRule::Matcher isHeartbeat = hasKey(QStringLiteral("heartbeat"));
    rule.match = [this, isHeartbeat](const QByteArray& message) {
        std::lock_guard guard(lock_);
        // In any other mode the rule does not match, so it gives heartbeats no answer.
        return heartbeatMode_ == HeartbeatMode::Answer && isHeartbeat(message);
    };
    rule.reply = [this](const QByteArray& message) {
        HeartbeatReply v;
        {
            std::lock_guard guard(lock_);
            // Copied under the lock, so that one reply never mixes values from two calls.
            v = heartbeatValues_;
        }
        // Echoes the heartbeat's own value: {"heartbeat":7} is answered with "replyHeartbeat":7.
        // Dereferencing parseLine() relies on the matcher having accepted this line.
        QJsonObject reply{{"replyHeartbeat", parseLine(message)->value("heartbeat")},
                          {"castMode", v.castMode},
                          {"multiScreen", v.multiScreen},
                          {"mirrorMode", v.mirrorMode},
                          {"castState", v.castState}};
        if (v.mirrorControl) reply.insert("mirrorControl", *v.mirrorControl);
        if (v.hardCodeState) reply.insert("hardCodeState", *v.hardCodeState);
        return line(reply);
    };
    rule.description = QStringLiteral("replyHeartbeat");
    script().add(std::move(rule));
}

void FakeSessionControlPort::replyClientInfo(const ClientInfo& info) {
    {
        std::lock_guard guard(lock_);
        clientInfo_ = info;
        if (std::exchange(clientInfoRule_, true)) return;
    }
    ReplyRule rule;
    rule.match = hasKey(QStringLiteral("reportClientInfo"));
    rule.reply = [this](const QByteArray&) {
        ClientInfo i;
        {
            std::lock_guard guard(lock_);
            // The value is stored before the rule is added and is only ever replaced, so the
            // optional is filled here.
            i = *clientInfo_;
        }
        QJsonObject reply{{"replyClientInfo", "N"}, {"deviceName", i.deviceName},
                          {"rotation", i.rotation}, {"platform", i.platform},
                          {"flavor", i.flavor},     {"safeMode", i.safeMode}};
        if (i.supportMirror) reply.insert("supportMirror", *i.supportMirror);
        return line(reply);
    };
    rule.description = QStringLiteral("replyClientInfo");
    script().add(std::move(rule));
}

void FakeSessionControlPort::sendMessage(const QJsonObject& message, int connection) {
    // Connection 0 stands for the latest one; the helpers below pass their number through to here.
    send(connection ? connection : latestConnection(), line(message));
}

void FakeSessionControlPort::reportInfo(const QString& deviceName, int rotation, int connection) {
    sendMessage({{"reportInfo", "N"}, {"deviceName", deviceName}, {"rotation", rotation}},
                connection);
}

// Only sends the message; it does not close the connection itself.
void FakeSessionControlPort::disconnectClient(int connection) {
    sendMessage({{"disconnectClient", "N"}}, connection);
}

// nullopt stops the answers but leaves the rule in the script, so a later value turns them on
// again.
void FakeSessionControlPort::answerCastRequests(std::optional<int> value) {
    {
        std::lock_guard guard(lock_);
        castRequestAnswer_ = value;
        if (std::exchange(castRequestRule_, true)) return;
    }
    ReplyRule rule;
    const ReplyRule::Matcher isRequest = hasKey(QStringLiteral("requestCast"));
    rule.match = [this, isRequest](const QByteArray& message) {
        std::lock_guard guard(lock_);
        return castRequestAnswer_.has_value() && isRequest(message);
    };
    rule.reply = [this](const QByteArray&) {
        std::lock_guard guard(lock_);
        // lock_ is released between match and reply, so the answer may have been cleared
        // meanwhile; 0 is sent then.
        return line({{"replyCastRequest", castRequestAnswer_.value_or(0)}});
    };
    rule.description = QStringLiteral("replyCastRequest");
    script().add(std::move(rule));
}

void FakeSessionControlPort::replyCastRequest(int value, int connection) {
    sendMessage({{"replyCastRequest", value}}, connection);
}

void FakeSessionControlPort::inviteCast(const QString& text, int connection) {
    sendMessage({{"inviteCast", text}}, connection);
}

void FakeSessionControlPort::cancelCastInvite(int connection) {
    sendMessage({{"cancelCastInvite", "N"}}, connection);
}

void FakeSessionControlPort::replySafeModeCastRequest(int value, int castType, int connection) {
    sendMessage({{"replySafeModeCastRequest", value}, {"castType", castType}}, connection);
}

// Connection 0 takes the messages of all connections. Lines that are not JSON objects are dropped,
// so the list can be shorter than the recording.
QList<QJsonObject> FakeSessionControlPort::received(int connection) const {
    QList<QJsonObject> out;
    for (const QByteArray& message :
         connection ? recording().messages(connection) : recording().messages())
        if (const std::optional<QJsonObject> object = parseLine(message)) out << *object;
    return out;
}

QList<QJsonObject> FakeSessionControlPort::receivedWithKey(const QString& key) const {
    QList<QJsonObject> out;
    for (const QJsonObject& object : received())
        if (object.contains(key)) out << object;
    return out;
}

namespace {
class SessionControlPortService : public FakeTcpService {
public:
    SessionControlPortService()
        : FakeTcpService(QStringLiteral("session-control"),
                         QStringLiteral("the session-control port (57395, JSON lines)"),
                         [] { return std::make_unique<FakeSessionControlPort>(); }) {}
};
KAVORA_REGISTER_FAKE_SERVICE(SessionControlPortService);
}  // namespace

}  // namespace kavora::fake
