#pragma once
// The frame that the session's two heartbeat channels (session control, direct cast) share: the
// receiver's address, a repeating heartbeat timer with its miss count, the stop after which
// nothing more of the channel happens, and the reader of the channel's socket.
//
// Threads: a channel lives on the main thread with its timer and its miss count. Its socket
// delivers on the socket's own queue (a re-created socket on a new one): there the reader only
// reassembles messages, under one lock, with a fresh framer for every new socket, and hands
// each read with what it completed to readMessages, still on that queue. Whatever a message does
// then goes to the main thread in order through onMainThread, which drops it once the channel is
// stopped or gone. A channel's destructor stops it before its own members go.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/KavoraGlobalSockets.h"
#include "core/MessageFramer.h"
#include "platform/AsyncSocket.h"

namespace kavora {

class HeartbeatChannel : public QObject, protected AsyncSocketDelegate {
public:
    ~HeartbeatChannel() override;

    // The end of the session: the timer stops, the channel's socket delivers nothing more here
    // (a delivery that runs is waited for), and nothing more reaches the channel's operator.
    void stop();
    bool isStopped() const { return stopped_; }
    const QString& host() const { return host_; }

protected:
    // socket: how KavoraGlobal gives the channel's current socket.
    HeartbeatChannel(QString host, KavoraGlobal::SocketPtr (*socket)(), MessageFramer framer,
                     QObject* parent);

    // One tick of the heartbeat timer, on the main thread (never after the stop).
    virtual void heartbeatTick() = 0;
    // One read of sock (data as it came) and the messages it completed, in order, on the
    // socket's queue.
    virtual void readMessages(AsyncSocket* sock, const QByteArray& data,
                              const QList<QByteArray>& messages) = 0;

    // (Re)starts the repeating timer with this period; nothing once stopped.
    void startHeartbeatTimer(std::int64_t periodMs);
    void stopHeartbeatTimer() { heartbeatTimer_.stop(); }
    // Runs fn on the main thread, in order, unless the channel is stopped or gone by then.
    void onMainThread(std::function<void()> fn);

    QTimer heartbeatTimer_;
    // Ticks without an answer; main thread only.
    std::int64_t missCount_ = 0;

private:
    void socketDidReadData(AsyncSocket* sock, const QByteArray& data, long tag) final;

    const QString host_;
    KavoraGlobal::SocketPtr (*socket_)();
    bool stopped_ = false;

    std::mutex readerLock_;
    MessageFramer framer_;
    const AsyncSocket* readingFrom_ = nullptr;
};

}  // namespace kavora
