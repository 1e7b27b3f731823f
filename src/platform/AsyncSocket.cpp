/*
 * Gives a TCP connection a face that other threads can call: connecting, reading, writing and
 * closing are posted to a Core object on the queue's thread, or on the main thread without a
 * queue, and results come back there as delegate callbacks. The Core serves reads and writes in
 * order, one of each at a time, and brings a connection to its end in finish. The front object and
 * the Core share a block with the state, the options and the delegate; callbacks run under its
 * delivery lock. Work queued before the connection is made waits for it.
 */
#include "platform/AsyncSocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <sys/socket.h>

#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

namespace kavora {

// The names are static literals, so the pointer stays valid; the return after the switch covers a
// value outside the enumeration.
const char* socketErrorKindName(SocketErrorKind kind) {
    switch (kind) {
        case SocketErrorKind::Refused:
            return "refused";
        case SocketErrorKind::TimedOut:
            return "timed out";
        case SocketErrorKind::ClosedByPeer:
            return "closed by peer";
        case SocketErrorKind::NotConnected:
            return "not connected";
        case SocketErrorKind::ReadTimedOut:
            return "read timed out";
        case SocketErrorKind::WriteTimedOut:
            return "write timed out";
        case SocketErrorKind::Other:
            return "other";
    }
    return "other";
}

namespace {
// connectToHost sets Connecting on the caller's thread; the core sets Connected and Disconnected
// on its own. Nothing leads back to Idle, but a new attempt may start from Disconnected.
enum class State { Idle, Connecting, Connected, Disconnected };

QString plainAddress(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);  // also unwraps ::ffff:a.b.c.d
    return ok ? QHostAddress(v4).toString() : address.toString();
}
}  // namespace

// Owned jointly by the front object and its core, because the core lives on until its queued
// deletion and still looks up the delegate here. deliveryLock guards delegate and owner, lock
// guards the plain values, and the atomics can be read without either.
struct AsyncSocket::Shared {
    // Recursive because a delegate may replace itself or destroy the socket inside its own
    // callback, and both take this lock again on the same thread.
    std::recursive_mutex deliveryLock;  // held while a delegate callback runs
    AsyncSocketDelegate* delegate = nullptr;
    AsyncSocket* owner = nullptr;

    mutable std::mutex lock;
    QVariant userData;
    QString host, localHost;
    quint16 port = 0, localPort = 0;
    std::atomic<State> state{State::Idle};
    // Raised by writeData on the caller's thread before the core sees the write, and lowered when
    // the write completes or is dropped; the write in progress is included.
    std::atomic<int> queuedWrites{0};
    std::atomic<qintptr> descriptor{-1};
    AsyncSocket::Options options;    // under lock
    AsyncSocket::Options effective;  // under lock; what the connection has
};

// Works on one thread, so its own fields need no lock. The front object hands it work as posted
// calls, which arrive in the order a thread made them.
class AsyncSocket::Core : public QObject {
public:
    // ToData ends with its terminator, which is part of the data; ToLength waits for an exact
    // count; Available takes whatever is buffered, once there is something.
    enum class ReadKind { ToData, ToLength, Available };

    // lingerParent: what keeps a closing connection alive after the socket itself is gone.
    Core(std::shared_ptr<Shared> shared, QObject* lingerParent)
        : shared_(std::move(shared)), lingerParent_(lingerParent) {
        ++liveCores;
    }
    ~Core() override { --liveCores; }

    // Counts cores rather than front objects, so a socket still counts until its queued deletion
    // has run.
    static inline std::atomic<int> liveCores{0};

    // Each attempt gets a new QTcpSocket, made here so that it belongs to the core's thread. The
    // signals are hooked up before connectToHost so that none is missed. A negative timeout starts
    // no timer.
    void connectTo(const QString& host, quint16 port, int timeoutMs) {
        socket_ = new QTcpSocket(this);
        // Receivers are reached directly, never through a proxy the desktop may name.
        socket_->setProxy(QNetworkProxy::NoProxy);
        QObject::connect(socket_, &QTcpSocket::connected, this, [this] { onConnected(); });
        QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        QObject::connect(socket_, &QTcpSocket::bytesWritten, this,
                         [this](qint64 n) { onBytesWritten(n); });
        QObject::connect(socket_, &QTcpSocket::errorOccurred, this,
                         [this](QAbstractSocket::SocketError e) { onError(e); });
        QObject::connect(socket_, &QTcpSocket::disconnected, this, [this] {
            if (shared_->state == State::Connected) {
                // Bytes that came in before the peer closed are offered to the pending reads
                // first, since finish drops those reads.
                drainSocket();
                finish(SocketError{SocketErrorKind::ClosedByPeer, "Socket closed by remote peer"});
            }
        });
        if (timeoutMs >= 0) {
            connectTimer_.setSingleShot(true);
            QObject::connect(&connectTimer_, &QTimer::timeout, this, [this] {
                if (shared_->state == State::Connecting)
                    finish(SocketError{SocketErrorKind::TimedOut, "Attempt to connect timed out"});
            });
            connectTimer_.start(timeoutMs);
        }
        socket_->connectToHost(host, port);
    }

    void queueRead(ReadKind kind, QByteArray terminator, qsizetype length, int timeoutMs,
                   long tag) {
        // Dropped without a callback. A read that comes while Idle or Connecting is kept until the
        // connection is up.
        if (shared_->state == State::Disconnected) return;
        reads_.push_back({kind, std::move(terminator), length, timeoutMs, tag});
        pumpReads();
    }

    void queueWrite(QByteArray data, int timeoutMs, long tag) {
        if (shared_->state == State::Disconnected) {
            // Takes back what writeData added: this write never enters writes_, so dropQueues
            // would not count it.
            --shared_->queuedWrites;
            return;
        }
        writes_.push_back({std::move(data), timeoutMs, tag});
        pumpWrites();
    }

    // Before a first attempt to connect, this empties the queues, leaves the state Idle and tells
    // the delegate nothing. Otherwise the connection or attempt ends without an error.
    void disconnectNow() {
        if (shared_->state == State::Idle) {
            dropQueues();
            return;
        }
        finish(std::nullopt);
    }

    // The owner lets go of the socket: a connection finishes its queued writes (within limitMs
    // when that is positive) and then closes, and so does one still being made that has writes
    // queued, once it is made; anything else ends now. self keeps the socket alive until then.
    void retire(std::shared_ptr<AsyncSocket> self, int limitMs) {
        const State state = shared_->state;
        if (state != State::Connected && (state != State::Connecting || writes_.empty())) {
            disconnectNow();
            return;  // self goes here; the socket's destructor copes with this thread
        }
        // Held before disconnectAfter, because finish may run inside that call and is what lets
        // this reference go.
        retained_ = std::move(self);
        disconnectAfter(false);
        // With nothing left to write the connection has already closed and finish has reset
        // retained_, so no time limit is needed.
        if (retained_ && limitMs > 0) {
            retireTimer_.setSingleShot(true);
            QObject::connect(&retireTimer_, &QTimer::timeout, this,
                             [this] { finish(std::nullopt); });
            retireTimer_.start(limitMs);
        }
    }

    // Marks the close; checkDeferredClose carries it out now if the queues are empty, or later
    // from the pumps. While connecting, the marks wait until the connection is made.
    void disconnectAfter(bool reading) {
        if (shared_->state != State::Connected && shared_->state != State::Connecting) {
            disconnectNow();
            return;
        }
        closeAfterWrites_ = true;
        closeAfterReads_ = reading;
        checkDeferredClose();
    }

private:
    struct Read {
        ReadKind kind;
        QByteArray terminator;
        qsizetype length;
        int timeoutMs;
        long tag;
    };
    struct Write {
        QByteArray data;
        int timeoutMs;
        long tag;
    };

    // A setDelegate or a destructor on another thread waits here until the running callback
    // returns. The front object may be destroyed inside fn; the core survives that, since its
    // deletion is queued.
    template <typename Fn>
    void deliver(Fn&& fn) {
        std::lock_guard guard(shared_->deliveryLock);
        if (shared_->delegate && shared_->owner) fn(shared_->delegate, shared_->owner);
    }

    // The addresses and the Connected state are published before the callback, so the delegate
    // already finds them there. Work queued while connecting starts only after the callback.
    void onConnected() {
        connectTimer_.stop();
        // Socket options take effect only on a connected socket: set before, they would be lost.
        AsyncSocket::Options options;
        {
            std::lock_guard guard(shared_->lock);
            options = shared_->options;
        }
        options_ = options;
        overflowReported_ = false;
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, options.noDelay ? 1 : 0);
        if (options.sendBufferBytes > 0)
            socket_->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption,
                                     options.sendBufferBytes);
        {
            std::lock_guard guard(shared_->lock);
            shared_->effective = options;
            // Asked back from the system, which may settle on another buffer size than the one
            // requested.
            shared_->effective.noDelay =
                socket_->socketOption(QAbstractSocket::LowDelayOption).toInt() != 0;
            shared_->effective.sendBufferBytes =
                socket_->socketOption(QAbstractSocket::SendBufferSizeSocketOption).toInt();
            shared_->host = plainAddress(socket_->peerAddress());
            shared_->port = socket_->peerPort();
            shared_->localHost = plainAddress(socket_->localAddress());
            shared_->localPort = socket_->localPort();
        }
        shared_->descriptor = socket_->socketDescriptor();
        shared_->state = State::Connected;
        const QString host = plainAddress(socket_->peerAddress());
        const quint16 port = socket_->peerPort();
        deliver([&](AsyncSocketDelegate* d, AsyncSocket* s) {
            d->socketDidConnectToHost(s, host, port);
        });
        pumpWrites();
        pumpReads();
    }

    void drainSocket() {
        if (socket_ && socket_->bytesAvailable() > 0) buffer_.append(socket_->readAll());
        pumpReads();
        // Measured after the pending reads took their share. Reads that a delegate asks for in
        // those callbacks are only posted, so the bytes they would take still count as unread
        // here.
        enforceUnreadLimit();
    }

    // What the pending reads leave unread stays within the limit (or the whole length that a
    // read to a length waits for).
    void enforceUnreadLimit() {
        if (shared_->state != State::Connected) return;
        qsizetype limit = std::max<qsizetype>(options_.unreadLimit, 0);
        // With a limit of 100, a front read waiting for 500 bytes and 300 buffered, the limit
        // becomes 500 and nothing is cut; cutting to 100 would spoil that read.
        if (!reads_.empty() && reads_.front().kind == ReadKind::ToLength)
            limit = std::max(limit, reads_.front().length);
        if (buffer_.size() <= limit) return;
        const bool close = options_.overflow == Overflow::Close;
        // Reported at most once per connection, on the core's thread and outside the delivery
        // lock.
        if (!overflowReported_) {
            overflowReported_ = true;
            if (options_.onOverflow) options_.onOverflow(limit, options_.overflow);
        }
        if (close) {
            buffer_.clear();
            finish(SocketError{SocketErrorKind::Other, "Unread data over the limit"});
            return;
        }
        // Keeps the oldest bytes and cuts the newest, so the stream has a gap at this point.
        buffer_.truncate(limit);
        // Truncating keeps the memory, and it is given back only when large: for a limit of 1000,
        // once the capacity exceeds 67536 bytes.
        if (buffer_.capacity() > 2 * limit + 65536) buffer_.squeeze();
    }

    void onReadyRead() {
        if (shared_->state != State::Connected) return;
        drainSocket();
    }

    // A front read that cannot be met yet holds up the ones behind it. Bytes beyond a read's share
    // stay in buffer_ for the next.
    void pumpReads() {
        while (shared_->state == State::Connected && !reads_.empty()) {
            Read& read = reads_.front();
            qsizetype take = -1;
            switch (read.kind) {
                case ReadKind::ToData: {
                    // An empty terminator never matches. With "ab;cd" buffered and ";" as
                    // terminator, at is 2 and take is 3: the delegate gets "ab;" and "cd" stays.
                    const qsizetype at =
                        read.terminator.isEmpty() ? -1 : buffer_.indexOf(read.terminator);
                    if (at >= 0) take = at + read.terminator.size();
                    break;
                }
                case ReadKind::ToLength:
                    if (buffer_.size() >= read.length) take = read.length;
                    break;
                case ReadKind::Available:
                    if (!buffer_.isEmpty()) take = buffer_.size();
                    break;
            }
            if (take < 0) {
                // Started only when not running, so arriving bytes that do not complete the read
                // do not extend its time. The clock starts when the read is at the front, not when
                // it was asked for.
                if (!readTimer_.isActive() && read.timeoutMs >= 0) startReadTimer(read.timeoutMs);
                return;
            }
            readTimer_.stop();
            const QByteArray data = buffer_.left(take);
            buffer_.remove(0, take);
            // Copied before pop_front, which destroys the entry that read refers to.
            const long tag = read.tag;
            reads_.pop_front();
            deliver([&](AsyncSocketDelegate* d, AsyncSocket* s) {
                d->socketDidReadData(s, data, tag);
            });
        }
        checkDeferredClose();
    }

    void startReadTimer(int ms) {
        readTimer_.setSingleShot(true);
        // The timer is reused, so the former handler goes first; otherwise each timed read would
        // add another.
        readTimer_.disconnect();
        QObject::connect(&readTimer_, &QTimer::timeout, this, [this] {
            finish(SocketError{SocketErrorKind::ReadTimedOut, "Read operation timed out"});
        });
        readTimer_.start(ms);
    }

    // Only one write is handed to the socket at a time, so the bytes reported belong to the front
    // write, and its timeout covers it alone.
    void pumpWrites() {
        if (shared_->state != State::Connected || writing_ || writes_.empty()) {
            checkDeferredClose();
            return;
        }
        Write& write = writes_.front();
        writing_ = true;
        remaining_ = write.data.size();
        if (write.timeoutMs >= 0) {
            writeTimer_.setSingleShot(true);
            writeTimer_.disconnect();
            QObject::connect(&writeTimer_, &QTimer::timeout, this, [this] {
                finish(SocketError{SocketErrorKind::WriteTimedOut, "Write operation timed out"});
            });
            writeTimer_.start(write.timeoutMs);
        }
        // The socket reports no written bytes for an empty write, so it completes here; waiting
        // for a report would stall the queue.
        if (remaining_ == 0) {
            completeWrite();
            return;
        }
        if (socket_->write(write.data) < 0)
            finish(SocketError{SocketErrorKind::Other, socket_->errorString()});
    }

    // A write of 1000 bytes may be reported as 600 and then 400: remaining_ goes to 400, then 0,
    // and the write is complete. That means handed to the system, not received by the peer.
    void onBytesWritten(qint64 n) {
        if (!writing_) return;
        remaining_ -= n;
        if (remaining_ <= 0) completeWrite();
    }

    // The entry is popped and the count lowered before the callback, so the delegate sees a count
    // without this write.
    void completeWrite() {
        writeTimer_.stop();
        writing_ = false;
        const long tag = writes_.front().tag;
        writes_.pop_front();
        --shared_->queuedWrites;
        deliver(
            [&](AsyncSocketDelegate* d, AsyncSocket* s) { d->socketDidWriteDataWithTag(s, tag); });
        pumpWrites();
    }

    // Waits for the write in progress and the queued ones, and for the reads only if that was
    // asked.
    void checkDeferredClose() {
        if (!closeAfterWrites_ || shared_->state != State::Connected) return;
        if (writing_ || !writes_.empty()) return;
        if (closeAfterReads_ && !reads_.empty()) return;
        socket_->flush();
        finish(std::nullopt);
    }

    void onError(QAbstractSocket::SocketError error) {
        if (shared_->state == State::Disconnected) return;
        SocketErrorKind kind = SocketErrorKind::Other;
        switch (error) {
            case QAbstractSocket::ConnectionRefusedError:
                kind = SocketErrorKind::Refused;
                break;
            case QAbstractSocket::RemoteHostClosedError:
                kind = SocketErrorKind::ClosedByPeer;
                break;
            case QAbstractSocket::SocketTimeoutError:
                kind = SocketErrorKind::TimedOut;
                break;
            default:
                break;
        }
        if (kind == SocketErrorKind::ClosedByPeer) drainSocket();
        finish(SocketError{kind, socket_->errorString()});
    }

    // The write in progress is still in writes_, so its count is taken back too. Dropped entries
    // get no callbacks of their own.
    void dropQueues() {
        reads_.clear();
        shared_->queuedWrites -= static_cast<int>(writes_.size());
        writes_.clear();
        writing_ = false;
    }

    // The exchange lets only the first call through, so an error, a timeout and a disconnect that
    // come together are reported as one end. No error means a close that was asked for.
    void finish(const std::optional<SocketError>& error) {
        const State before = shared_->state.exchange(State::Disconnected);
        if (before == State::Disconnected) return;
        shared_->descriptor = -1;
        connectTimer_.stop();
        readTimer_.stop();
        writeTimer_.stop();
        dropQueues();
        closeAfterWrites_ = closeAfterReads_ = false;
        {
            std::lock_guard guard(shared_->lock);
            shared_->host.clear();
            shared_->port = 0;
        }
        if (QTcpSocket* socket = std::exchange(socket_, nullptr)) {
            // Keeps late signals of the old socket from reaching this core, which may by then
            // serve a new connection.
            socket->disconnect(this);
            // Only a requested close of a made connection is graceful; after an error, or while
            // still connecting, the socket is aborted.
            if (!error && before == State::Connected) {
                socket->setParent(lingerParent_);  // outlives this core if need be
                closeGracefully(socket);
            } else {
                socket->abort();
                socket->deleteLater();
            }
        }
        // Comes after the cleanup, so the delegate may call connectToHost from this callback: the
        // state allows it, and the new attempt runs later from the event loop.
        deliver([&](AsyncSocketDelegate* d, AsyncSocket* s) { d->socketDidDisconnect(s, error); });
        retireTimer_.stop();
        retained_.reset();  // may end the socket; its core goes later, from the event loop
    }

    // Our own close: send FIN after what was written and keep reading until the peer closes too,
    // so that unread bytes never turn the close into a reset that could lose our last write.
    static void closeGracefully(QTcpSocket* socket) {
        // Qt's own buffer has to go out before SHUT_WR, after which this descriptor can send
        // nothing more.
        socket->flush();
        if (socket->socketDescriptor() >= 0)
            ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
        // These handlers use the socket as their context and touch nothing of the core, which may
        // be gone by then.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // A peer that does not close gets 3 seconds; if the socket is deleted earlier, the timer's
        // call goes with it.
        QTimer::singleShot(3000, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }

    std::shared_ptr<Shared> shared_;
    QObject* lingerParent_;
    QTcpSocket* socket_ = nullptr;
    // Made children of the core so that moveToThread takes them along; a timer has to be started
    // on its own thread.
    QTimer connectTimer_{this}, readTimer_{this}, writeTimer_{this}, retireTimer_{this};
    std::shared_ptr<AsyncSocket> retained_;  // while retiring
    std::deque<Read> reads_;
    std::deque<Write> writes_;
    QByteArray buffer_;
    AsyncSocket::Options options_;  // of the current connection
    bool overflowReported_ = false;
    bool writing_ = false;
    qint64 remaining_ = 0;
    bool closeAfterWrites_ = false, closeAfterReads_ = false;
};

AsyncSocket::AsyncSocket(AsyncSocketDelegate* delegate, std::shared_ptr<SerialQueue> queue)
    : queue_(std::move(queue)), shared_(std::make_shared<Shared>()) {
    shared_->delegate = delegate;
    shared_->owner = this;
    QObject* lingerParent = queue_ ? queue_->context() : QCoreApplication::instance();
    // Made without a parent, because a QObject that has one cannot be moved to another thread.
    core_ = new Core(shared_, lingerParent);
    QThread* thread = queue_ ? queue_->thread() : QCoreApplication::instance()->thread();
    core_->moveToThread(thread);
}

// Waits for a callback running on another thread; afterwards the delegate is not called again. An
// open connection ends with the core, without socketDidDisconnect, and queued writes may be lost;
// retire lets them go out first.
AsyncSocket::~AsyncSocket() {
    {
        std::lock_guard guard(shared_->deliveryLock);
        shared_->delegate = nullptr;
        shared_->owner = nullptr;
    }
    Core* core = core_;
    if (!queue_ && !QCoreApplication::instance()) {
        delete core;  // the event loop is gone with the application
        return;
    }
    // Queued even on the core's own thread, where the core may be further up the stack. Calls
    // posted earlier hold a plain core pointer and run before the deletion.
    QMetaObject::invokeMethod(
        core, [core] { delete core; }, Qt::QueuedConnection);
    // A queue cannot end its own thread: when the last reference goes on the queue itself (a
    // delegate dropping its socket in a callback, a retired socket ending), another thread lets
    // go of the queue: the main thread, or one of its own once the application is gone.
    if (queue_ && queue_->isCurrent() && queue_.use_count() == 1) {
        if (QCoreApplication::instance()) {
            MainQueue::async([queue = std::move(queue_)]() mutable { queue.reset(); });
        } else {
            std::thread([queue = std::move(queue_)]() mutable { queue.reset(); }).detach();
        }
    }
}

int AsyncSocket::liveSocketCount() {
    return Core::liveCores.load();
}

// Runs the calling thread's events while waiting, since sockets without a queue are deleted by
// events on the main thread. Returns false if some are left when the time is up.
bool AsyncSocket::waitForAllToEnd(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (Core::liveCores.load() > 0 && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // The last sockets' queues are let go of on the main thread, posted as they end.
    QCoreApplication::processEvents();
    return Core::liveCores.load() == 0;
}

// The delegate is cleared first, so the caller hears nothing more, not even of the end. The posted
// call carries the reference until the core takes it over.
void AsyncSocket::retire(std::shared_ptr<AsyncSocket> socket, int limitMs) {
    if (!socket) return;
    socket->setDelegate(nullptr);
    Core* core = socket->core_;
    // Both pointers are taken before the lambda moves socket away.
    AsyncSocket* raw = socket.get();
    raw->post([core, socket = std::move(socket), limitMs]() mutable {
        core->retire(std::move(socket), limitMs);
    });
}

// The core is the context object, so calls still waiting when it is deleted are discarded. Queuing
// also keeps an operation from running inside the call that asked for it.
template <typename Fn>
void AsyncSocket::post(Fn&& fn) {
    QMetaObject::invokeMethod(core_, std::forward<Fn>(fn), Qt::QueuedConnection);
}

// Once this returns on a thread other than the core's, no callback to the former delegate is
// running or will start.
void AsyncSocket::setDelegate(AsyncSocketDelegate* delegate) {
    std::lock_guard guard(shared_->deliveryLock);
    shared_->delegate = delegate;
}

AsyncSocketDelegate* AsyncSocket::delegate() const {
    std::lock_guard guard(shared_->deliveryLock);
    return shared_->delegate;
}

void AsyncSocket::setUserData(const QVariant& data) {
    std::lock_guard guard(shared_->lock);
    shared_->userData = data;
}

QVariant AsyncSocket::userData() const {
    std::lock_guard guard(shared_->lock);
    return shared_->userData;
}

// Read when a connection comes up; one that is already up keeps the options it has.
void AsyncSocket::setOptions(const Options& options) {
    std::lock_guard guard(shared_->lock);
    shared_->options = options;
}

// Without a connection this returns default options, not the ones set.
AsyncSocket::Options AsyncSocket::effectiveOptions() const {
    std::lock_guard guard(shared_->lock);
    return shared_->state == State::Connected ? shared_->effective : Options{};
}

// True means only that an attempt was started; its outcome comes as a callback. Setting Connecting
// here, not in the core, makes a second call fail at once.
bool AsyncSocket::connectToHost(const QString& host, quint16 port, int timeoutMs) {
    if (host.trimmed().isEmpty()) return false;
    State expected = State::Idle;
    if (!shared_->state.compare_exchange_strong(expected, State::Connecting)) {
        // The failed exchange has overwritten expected with the state it found, so it has to be
        // set again.
        expected = State::Disconnected;  // a socket that ended may connect again
        if (!shared_->state.compare_exchange_strong(expected, State::Connecting)) return false;
    }
    Core* core = core_;
    post([core, host, port, timeoutMs] { core->connectTo(host, port, timeoutMs); });
    return true;
}

void AsyncSocket::readDataToData(const QByteArray& terminator, int timeoutMs, long tag) {
    Core* core = core_;
    post([core, terminator, timeoutMs, tag] {
        core->queueRead(Core::ReadKind::ToData, terminator, 0, timeoutMs, tag);
    });
}

void AsyncSocket::readDataToLength(qsizetype length, int timeoutMs, long tag) {
    Core* core = core_;
    post([core, length, timeoutMs, tag] {
        core->queueRead(Core::ReadKind::ToLength, {}, length, timeoutMs, tag);
    });
}

void AsyncSocket::readData(int timeoutMs, long tag) {
    Core* core = core_;
    post([core, timeoutMs, tag] {
        core->queueRead(Core::ReadKind::Available, {}, 0, timeoutMs, tag);
    });
}

// Counted before posting, so queuedWriteCount includes the write as soon as this returns.
void AsyncSocket::writeData(const QByteArray& data, int timeoutMs, long tag) {
    ++shared_->queuedWrites;
    Core* core = core_;
    post([core, data, timeoutMs, tag] { core->queueWrite(data, timeoutMs, tag); });
}

int AsyncSocket::queuedWriteCount() const {
    return shared_->queuedWrites.load();
}

// Writes that have not completed when the core gets to this are dropped, unlike with the two
// deferred forms below.
void AsyncSocket::disconnect() {
    Core* core = core_;
    post([core] { core->disconnectNow(); });
}

void AsyncSocket::disconnectAfterWriting() {
    Core* core = core_;
    post([core] { core->disconnectAfter(false); });
}

void AsyncSocket::disconnectAfterReadingAndWriting() {
    Core* core = core_;
    post([core] { core->disconnectAfter(true); });
}

bool AsyncSocket::isConnected() const {
    return shared_->state == State::Connected;
}

// Not the opposite of isConnected: while connecting, both return false.
bool AsyncSocket::isDisconnected() const {
    const State s = shared_->state;
    return s == State::Idle || s == State::Disconnected;
}

QString AsyncSocket::connectedHost() const {
    std::lock_guard guard(shared_->lock);
    return shared_->state == State::Connected ? shared_->host : QString();
}

quint16 AsyncSocket::connectedPort() const {
    std::lock_guard guard(shared_->lock);
    return shared_->state == State::Connected ? shared_->port : 0;
}

// Unlike the peer's address, this one is kept after the connection ends, until the next replaces
// it.
QString AsyncSocket::localHost() const {
    std::lock_guard guard(shared_->lock);
    return shared_->localHost;
}

// Returns -1 without a connection. The socket still owns the descriptor and may close it after
// this returns.
qintptr AsyncSocket::socketDescriptor() const {
    return shared_->descriptor.load();
}

quint16 AsyncSocket::localPort() const {
    std::lock_guard guard(shared_->lock);
    return shared_->localPort;
}

}  // namespace kavora
