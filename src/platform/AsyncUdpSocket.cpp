#include "platform/AsyncUdpSocket.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QThread>
#include <QUdpSocket>
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/SerialQueue.h"

namespace kavora {

struct AsyncUdpSocket::Shared {
    // Held while a delegate callback runs, so changing the delegate from another thread waits for
    // that callback. It is recursive because a callback may itself call setDelegate() or destroy
    // the socket on the same thread.
    std::recursive_mutex deliveryLock;
    AsyncUdpSocketDelegate* delegate = nullptr;
    AsyncUdpSocket* owner = nullptr;
    // Atomic so that localPort() and isBound() can read them without taking the lock or waiting
    // for the delivery thread.
    std::atomic<quint16> localPort{0};
    std::atomic<bool> bound{false};
};

class AsyncUdpSocket::Core : public QObject {
public:
    explicit Core(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    bool bind(quint16 port, const BindOptions& options, SocketError* error) {
        ensureSocket();
        if (socket_->state() == QAbstractSocket::BoundState) {
            if (error) *error = {SocketErrorKind::Other, "already bound"};
            return false;
        }
        const QHostAddress address = options.address.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4)
                                                               : QHostAddress(options.address);
        if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol) {
            if (error) *error = {SocketErrorKind::Other, "not an IPv4 address: " + options.address};
            return false;
        }
        const auto mode = options.reusePort
                              ? QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint
                              : QAbstractSocket::DontShareAddress;
        if (!socket_->bind(address, port, mode)) {
            if (error) *error = {SocketErrorKind::Other, socket_->errorString()};
            return false;
        }
        // Read back from the socket because a request for port 0 leaves the choice to the system.
        // The port is stored before the flag, so a thread that sees a fresh bind also finds its
        // port.
        shared_->localPort = socket_->localPort();
        shared_->bound = true;
        return true;
    }

    void setReceiving(bool on) {
        // The flag must change first: deliverHeld() stops as soon as it is false.
        receiving_ = on;
        if (on) deliverHeld();
    }

    void send(const QByteArray& data, const QString& host, quint16 port, long tag) {
        ensureSocket();
        if (socket_->state() != QAbstractSocket::BoundState && !bind(0, BindOptions{}, nullptr)) {
            fail(tag, {SocketErrorKind::Other, socket_->errorString()});
            return;
        }
        // Only numeric addresses parse here. A host name gives a null address and is reported as a
        // failed send, since no lookup takes place.
        const QHostAddress address(host);
        if (address.isNull()) {
            fail(tag, {SocketErrorKind::Other, "not an address: " + host});
            return;
        }
        if (socket_->writeDatagram(data, address, port) != data.size()) {
            fail(tag, {SocketErrorKind::Other, socket_->errorString()});
            return;
        }
        // Success means the system took the whole datagram, not that anyone received it.
        deliver([&](AsyncUdpSocketDelegate* d, AsyncUdpSocket* s) {
            d->udpSocketDidSendDataWithTag(s, tag);
        });
    }

    void close() {
        // Without an earlier bind or send there is no QUdpSocket, so closing does nothing and
        // reports nothing.
        if (!socket_ || closed_) return;
        closed_ = true;
        socket_->close();
        held_.clear();
        heldBytes_ = 0;
        shared_->bound = false;
        shared_->localPort = 0;
        deliver([&](AsyncUdpSocketDelegate* d, AsyncUdpSocket* s) {
            d->udpSocketDidClose(s, std::nullopt);
        });
    }

private:
    struct Datagram {
        QByteArray data;
        QString host;
        quint16 port;
    };

    template <typename Fn>
    void deliver(Fn&& fn) {
        // The pointers are tested and used under one lock, so neither can be cleared between the
        // test and the end of the callback.
        std::lock_guard guard(shared_->deliveryLock);
        if (shared_->delegate && shared_->owner) fn(shared_->delegate, shared_->owner);
    }

    void fail(long tag, const SocketError& error) {
        deliver([&](AsyncUdpSocketDelegate* d, AsyncUdpSocket* s) {
            d->udpSocketDidNotSendDataWithTag(s, tag, error);
        });
    }

    // Creates the socket on first use, which puts it on the delivery thread with its
    // notifications. As a child of Core it is deleted along with it.
    void ensureSocket() {
        if (socket_) return;
        socket_ = new QUdpSocket(this);
        // Receivers are reached directly, never through a proxy the desktop may name.
        socket_->setProxy(QNetworkProxy::NoProxy);
        QObject::connect(socket_, &QUdpSocket::readyRead, this, [this] { readPending(); });
    }

    // Every wake-up of the socket reads all it has, receiving or not: the socket announces its
    // next datagram only after one was read in answer to the last announcement. A read outside
    // the wake-up (say, on resuming) could take the datagram just before its wake-up is handled;
    // that wake-up would then read nothing, and the socket would fall silent for good. So what
    // arrives while not receiving is held here, and delivered on resuming.
    //
    // A wake-up reads at most kBatch datagrams and leaves the rest to a queued turn of its own, so
    // a storm of datagrams never keeps the thread from its other events.
    void readPending() {
        for (int n = 0; socket_ && socket_->hasPendingDatagrams(); ++n) {
            if (n == kBatch) {
                if (!readScheduled_) {
                    readScheduled_ = true;
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            readScheduled_ = false;
                            readPending();
                        },
                        Qt::QueuedConnection);
                }
                return;
            }
            const QNetworkDatagram datagram = socket_->receiveDatagram();
            bool ok = false;
            const quint32 v4 = datagram.senderAddress().toIPv4Address(&ok);
            Datagram d{datagram.data(),
                       ok ? QHostAddress(v4).toString() : datagram.senderAddress().toString(),
                       static_cast<quint16>(datagram.senderPort())};
            if (receiving_) {
                deliverDatagram(d);
            } else if (heldBytes_ + d.data.size() <= kMaxHeldBytes) {
                // Beyond the bound the newest go, as a full receive buffer would drop them.
                heldBytes_ += d.data.size();
                held_.push_back(std::move(d));
            }
        }
    }

    void deliverHeld() {
        while (receiving_ && !held_.empty()) {
            // Taken out of the queue and the byte count before delivery, so both are already
            // correct when the delegate runs.
            Datagram d = std::move(held_.front());
            held_.pop_front();
            heldBytes_ -= d.data.size();
            deliverDatagram(d);
        }
    }

    void deliverDatagram(const Datagram& datagram) {
        deliver([&](AsyncUdpSocketDelegate* d, AsyncUdpSocket* s) {
            d->udpSocketDidReceiveData(s, datagram.data, datagram.host, datagram.port);
        });
    }

    // About what the system's receive buffer holds.
    static constexpr qsizetype kMaxHeldBytes = 256 * 1024;
    static constexpr int kBatch = 64;  // datagrams read in one turn of the thread

    std::shared_ptr<Shared> shared_;
    QUdpSocket* socket_ = nullptr;
    bool receiving_ = false;
    bool readScheduled_ = false;  // a turn that reads the rest is queued
    bool closed_ = false;
    std::deque<Datagram> held_;
    qsizetype heldBytes_ = 0;
};

AsyncUdpSocket::AsyncUdpSocket(AsyncUdpSocketDelegate* delegate, std::shared_ptr<SerialQueue> queue)
    : queue_(std::move(queue)), shared_(std::make_shared<Shared>()) {
    shared_->delegate = delegate;
    shared_->owner = this;
    core_ = new Core(shared_);
    // Without a queue the application object must already exist, because its thread is the one
    // used.
    core_->moveToThread(queue_ ? queue_->thread() : QCoreApplication::instance()->thread());
}

AsyncUdpSocket::~AsyncUdpSocket() {
    {
        // Waits for a callback running on another thread. Work still queued for Core afterwards
        // finds null pointers and reports nothing.
        std::lock_guard guard(shared_->deliveryLock);
        shared_->delegate = nullptr;
        shared_->owner = nullptr;
    }
    Core* core = core_;
    // With no queue and no application left, no event loop would run a posted deletion.
    if (!queue_ && !QCoreApplication::instance()) {
        delete core;
        return;
    }
    // Posted behind the calls already queued, which hold a bare pointer to Core. It also keeps
    // Core alive when the socket is destroyed from inside one of its own callbacks.
    QMetaObject::invokeMethod(
        core, [core] { delete core; }, Qt::QueuedConnection);
}

void AsyncUdpSocket::setDelegate(AsyncUdpSocketDelegate* delegate) {
    std::lock_guard guard(shared_->deliveryLock);
    shared_->delegate = delegate;
}

bool AsyncUdpSocket::bindToPort(quint16 port, const BindOptions& options, SocketError* error) {
    bool ok = false;
    Core* core = core_;
    auto run = [&] { ok = core->bind(port, options, error); };
    // A blocking call to the current thread would deadlock, so there the bind runs directly, ahead
    // of any calls still queued. From elsewhere the caller waits, which keeps the captured
    // references valid.
    if (QThread::currentThread() == core_->thread()) {
        run();
    } else {
        QMetaObject::invokeMethod(core_, run, Qt::BlockingQueuedConnection);
    }
    return ok;
}

quint16 AsyncUdpSocket::localPort() const {
    return shared_->localPort;
}
bool AsyncUdpSocket::isBound() const {
    return shared_->bound;
}

void AsyncUdpSocket::beginReceiving() {
    Core* core = core_;
    // Queued even on the delivery thread, so held datagrams are never delivered from inside this
    // call.
    QMetaObject::invokeMethod(
        core_, [core] { core->setReceiving(true); }, Qt::QueuedConnection);
}

void AsyncUdpSocket::pauseReceiving() {
    Core* core = core_;
    QMetaObject::invokeMethod(
        core_, [core] { core->setReceiving(false); }, Qt::QueuedConnection);
}

void AsyncUdpSocket::sendData(const QByteArray& data, const QString& host, quint16 port,
                              int /*timeoutMs*/, long tag) {
    Core* core = core_;
    QMetaObject::invokeMethod(
        core_, [core, data, host, port, tag] { core->send(data, host, port, tag); },
        Qt::QueuedConnection);
}

void AsyncUdpSocket::close() {
    Core* core = core_;
    QMetaObject::invokeMethod(
        core_, [core] { core->close(); }, Qt::QueuedConnection);
}

}  // namespace kavora
