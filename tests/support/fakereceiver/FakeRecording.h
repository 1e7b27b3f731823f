#pragma once
// What one fake protocol piece received, kept for the test that drives it. Thread-safe: the
// piece writes on its own thread while the test reads on the main thread.
//
// Every connection (or, for datagram pieces, every peer) gets a number from 1 up when it is
// opened. For each the recording keeps every byte it sent us, in order, and the messages the
// piece cut them into; messages() gives all messages of the piece in arrival order.
#include <QByteArray>
#include <QList>
#include <QString>
#include <map>
#include <mutex>

namespace kavora::fake {

struct RecordedMessage {
    int connection = 0;
    QByteArray bytes;
};

class FakeRecording {
public:
    // A new connection from peer ("address:port"); returns its number.
    int opened(const QString& peer);
    void closed(int connection);
    void received(int connection, const QByteArray& bytes);
    void message(int connection, const QByteArray& bytes);

    int connectionCount() const;      // opened so far
    int openConnectionCount() const;  // still open
    QString peer(int connection) const;
    QByteArray bytes(int connection) const;  // every byte received on it
    QList<QByteArray> messages() const;
    QList<QByteArray> messages(int connection) const;
    QList<RecordedMessage> allMessages() const;
    int messageCount() const;
    void clear();  // forgets bytes and messages; connection numbers go on

private:
    struct Connection {
        QString peer;
        QByteArray bytes;
        bool open = true;
    };
    mutable std::mutex lock_;
    std::map<int, Connection> connections_;
    QList<RecordedMessage> messages_;
    int next_ = 1;
};

}  // namespace kavora::fake
