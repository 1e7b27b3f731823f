/*
 * Carries sound from the local UDP port to the receiver. Each datagram is converted to 16-bit
 * samples and given to the encoder, which calls back with finished access units that go out over
 * RTP. The converter and the port exist from construction, the encoder only from start().
 */
#include "mirroring/KVAudioSession.h"

#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "mirroring/KVAudioResampleHandle.h"
#include "mirroring/KVAudioUdpServer.h"

namespace kavora {

KVAudioSession::KVAudioSession(DevicePtr device, std::int64_t dataPort)
    : rtp_(std::move(device), dataPort),
      castAudioResampleHandle_(std::make_unique<KVAudioResampleHandle>()),
      audioUdpServer_(std::make_unique<KVAudioUdpServer>()) {
    castAudioResampleHandle_->initWithInputSampleRate(44100, 2, 32,
                                                      KVAudioResampleHandle::kFormatFloat, 44100, 2,
                                                      16, KVAudioResampleHandle::kFormatInteger);

    const quint16 port = NetworkPorts::current().localAudio;
    QString error;
    if (audioUdpServer_->start(port, &error)) {
        KVLogInfo("KVAudioUdpServer started on port {}", audioUdpServer_->localPort());
    } else {
        // A failed bind is only logged: the session still exists, but no sound reaches it.
        KVLogError("Failed to start KVAudioUdpServer : {}", error);
    }
    // The server is ours and delivers on our thread, so it never outlives this.
    audioUdpServer_->setOnDataReceived(
        [this](const QByteArray& datagram, const QString&) { onDatagram(datagram); });
}

// The members close the encoder and both sockets as they go.
KVAudioSession::~KVAudioSession() = default;

void KVAudioSession::start() {
    fdkEncoder_ = std::make_unique<FdkAACEncoder>();
    fdkEncoder_->setDelegate(this);
}

void KVAudioSession::stop() {
    if (fdkEncoder_) {
        // The delegate is detached before finish(), so closing the encoder cannot send anything
        // more.
        fdkEncoder_->setDelegate(nullptr);
        fdkEncoder_->finish();
    }
    rtp_.close();
    if (audioUdpServer_) audioUdpServer_->stopAudioUdpServer();
}

quint16 KVAudioSession::localAudioPort() const {
    return audioUdpServer_->localPort();
}

void KVAudioSession::onDatagram(const QByteArray& datagram) {
    // Counted before any check, so datagrams that are dropped while paused or before start() are
    // included.
    ++receivedDatagrams_;
    const std::optional<QByteArray> pcm = castAudioResampleHandle_->resamplePCMData3(datagram);
    if (!pcm || pauseCast_ || !fdkEncoder_) return;
    // One datagram may yield no access unit or several, since the encoder collects PCM into whole
    // granules.
    fdkEncoder_->encode(*pcm);
}

void KVAudioSession::gotAACEncodedData(const QByteArray& frame) {
    RTPPackAndSend(frame);
}

}  // namespace kavora
