#pragma once
// The direct-cast channel of one session, on the receiver's port 51060: an RTSP-style OPTIONS
// heartbeat every second that names this sender and says whether it casts, and the receiver's
// commands that start (768) or stop (769) the cast. A receiver that stops answering only gets a
// re-created socket at every seventh silent tick; this channel never ends the session.
//
// Threads: the channel lives on the main thread with its timer and its miss count. Its socket
// delivers on the socket's queue, where the reader only looks for a command; the answer itself
// and any command go to the main thread. After stop() nothing of this session reaches the
// operator.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/AsyncSocket.h"

namespace kavora {

inline constexpr std::int64_t kDirectCastStartCommand = 768;
inline constexpr std::int64_t kDirectCastStopCommand = 769;

class DirectCastOperator {
public:
    virtual ~DirectCastOperator() = default;
    // The receiver's command, 768 or 769, on the main thread.
    virtual void directCastDidReceiveCommand(std::int64_t command) = 0;
};

// Looks for the receiver's command in what the direct-cast socket delivers: text that holds
// "command" and a JSON object starting at the first '{' followed by '"'. Only the first complete
// JSON value there is read; an object cut between reads is completed by the next read (the part
// kept is capped).
class DirectCastCommandReader {
public:
    static constexpr qsizetype kMaxPending = 64 * 1024;
    // The value of the object's integer "command", when this data completes an object.
    std::optional<std::int64_t> append(const QByteArray& data);
    void reset() { pending_.clear(); }

private:
    QByteArray pending_;
};

class DirectCastChannel : public QObject, private AsyncSocketDelegate {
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
    // The end of the session: the timer stops and nothing more reaches the operator.
    void stop();

    std::int64_t directCastTimeout() const { return directCastTimeout_; }
    const QTimer& directCastTimer() const { return directCastTimer_; }

    // The heartbeat text for this receiver address, sequence number, sender name and state.
    static QString DirectCastHeartbeat(const QString& host, std::int64_t sequence,
                                       const QString& name, bool casting);
    // The process-wide sequence counter: the CSeq of the next heartbeat (tests).
    static std::int64_t sequenceCounter();

private:
    void didAnswer(std::optional<std::int64_t> command);

    // AsyncSocketDelegate, on the socket's queue.
    void socketDidConnectToHost(AsyncSocket* sock, const QString& host, quint16 port) override;
    void socketDidReadData(AsyncSocket* sock, const QByteArray& data, long tag) override;

    const QString host_;
    DirectCastOperator* operator_;
    QTimer directCastTimer_;
    std::int64_t directCastTimeout_ = 0;
    bool stopped_ = false;

    std::mutex readerLock_;
    DirectCastCommandReader reader_;
    const AsyncSocket* readingFrom_ = nullptr;
};

}  // namespace kavora
