#pragma once
// The session-control channel of one session: JSON lines on the receiver's port 57395. It
// reports the client's information, sends a heartbeat every second, reads the receiver's
// messages and hands them to its operator, and re-dials when the receiver falls silent: after
// five silent ticks the socket is re-created, and at the fourth re-creation in a row that never
// connected the operator is told to end the session (not while a recast runs).
//
// Threads: the channel lives on the main thread, where its timer ticks and its operator is
// called. It reads its socket on the socket's own queue, where it only reassembles and parses
// lines; every message then goes to the main thread in order. Its counters are touched on the
// main thread only. After stop() nothing of this session reaches the operator.
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <mutex>

#include "platform/AsyncSocket.h"
#include "session/LineAssembler.h"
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

class SessionControlChannel : public QObject, private AsyncSocketDelegate {
public:
    // Re-created sockets before the session ends; silent ticks before a re-creation.
    static constexpr std::int64_t kReconnectLimit = 4;
    static constexpr std::int64_t kSilentTicks = 5;
    // The heartbeat counter runs 0 ... kHeartbeatWrap, then starts again at 0.
    static constexpr std::int32_t kHeartbeatWrap = 600000;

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
    // The end of the session: the timer stops and nothing more reaches the operator.
    void stop();
    bool isStopped() const { return stopped_; }

    // Frames the message as a JSON line and sends it; logged as "send to server:<...>".
    void sendMessage(const QJsonObject& message);

    std::int64_t masterConTimeout() const { return masterConTimeout_; }
    std::int64_t masterConSocketReconnectCount() const { return masterConSocketReconnectCount_; }
    bool isMasterConSocketReconnect() const { return isMasterConSocketReconnect_; }
    const QTimer& masterConTimer() const { return masterConTimer_; }

    // The process-wide heartbeat counter: the value the next tick sends (tests).
    static std::int32_t heartbeatCounter();
    static void setHeartbeatCounter(std::int32_t value);

private:
    void masterConSocketReconnectPack();
    void send(const QJsonObject& message, bool logged);
    void didConnect(AsyncSocket* socket);
    void handleLine(SessionMessageKind kind, const QJsonObject& message);

    // AsyncSocketDelegate, on the socket's queue.
    void socketDidConnectToHost(AsyncSocket* sock, const QString& host, quint16 port) override;
    void socketDidReadData(AsyncSocket* sock, const QByteArray& data, long tag) override;

    const QString host_;
    SessionControlOperator* operator_;
    QTimer masterConTimer_;
    std::int64_t masterConTimeout_ = 0;
    bool isMasterConSocketReconnect_ = false;
    std::int64_t masterConSocketReconnectCount_ = 0;
    bool stopped_ = false;

    // The reader's state, on whichever socket queue delivers (one at a time).
    std::mutex readerLock_;
    LineAssembler lines_;
    const AsyncSocket* readingFrom_ = nullptr;
};

}  // namespace kavora
