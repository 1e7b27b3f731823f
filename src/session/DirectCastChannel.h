#pragma once
// The direct-cast channel of one session, on the receiver's port 51060: an RTSP-style OPTIONS
// heartbeat every second that names this sender and says whether it casts, and the receiver's
// commands that start (768) or stop (769) the cast. A receiver that stops answering only gets a
// re-created socket at every seventh silent tick; this channel never ends the session.
//
// Threads as HeartbeatChannel says: on the socket's queue the reader only picks the receiver's
// JSON objects out of what arrives (every complete one, in order); the answer itself and every
// command go to the main thread. After stop() nothing of this session reaches the operator.
#include <QByteArray>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <optional>

#include "session/HeartbeatChannel.h"

namespace kavora {

inline constexpr std::int64_t kDirectCastStartCommand = 768;
inline constexpr std::int64_t kDirectCastStopCommand = 769;

class DirectCastOperator {
public:
    virtual ~DirectCastOperator() = default;
    // The receiver's command, 768 or 769, on the main thread.
    virtual void directCastDidReceiveCommand(std::int64_t command) = 0;
};

// The receiver's command in one JSON object that the direct-cast socket delivered: its integer
// "command" (a numeric text counts too); none when the object does not parse or has no command.
std::optional<std::int64_t> directCastCommand(const QByteArray& object);

class DirectCastChannel final : public HeartbeatChannel {
public:
    static constexpr std::int64_t kSilentTicks = 7;

    DirectCastChannel(QString host, DirectCastOperator* op, QObject* parent = nullptr);
    ~DirectCastChannel() override;

    // Creates the socket (port NetworkPorts::directCast) and starts the heartbeat; the first
    // heartbeat goes out one period later.
    void open();
    void startDirectCastRelated();
    void directCastStartTimer();
    // Stops the timer; the miss count keeps its value.
    void directCastStopTimer();
    // One tick (the timer's slot; tests call it directly).
    void sendDirectCastHeartBeat();

    std::int64_t directCastTimeout() const { return missCount_; }
    const QTimer& directCastTimer() const { return heartbeatTimer_; }

    // The heartbeat text for this receiver address, sequence number, sender name and state.
    static QString DirectCastHeartbeat(const QString& host, std::int64_t sequence,
                                       const QString& name, bool casting);
    // The process-wide sequence counter: the CSeq of the next heartbeat (tests).
    static std::int64_t sequenceCounter();

private:
    void didAnswer(const QList<std::int64_t>& commands);

    void heartbeatTick() override { sendDirectCastHeartBeat(); }
    // On the socket's queue.
    void readMessages(AsyncSocket* sock, const QByteArray& data,
                      const QList<QByteArray>& objects) override;
    void socketDidConnectToHost(AsyncSocket* sock, const QString& host, quint16 port) override;

    DirectCastOperator* operator_;
};

}  // namespace kavora
