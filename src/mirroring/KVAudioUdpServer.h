#pragma once
// The local receiver of the virtual audio device's PCM datagrams. It listens on the loopback
// address only and passes on datagrams from that address alone; delivery is on the main thread.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "platform/AsyncUdpSocket.h"

namespace kavora {

class KVAudioUdpServer : private AsyncUdpSocketDelegate {
public:
    using DataReceived = std::function<void(const QByteArray& datagram, const QString& fromHost)>;

    KVAudioUdpServer();
    ~KVAudioUdpServer() override;

    // Binds the port (0: an ephemeral one) on the loopback address and begins receiving; on
    // failure error says why.
    bool start(quint16 port, QString* error);
    void stopAudioUdpServer();
    quint16 localPort() const;

    void setOnDataReceived(DataReceived block) { onDataReceived_ = std::move(block); }

private:
    void udpSocketDidReceiveData(AsyncUdpSocket* sock, const QByteArray& data,
                                 const QString& fromHost, quint16 fromPort) override;

    std::unique_ptr<AsyncUdpSocket> udpSocket_;
    QString boundAddress_;
    DataReceived onDataReceived_;
    bool reportedStranger_ = false;
};

}  // namespace kavora
