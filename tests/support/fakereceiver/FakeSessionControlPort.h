#pragma once
// The receiver's session-control port (57395): one JSON object per line in both directions.
// Each line is recorded as one message, its line feed included.
//
// Besides the ReplyScript rules it plays the receiver's usual part on request: answering every
// heartbeat with replyHeartbeat (the receiver's moderator values) and every reportClientInfo with
// replyClientInfo, answering requestCast as the moderator, and pushing reportInfo,
// disconnectClient, the moderator's invitations and answers or any other message. These answers
// come after the script's own rules; silence() stops every answer, stop() closes the listener.
#include <QJsonObject>
#include <QList>
#include <mutex>
#include <optional>

#include "fakereceiver/FakeTcpPort.h"

namespace kavora::fake {

class FakeSessionControlPort : public FakeTcpPort {
public:
    struct HeartbeatReply {
        int castMode = 1;
        int multiScreen = 0;
        int mirrorMode = 1;
        int castState = 1;
        std::optional<int> mirrorControl;
        std::optional<int> hardCodeState;
    };
    enum class HeartbeatMode { Answer, Ignore };
    struct ClientInfo {
        QString deviceName = QStringLiteral("Fake Receiver");
        int rotation = 0;
        std::optional<int> supportMirror;
        QString platform = QStringLiteral("android");
        QString flavor = QStringLiteral("fake");
        bool safeMode = false;
    };

    FakeSessionControlPort();
    // The object a received line holds; none when it is not one.
    static std::optional<QJsonObject> parseLine(const QByteArray& line);
    // A matcher for rules: the line is an object with this key.
    static ReplyRule::Matcher hasKey(const QString& key);

    // Answers (or stops answering) every heartbeat with these values.
    void replyHeartbeat(HeartbeatMode mode, const HeartbeatReply& values);
    void replyHeartbeat(HeartbeatMode mode) { replyHeartbeat(mode, HeartbeatReply()); }
    // Answers every reportClientInfo with this identity.
    void replyClientInfo(const ClientInfo& info);
    // Pushes a message on one connection (the latest when 0).
    void sendMessage(const QJsonObject& message, int connection = 0);
    void reportInfo(const QString& deviceName, int rotation, int connection = 0);
    void disconnectClient(int connection = 0);
    // The moderator's side: answers every requestCast with replyCastRequest of this value
    // (none: stops answering), and pushes its answers, invitations and refusals.
    void answerCastRequests(std::optional<int> value);
    void replyCastRequest(int value, int connection = 0);
    void inviteCast(const QString& text, int connection = 0);
    void cancelCastInvite(int connection = 0);
    void replySafeModeCastRequest(int value, int castType, int connection = 0);
    // Records and answers nothing (the script's own rules neither).
    void silence() { script().setSilent(true); }

    // What the sender wrote, parsed: every object (of one connection, or of all when 0), and the
    // objects that have a key.
    QList<QJsonObject> received(int connection = 0) const;
    QList<QJsonObject> receivedWithKey(const QString& key) const;
    int latestConnection() const { return recording().connectionCount(); }

    static QByteArray line(const QJsonObject& message);

private:
    mutable std::mutex lock_;
    HeartbeatMode heartbeatMode_ = HeartbeatMode::Ignore;
    HeartbeatReply heartbeatValues_;
    std::optional<ClientInfo> clientInfo_;
    std::optional<int> castRequestAnswer_;
    bool heartbeatRule_ = false, clientInfoRule_ = false, castRequestRule_ = false;
};

}  // namespace kavora::fake
