#include "platform/AsyncUdpSocket.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QThread>
#include <QUdpSocket>
#include <atomic>
#include <mutex>

#include "platform/SerialQueue.h"

namespace kavora {

struct AsyncUdpSocket::Shared {
    std::recursive_mutex deliveryLock;
    AsyncUdpSocketDelegate* delegate = nullptr;
    AsyncUdpSocket* owner = nullptr;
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
        shared_->localPort = socket_->localPort();
        shared_->bound = true;
        return true;
    }

    void setReceiving(bool on) {
        receiving_ = on;
        if (on) readPending();
    }

    void send(const QByteArray& data, const QString& host, quint16 port, long tag) {
        ensureSocket();
        if (socket_->state() != QAbstractSocket::BoundState && !bind(0, BindOptions{}, nullptr)) {
            fail(tag, {SocketErrorKind::Other, socket_->errorString()});
            return;
        }
        const QHostAddress address(host);
        if (address.isNull()) {
            fail(tag, {SocketErrorKind::Other, "not an address: " + host});
            return;
        }
        if (socket_->writeDatagram(data, address, port) != data.size()) {
            fail(tag, {SocketErrorKind::Other, socket_->errorString()});
            return;
        }
        deliver([&](AsyncUdpSocketDelegate* d, AsyncUdpSocket* s) {
            d->udpSocketDidSendDataWithTag(s, tag);
        });
    }

    void close() {
        if (!socket_ || closed_) return;
        closed_ = true;
        socket_->close();
        shared_->bound = false;
        shared_->localPort = 0;
        deliver([&](AsyncUdpSocketDelegate* d, AsyncUdpSocket* s) {
            d->udpSocketDidClose(s, std::nullopt);
        });
    }

private:
    template <typename Fn>
    void deliver(Fn&& fn) {
        std::lock_guard guard(shared_->deliveryLock);
        if (shared_->delegate && shared_->owner) fn(shared_->delegate, shared_->owner);
    }

    void fail(long tag, const SocketError& error) {
        deliver([&](AsyncUdpSocketDelegate* d, AsyncUdpSocket* s) {
            d->udpSocketDidNotSendDataWithTag(s, tag, error);
        });
    }

    void ensureSocket() {
        if (socket_) return;
        socket_ = new QUdpSocket(this);
        // Receivers are reached directly, never through a proxy the desktop may name.
        socket_->setProxy(QNetworkProxy::NoProxy);
        QObject::connect(socket_, &QUdpSocket::readyRead, this, [this] { readPending(); });
    }

    void readPending() {
        while (receiving_ && socket_ && socket_->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket_->receiveDatagram();
            bool ok = false;
            const quint32 v4 = datagram.senderAddress().toIPv4Address(&ok);
            const QString host =
                ok ? QHostAddress(v4).toString() : datagram.senderAddress().toString();
            const QByteArray data = datagram.data();
            const quint16 port = static_cast<quint16>(datagram.senderPort());
            deliver([&](AsyncUdpSocketDelegate* d, AsyncUdpSocket* s) {
                d->udpSocketDidReceiveData(s, data, host, port);
            });
        }
    }

    std::shared_ptr<Shared> shared_;
    QUdpSocket* socket_ = nullptr;
    bool receiving_ = false;
    bool closed_ = false;
};

AsyncUdpSocket::AsyncUdpSocket(AsyncUdpSocketDelegate* delegate, std::shared_ptr<SerialQueue> queue)
    : queue_(std::move(queue)), shared_(std::make_shared<Shared>()) {
    shared_->delegate = delegate;
    shared_->owner = this;
    core_ = new Core(shared_);
    core_->moveToThread(queue_ ? queue_->thread() : QCoreApplication::instance()->thread());
}

AsyncUdpSocket::~AsyncUdpSocket() {
    {
        std::lock_guard guard(shared_->deliveryLock);
        shared_->delegate = nullptr;
        shared_->owner = nullptr;
    }
    Core* core = core_;
    if (!queue_ && !QCoreApplication::instance()) {
        delete core;
        return;
    }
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
