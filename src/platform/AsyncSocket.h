#pragma once
// An asynchronous TCP socket with queued, tagged reads and writes.
//
// - Reads complete in the order they were queued: at a terminator (readDataToData), at a length
//   (readDataToLength), or with whatever is buffered (readData). Bytes that arrive while no read
//   is pending are kept for the next read, up to the unread limit of the options: bytes past it
//   are discarded (or the connection is closed, as the options say) and the overflow is reported
//   once. A read to a length may hold that length whatever the limit. A read's time-out starts
//   when it becomes current.
// - Writes go out in order and report their tag when the bytes have reached the system;
//   queuedWriteCount() says how many writes have not yet completed.
// - Every operation may be called from any thread; the socket does its work, and calls its
//   delegate, on its delivery thread: the thread of the queue it was made with, or the main
//   thread when it was made without one.
// - After setDelegate(), the previous delegate hears nothing more (a callback that is running
//   on the delivery thread is waited for). A delegate callback must not wait for the thread that
//   changes the delegate.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "platform/SocketError.h"

namespace kavora {

class AsyncSocket;
class SerialQueue;

class AsyncSocketDelegate {
public:
    virtual ~AsyncSocketDelegate() = default;
    virtual void socketDidConnectToHost(AsyncSocket* /*sock*/, const QString& /*host*/,
                                        quint16 /*port*/) {}
    virtual void socketDidReadData(AsyncSocket* /*sock*/, const QByteArray& /*data*/,
                                   long /*tag*/) {}
    virtual void socketDidWriteDataWithTag(AsyncSocket* /*sock*/, long /*tag*/) {}
    // error is empty when this side disconnected on purpose.
    virtual void socketDidDisconnect(AsyncSocket* /*sock*/,
                                     const std::optional<SocketError>& /*error*/) {}
};

class AsyncSocket {
public:
    static constexpr int kNoTimeout = -1;

    // Options of the connection. They take effect once it is up, before the delegate hears of
    // it, so they are set before connecting.
    static constexpr qsizetype kDefaultUnreadLimit = 4 * 1024 * 1024;
    enum class Overflow { Discard, Close };
    struct Options {
        bool noDelay = true;      // small writes go out at once (TCP_NODELAY)
        int sendBufferBytes = 0;  // the system's send buffer (SO_SNDBUF); 0: the system's choice
        // What the socket holds that no read has taken; past it the peer's bytes are discarded,
        // or the connection ends (a disconnect with an error of kind Other).
        qsizetype unreadLimit = kDefaultUnreadLimit;
        Overflow overflow = Overflow::Discard;
        // Told once per connection, on the delivery thread, when the limit is first passed.
        std::function<void(qsizetype limit, Overflow what)> onOverflow;
    };

    // queue: where the socket works and delivers; null means the main thread.
    explicit AsyncSocket(AsyncSocketDelegate* delegate,
                         std::shared_ptr<SerialQueue> queue = nullptr);
    ~AsyncSocket();
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    void setDelegate(AsyncSocketDelegate* delegate);
    AsyncSocketDelegate* delegate() const;
    void setUserData(const QVariant& data);
    QVariant userData() const;
    SerialQueue* delegateQueue() const { return queue_.get(); }

    void setOptions(const Options& options);
    // The options as the system reports them for the connection (the send buffer as the system
    // counts it, about twice the size asked for); the defaults unless connected.
    Options effectiveOptions() const;

    // False when the attempt cannot be started (empty host, already connected or connecting).
    bool connectToHost(const QString& host, quint16 port, int timeoutMs = kNoTimeout);

    void readDataToData(const QByteArray& terminator, int timeoutMs, long tag);
    void readDataToLength(qsizetype length, int timeoutMs, long tag);
    void readData(int timeoutMs, long tag);  // completes with whatever is buffered (> 0 bytes)
    void writeData(const QByteArray& data, int timeoutMs, long tag);
    int queuedWriteCount() const;

    // Lets go of a socket without losing what was written: its delegate hears nothing more at
    // once, its queued writes go out (for at most limitMs when that is positive), then it closes;
    // the socket stays alive until then, whoever else still holds it. A socket still connecting
    // sends its queued writes once connected, within the same limit; a socket that is neither
    // connected nor has writes queued closes at once.
    static void retire(std::shared_ptr<AsyncSocket> socket, int limitMs);

    // Sockets whose working part still exists (retiring ones included).
    static int liveSocketCount();
    // At the end of the process, on the main thread, after the owners let go of their sockets:
    // runs the event loop until every socket has ended (true) or timeoutMs has passed. Sockets
    // must end before the application object goes, whose clean-up cannot take their last steps.
    static bool waitForAllToEnd(int timeoutMs);

    void disconnect();                        // now; pending reads and writes are dropped
    void disconnectAfterWriting();            // once the queued writes have gone out
    void disconnectAfterReadingAndWriting();  // once queued reads and writes are done

    bool isConnected() const;
    bool isDisconnected() const;
    QString connectedHost() const;  // empty unless connected
    quint16 connectedPort() const;
    QString localHost() const;
    quint16 localPort() const;
    // The connected socket's descriptor, to inspect it; -1 unless connected. Options are set
    // through setOptions.
    qintptr socketDescriptor() const;

    struct Shared;  // state read from any thread
    class Core;     // the part that lives on the delivery thread

private:
    template <typename Fn>
    void post(Fn&& fn);

    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<Shared> shared_;
    Core* core_;  // deleted on the delivery thread
};

}  // namespace kavora
