#pragma once
// The session-control channel of one session: JSON lines on the receiver's port 57395. It
// reports the client's information, sends a heartbeat every second, reads the receiver's
// messages and hands them to its operator, and re-dials when the receiver falls silent: after
// five silent ticks the socket is re-created, and at the fourth re-creation in a row that never
// connected the operator is told to end the session (not while a recast runs).
//
// Threads as HeartbeatChannel says: on the socket's queue the lines are only reassembled,
// parsed and classified; the operator is called on the main thread. After stop() nothing of
// this session reaches the operator.
#include <QString>
#include <QTimer>
#include <cstdint>

#include "session/HeartbeatChannel.h"
#include "session/SessionControlMessages.h"

namespace kavora {

class SessionControlOperator {
public:
    virtual ~SessionControlOperator() = default;
    // One message of the receiver. A replyHeartbeat has already cleared the miss count and a
    // reportInfo has already been answered with replyInfo.
    virtual void sessionControlDidReceive(SessionMessageKind kind, const QJsonObject& message) = 0;
    // A re-created socket connected; the channel has started again (heartbeat 0, client info).
    virtual void sessionControlDidReconnect() {}
    // The receiver stayed silent through four re-creations: the session ends.
    virtual void sessionControlDidGiveUp() = 0;
};

class SessionControlChannel final : public HeartbeatChannel {
public:
    // Re-created sockets before the session ends; silent ticks before a re-creation.
    static constexpr std::int64_t kReconnectLimit = 4;
    static constexpr std::int64_t kSilentTicks = 5;
    // The heartbeat counter runs 0 ... kHeartbeatWrap, then starts again at 0.
    static constexpr std::int32_t kHeartbeatWrap = 600000;
    // Longer lines are dropped.
    static constexpr qsizetype kMaxLine = 1 << 20;

    // host: the receiver's address. The operator outlives the channel or stops it first.
    SessionControlChannel(QString host, SessionControlOperator* op, QObject* parent = nullptr);
    ~SessionControlChannel() override;

    // Creates the socket (port NetworkPorts::sessionControl) and starts the channel at once,
    // without waiting for the connection: the first writes wait in the socket's queue.
    void open();
    // heartbeat 0, the client information, the heartbeat timer.
    void startMasterControlRelated();
    // reportClientInfo with the stored sender name (the login name when none is stored).
    void sendClientInformation();
    void packReplyInfoToReceiver();
    void MasterConStartTimer();
    // Stops the timer and clears the miss count.
    void MasterConStopTimer();
    // One supervision tick and one heartbeat (the timer's slot; tests call it directly).
    void sendHostHeartBeat();

    // Frames the message as a JSON line and sends it; logged as "send to server:<...>".
    void sendMessage(const QJsonObject& message);

    std::int64_t masterConTimeout() const { return missCount_; }
    std::int64_t masterConSocketReconnectCount() const { return masterConSocketReconnectCount_; }
    bool isMasterConSocketReconnect() const { return isMasterConSocketReconnect_; }
    const QTimer& masterConTimer() const { return heartbeatTimer_; }

    // The process-wide heartbeat counter: the value the next tick sends (tests).
    static std::int32_t heartbeatCounter();
    static void setHeartbeatCounter(std::int32_t value);

private:
    void masterConSocketReconnectPack();
    void send(const QJsonObject& message, bool logged);
    void didConnect(AsyncSocket* socket);
    void handleLine(SessionMessageKind kind, const QJsonObject& message);

    void heartbeatTick() override { sendHostHeartBeat(); }
    // On the socket's queue.
    void readMessages(AsyncSocket* sock, const QByteArray& data,
                      const QList<QByteArray>& lines) override;
    void socketDidConnectToHost(AsyncSocket* sock, const QString& host, quint16 port) override;

    SessionControlOperator* operator_;
    bool isMasterConSocketReconnect_ = false;
    std::int64_t masterConSocketReconnectCount_ = 0;
};

}  // namespace kavora
