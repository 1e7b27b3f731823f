/*
 * A TCP listener that records what it receives and answers by script. The sockets belong to the
 * inner Server, which runs on one serial queue; the public methods only hop onto that queue,
 * waiting where a result or a finished step is needed and merely queueing sends, floods, closes
 * and resets. Received bytes are cut into messages by the framer, recorded, shown to the observer
 * and then matched by the script, whose action act() plays. Connections go by the number the
 * recording gives them until forget() removes them.
 */
#include "fakereceiver/FakeTcpPort.h"

#include <sys/socket.h>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/SerialQueue.h"

namespace kavora::fake {

// Made, used and deleted on the queue, so its maps need no lock. It is also the context of its
// timers and signal connections, which therefore end with it.
class FakeTcpPort::Server : public QObject {
public:
    explicit Server(FakeTcpPort& port) : port_(port) {}

    bool listen(const QString& address, quint16 number, QString* error) {
        server_ = new QTcpServer(this);
        // Keeps an application-wide proxy setting away from the listener.
        server_->setProxy(QNetworkProxy::NoProxy);
        QObject::connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
        if (!server_->listen(QHostAddress(address), number)) {
            if (error) *error = server_->errorString();
            return false;
        }
        // Asked of the server because a requested port of 0 lets the system choose.
        bound_ = server_->serverPort();
        return true;
    }

    quint16 bound() const { return bound_; }

    // The listener closes first, so no new connection arrives while the open ones are shut down.
    void stop() {
        if (server_) server_->close();
        closeAll();
    }

    void setObserver(Observer observer) { observer_ = std::move(observer); }

    // Bytes for an unknown or closing connection are dropped silently. The flush starts writing
    // now instead of at the next turn of the event loop.
    void send(int connection, const QByteArray& bytes) {
        QTcpSocket* socket = find(connection);
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
        socket->write(bytes);
        socket->flush();
    }

    void sendToAll(const QByteArray& bytes) {
        for (const int id : ids())
            send(id, bytes);
    }

    // Sends a large amount without holding it all in memory: topUp() queues pieces and
    // bytesWritten asks for more. A second flood adds to what is left, and its fill byte then
    // applies to the whole remainder.
    void flood(int connection, qint64 total, char fill) {
        QTcpSocket* socket = find(connection);
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
        Flood& flood = floods_[connection];
        flood.left += total;
        flood.piece = QByteArray(kFloodPiece, fill);
        // Hooked once per connection; a second hook would count written bytes twice.
        if (!flood.hooked) {
            flood.hooked = true;
            QObject::connect(socket, &QTcpSocket::bytesWritten, this, [this, connection](qint64 n) {
                floods_[connection].sent += n;
                topUp(connection);
            });
        }
        topUp(connection);
    }

    // Counts bytes handed to the system, not those still queued in the socket. The figure remains
    // after the connection is gone, since forget() leaves floods_ alone.
    qint64 floodedBytes(int connection) const {
        const auto it = floods_.find(connection);
        return it == floods_.end() ? 0 : it->second.sent;
    }

    void close(int connection) {
        if (QTcpSocket* socket = find(connection))
            socket->disconnectFromHost();  // the bytes written before still go out
    }

    void closeAll() {
        for (const int id : ids())
            close(id);
    }

    void reset(int connection) {
        QTcpSocket* socket = find(connection);
        if (!socket) return;
        // A zero linger time makes the close send a reset instead of the orderly end.
        const linger now{1, 0};
        ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now,
                     sizeof now);
        // Must follow setsockopt, because the abort closes the descriptor the option is set on.
        socket->abort();
        // The disconnected signal may have queued a forget() already. The lookup then finds
        // nothing, so the close is recorded only once.
        QMetaObject::invokeMethod(
            this,
            [this, connection] {
                if (find(connection)) forget(connection);
            },
            Qt::QueuedConnection);
    }

    void resetAll() {
        for (const int id : ids())
            reset(id);
    }

    int heldCount() const { return static_cast<int>(held_.size()); }
    int releaseHeld() {
        // The list is emptied before anything is played, so an action is released only once. They
        // play in the order they were held, and a delay counts from the release.
        std::vector<std::pair<int, ReplyAction>> held;
        held.swap(held_);
        for (auto& [id, action] : held)
            act(id, action);
        return static_cast<int>(held.size());
    }

private:
    static constexpr qsizetype kFloodPiece = 65536;
    struct Flood {
        qint64 left = 0, sent = 0;
        QByteArray piece;
        bool hooked = false;
    };

    // Fills the socket's buffer while it holds less than 4 * 65536 = 262144 bytes, which lets a
    // slow reader hold the flood back. A flood of 100000 bytes goes out as pieces of 65536 and
    // 34464.
    void topUp(int connection) {
        QTcpSocket* socket = find(connection);
        Flood& flood = floods_[connection];
        while (socket && flood.left > 0 && socket->bytesToWrite() < 4 * kFloodPiece) {
            const qint64 n = std::min<qint64>(flood.left, kFloodPiece);
            socket->write(flood.piece.constData(), n);
            flood.left -= n;
        }
    }

    // Null for an unknown number and also for a socket already deleted, which the QPointer
    // notices.
    QTcpSocket* find(int connection) const {
        const auto it = sockets_.find(connection);
        return it == sockets_.end() ? nullptr : it->second.data();
    }

    // A copy, so that the loops over it do not depend on sockets_ staying unchanged.
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const auto& entry : sockets_)
            out.push_back(entry.first);
        return out;
    }

    void accept() {
        // One signal may stand for several waiting connections, so all are taken.
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            socket->setParent(this);
            const int id = port_.recording_.opened(QStringLiteral("%1:%2")
                                                       .arg(socket->peerAddress().toString())
                                                       .arg(socket->peerPort()));
            sockets_[id] = socket;
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, id] { read(id); });
            // Cleaned up later: a close may come from inside read() or closeAll().
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, id] {
                QMetaObject::invokeMethod(
                    this, [this, id] { forget(id); }, Qt::QueuedConnection);
            });
            // Comes after the signals are connected, so a script that closes on connect still gets
            // its cleanup.
            if (auto action = port_.script_.onConnect()) act(id, *action);
        }
    }

    // Reads first, while the socket is still in the map, so that the peer's last bytes are
    // recorded before the close.
    void forget(int id) {
        read(id);
        port_.recording_.closed(id);
        if (QTcpSocket* socket = find(id)) socket->deleteLater();
        sockets_.erase(id);
        pending_.erase(id);
    }

    // The framer returns the length of the first complete message, or 0 or less when there is none
    // yet. With a line framer, "a\nbc" yields "a\n" and leaves "bc" pending for the next read.
    void read(int id) {
        QTcpSocket* socket = find(id);
        if (!socket) return;
        const QByteArray bytes = socket->readAll();
        if (bytes.isEmpty()) return;
        port_.recording_.received(id, bytes);
        pending_[id] += bytes;
        for (;;) {
            // Looked up afresh on each turn, not kept across the observer and script calls.
            QByteArray& pending = pending_[id];
            qsizetype length = port_.framer_(pending);
            // Bytes that never form a message are passed on as one once the limit is reached, so
            // the buffer cannot grow without end.
            if (length <= 0 && pending.size() >= kMaxPendingBytes) length = pending.size();
            if (length <= 0) break;
            const QByteArray message = pending.left(length);
            pending.remove(0, length);
            // Recorded before the observer and the script run, so both act on a message the
            // recording already has.
            port_.recording_.message(id, message);
            if (observer_) observer_(id, message);
            if (auto action = port_.script_.onMessage(message)) act(id, *action);
        }
    }

    // Plays one piece and schedules the next. Bytes "a" with more pieces "b" and "c" and a gap of
    // 10 ms go out at about 0, 10 and 20 ms after the initial delay.
    void act(int id, ReplyAction action) {
        if (action.held) {
            // Cleared before storing, or the release would only hold the action again.
            action.held = false;
            held_.emplace_back(id, std::move(action));
            return;
        }
        // Copies the action, since a timer may run this after act() has returned.
        auto run = [this, id, action] {
            if (!action.bytes.isEmpty()) send(id, action.bytes);
            // Closing or resetting waits for the last piece; a reset wins when both are set.
            if (action.morePieces.isEmpty()) {
                if (action.reset) {
                    reset(id);
                } else if (action.close) {
                    close(id);
                }
                return;
            }
            ReplyAction rest = action;
            rest.bytes = rest.morePieces.takeFirst();
            // At least 1 ms, so the next piece goes through the timer and not out in the same
            // turn.
            rest.delayMs = std::max(rest.gapMs, 1);
            act(id, rest);
        };
        if (action.delayMs > 0) {
            QTimer::singleShot(action.delayMs, this, run);
        } else {
            run();
        }
    }

    FakeTcpPort& port_;
    QTcpServer* server_ = nullptr;
    quint16 bound_ = 0;
    std::map<int, QPointer<QTcpSocket>> sockets_;
    std::map<int, QByteArray> pending_;
    std::vector<std::pair<int, ReplyAction>> held_;
    std::map<int, Flood> floods_;
    Observer observer_;
};

FakeTcpPort::FakeTcpPort(QString name, Framer framer)
    : name_(std::move(name)),
      framer_(std::move(framer)),
      queue_(std::make_shared<SerialQueue>("fake." + name_)) {
    // Created on the queue so that the server and its sockets belong to the thread that runs them.
    queue_->sync([this] { server_ = new Server(*this); });
}

FakeTcpPort::~FakeTcpPort() {
    // Qt objects have to be deleted on their own thread. Being serial, the queue first finishes
    // the work posted earlier, which still uses this pointer.
    Server* server = server_;
    queue_->sync([server] { delete server; });
}

bool FakeTcpPort::listen(const QString& address, quint16 port, QString* error) {
    bool ok = false;
    // Capturing by reference works because the caller waits until the queue is done.
    queue_->sync([&] { ok = server_->listen(address, port, error); });
    return ok;
}

quint16 FakeTcpPort::port() const {
    quint16 port = 0;
    queue_->sync([&] { port = server_->bound(); });
    return port;
}

void FakeTcpPort::stop() {
    queue_->sync([this] { server_->stop(); });
}

int FakeTcpPort::heldCount() const {
    int count = 0;
    queue_->sync([&] { count = server_->heldCount(); });
    return count;
}

int FakeTcpPort::releaseHeld() {
    int count = 0;
    queue_->sync([&] { count = server_->releaseHeld(); });
    return count;
}

void FakeTcpPort::setObserver(Observer observer) {
    queue_->sync([&] { server_->setObserver(std::move(observer)); });
}

void FakeTcpPort::send(int connection, const QByteArray& bytes) {
    Server* server = server_;
    // Returns before anything is written. The lambda holds its own copy of the bytes, and calls
    // from one thread keep their order.
    queue_->async([server, connection, bytes] { server->send(connection, bytes); });
}

void FakeTcpPort::sendToAll(const QByteArray& bytes) {
    Server* server = server_;
    queue_->async([server, bytes] { server->sendToAll(bytes); });
}

void FakeTcpPort::flood(int connection, qint64 totalBytes, char fill) {
    Server* server = server_;
    queue_->async(
        [server, connection, totalBytes, fill] { server->flood(connection, totalBytes, fill); });
}

qint64 FakeTcpPort::floodedBytes(int connection) const {
    qint64 sent = 0;
    queue_->sync([&] { sent = server_->floodedBytes(connection); });
    return sent;
}

void FakeTcpPort::close(int connection) {
    Server* server = server_;
    queue_->async([server, connection] { server->close(connection); });
}

void FakeTcpPort::closeAll() {
    Server* server = server_;
    queue_->async([server] { server->closeAll(); });
}

void FakeTcpPort::reset(int connection) {
    Server* server = server_;
    queue_->async([server, connection] { server->reset(connection); });
}

void FakeTcpPort::resetAll() {
    Server* server = server_;
    queue_->async([server] { server->resetAll(); });
}

}  // namespace kavora::fake
