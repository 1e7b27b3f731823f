#pragma once
// One listening TCP port of the fake receiver, on a thread of its own: it accepts any number of
// connections, records every byte each one sends (FakeRecording), cuts the bytes into messages
// with its framer and answers them from its ReplyScript. Tests read the recording and change
// the script from any thread, and can push bytes or close connections at any time.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "fakereceiver/FakeRecording.h"
#include "fakereceiver/Framing.h"
#include "fakereceiver/ReplyScript.h"

namespace kavora {
class SerialQueue;
}

namespace kavora::fake {

class FakeTcpPort {
public:
    // Told about every message as it arrives, on the port's thread (the executable prints them).
    using Observer = std::function<void(int connection, const QByteArray& message)>;

    // Bytes that never complete a message are taken as one message once this many are pending.
    static constexpr qsizetype kMaxPendingBytes = 1 << 20;

    FakeTcpPort(QString name, Framer framer);
    virtual ~FakeTcpPort();
    FakeTcpPort(const FakeTcpPort&) = delete;
    FakeTcpPort& operator=(const FakeTcpPort&) = delete;

    const QString& name() const { return name_; }
    // Port 0 takes an ephemeral port; port() tells which. False with error set on failure.
    bool listen(const QString& address, quint16 port, QString* error = nullptr);
    quint16 port() const;
    // Stops listening and closes every connection (later connects are refused).
    void stop();

    ReplyScript& script() { return script_; }
    const FakeRecording& recording() const { return recording_; }
    FakeRecording& recording() { return recording_; }
    void setObserver(Observer observer);

    // Sends bytes now: on one connection, or on every open one.
    void send(int connection, const QByteArray& bytes);
    void sendToAll(const QByteArray& bytes);
    // A hostile peer: sends totalBytes of fill on one connection, as fast as the other side
    // takes them, a piece at a time (the fake never holds more than a few of them);
    // floodedBytes says how many have reached the system so far.
    void flood(int connection, qint64 totalBytes, char fill = 'x');
    qint64 floodedBytes(int connection) const;
    // Closes one connection, or every open one; the port keeps listening.
    void close(int connection);
    void closeAll();
    // Resets one connection, or every open one (the peer sees ECONNRESET); keeps listening.
    void reset(int connection);
    void resetAll();
    // Replies of held rules waiting to go out, and sending them now (each on its connection,
    // if still open, in the order they were held); returns how many went.
    int heldCount() const;
    int releaseHeld();

    class Server;  // lives on the port's thread

private:
    QString name_;
    Framer framer_;
    ReplyScript script_;
    FakeRecording recording_;
    std::shared_ptr<SerialQueue> queue_;
    Server* server_ = nullptr;  // deleted on the queue
};

}  // namespace kavora::fake
