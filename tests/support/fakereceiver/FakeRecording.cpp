/*
 * Stores what a fake port received, per connection and as one common message list. opened() hands
 * out the number that the other calls use to name a connection. Every method takes lock_ for its
 * whole body, and the readers return copies, so a test can go on using a result while the port's
 * thread adds more.
 */
#include "fakereceiver/FakeRecording.h"

namespace kavora::fake {

int FakeRecording::opened(const QString& peer) {
    std::lock_guard guard(lock_);
    const int id = next_++;
    connections_[id].peer = peer;
    return id;
}

// The entry stays, so peer() and bytes() still answer after the close; an unknown number is
// ignored.
void FakeRecording::closed(int connection) {
    std::lock_guard guard(lock_);
    if (auto it = connections_.find(connection); it != connections_.end()) it->second.open = false;
}

void FakeRecording::received(int connection, const QByteArray& bytes) {
    std::lock_guard guard(lock_);
    connections_[connection].bytes += bytes;
}

void FakeRecording::message(int connection, const QByteArray& bytes) {
    std::lock_guard guard(lock_);
    messages_.push_back({connection, bytes});
}

int FakeRecording::connectionCount() const {
    std::lock_guard guard(lock_);
    // next_ is the number the next connection will get: after three openings it is 4, so 3 is
    // returned. Closed connections count too.
    return next_ - 1;
}

int FakeRecording::openConnectionCount() const {
    std::lock_guard guard(lock_);
    int open = 0;
    for (const auto& [id, connection] : connections_)
        open += connection.open ? 1 : 0;
    return open;
}

QString FakeRecording::peer(int connection) const {
    std::lock_guard guard(lock_);
    const auto it = connections_.find(connection);
    return it == connections_.end() ? QString() : it->second.peer;
}

QByteArray FakeRecording::bytes(int connection) const {
    std::lock_guard guard(lock_);
    const auto it = connections_.find(connection);
    return it == connections_.end() ? QByteArray() : it->second.bytes;
}

QList<QByteArray> FakeRecording::messages() const {
    std::lock_guard guard(lock_);
    QList<QByteArray> out;
    for (const RecordedMessage& m : messages_)
        out.push_back(m.bytes);
    return out;
}

// Filters the common list, so the messages keep their arrival order; an unknown connection gives
// an empty list.
QList<QByteArray> FakeRecording::messages(int connection) const {
    std::lock_guard guard(lock_);
    QList<QByteArray> out;
    for (const RecordedMessage& m : messages_)
        if (m.connection == connection) out.push_back(m.bytes);
    return out;
}

QList<RecordedMessage> FakeRecording::allMessages() const {
    std::lock_guard guard(lock_);
    return messages_;
}

int FakeRecording::messageCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(messages_.size());
}

// Entries, peers, open flags and next_ are left alone, so a connection that is still open goes on
// recording under its old number.
void FakeRecording::clear() {
    std::lock_guard guard(lock_);
    messages_.clear();
    for (auto& [id, connection] : connections_)
        connection.bytes.clear();
}

}  // namespace kavora::fake
