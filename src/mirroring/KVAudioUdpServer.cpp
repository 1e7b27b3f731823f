/*
 * Receives PCM datagrams on the loopback address and hands them to a callback. start() binds the
 * socket and remembers the address, which the receive method then compares with each sender.
 * Stopping discards the socket, and a later start() makes a new one.
 */
#include "mirroring/KVAudioUdpServer.h"

#include "core/Logger.h"
#include "core/NetworkPorts.h"

namespace kavora {

KVAudioUdpServer::KVAudioUdpServer()
    : udpSocket_(std::make_unique<AsyncUdpSocket>(static_cast<AsyncUdpSocketDelegate*>(this))) {}

KVAudioUdpServer::~KVAudioUdpServer() {
    if (udpSocket_) {
        // Detached before closing, so the socket cannot call back into an object that is being
        // destroyed.
        udpSocket_->setDelegate(nullptr);
        udpSocket_->close();
    }
}

bool KVAudioUdpServer::start(quint16 port, QString* error) {
    if (!udpSocket_)
        udpSocket_ = std::make_unique<AsyncUdpSocket>(static_cast<AsyncUdpSocketDelegate*>(this));
    // Kept as a member because the sender check in udpSocketDidReceiveData compares against it.
    boundAddress_ = NetworkPorts::current().loopback;
    SocketError failure;
    if (!udpSocket_->bindToPort(port, {boundAddress_, false}, &failure)) {
        if (error) *error = failure.message;
        return false;
    }
    udpSocket_->beginReceiving();
    return true;
}

void KVAudioUdpServer::stopAudioUdpServer() {
    if (!udpSocket_) {
        KVLogInfo("KVAudioUdpServer is not running.");
        return;
    }
    udpSocket_->setDelegate(nullptr);
    udpSocket_->close();
    udpSocket_.reset();
    KVLogInfo("KVAudioUdpServer has been stopped and unbound.");
}

quint16 KVAudioUdpServer::localPort() const {
    return udpSocket_ ? udpSocket_->localPort() : 0;
}

void KVAudioUdpServer::udpSocketDidReceiveData(AsyncUdpSocket*, const QByteArray& data,
                                               const QString& fromHost, quint16) {
    // Only the device on this machine feeds the cast; anything else is not our sound.
    if (fromHost != boundAddress_) {
        // Warned about once per object, as the flag is not reset; otherwise a steady stream would
        // flood the log.
        if (!reportedStranger_) KVLogWarn("KVAudioUdpServer drops datagrams from {}", fromHost);
        reportedStranger_ = true;
        return;
    }
    if (onDataReceived_) onDataReceived_(data, fromHost);
}

}  // namespace kavora
