#pragma once
// An asynchronous UDP socket (IPv4). Every operation may be called from any thread; the socket
// works and calls its delegate on its delivery thread (its queue's, or the main thread). After
// setDelegate(), the previous delegate hears nothing more.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "platform/SocketError.h"

namespace kavora {

class AsyncUdpSocket;
class SerialQueue;

class AsyncUdpSocketDelegate {
public:
    virtual ~AsyncUdpSocketDelegate() = default;
    virtual void udpSocketDidReceiveData(AsyncUdpSocket* /*sock*/, const QByteArray& /*data*/,
                                         const QString& /*fromHost*/, quint16 /*fromPort*/) {}
    virtual void udpSocketDidSendDataWithTag(AsyncUdpSocket* /*sock*/, long /*tag*/) {}
    virtual void udpSocketDidNotSendDataWithTag(AsyncUdpSocket* /*sock*/, long /*tag*/,
                                                const SocketError& /*error*/) {}
    virtual void udpSocketDidClose(AsyncUdpSocket* /*sock*/,
                                   const std::optional<SocketError>& /*error*/) {}
};

class AsyncUdpSocket {
public:
    struct BindOptions {
        QString address;         // empty: every IPv4 interface
        bool reusePort = false;  // share the port with other sockets that also ask for it
    };

    explicit AsyncUdpSocket(AsyncUdpSocketDelegate* delegate,
                            std::shared_ptr<SerialQueue> queue = nullptr);
    ~AsyncUdpSocket();
    AsyncUdpSocket(const AsyncUdpSocket&) = delete;
    AsyncUdpSocket& operator=(const AsyncUdpSocket&) = delete;

    void setDelegate(AsyncUdpSocketDelegate* delegate);

    // Binds now (waits for the delivery thread); port 0 takes an ephemeral port. On failure
    // error (when given) says why.
    bool bindToPort(quint16 port, const BindOptions& options, SocketError* error = nullptr);
    bool bindToPort(quint16 port) { return bindToPort(port, BindOptions{}); }
    quint16 localPort() const;
    bool isBound() const;

    // Datagrams that arrive while not receiving (before the first beginReceiving, or paused) are
    // held, up to about what a receive buffer holds, and delivered in order when it begins.
    void beginReceiving();
    void pauseReceiving();
    // Sends one datagram; an unbound socket binds an ephemeral port first.
    void sendData(const QByteArray& data, const QString& host, quint16 port, int timeoutMs,
                  long tag);
    void close();

    struct Shared;
    class Core;

private:
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<Shared> shared_;
    Core* core_;
};

}  // namespace kavora
