#include "mirroring/KVAudioSession.h"

#include <QtEndian>
#include <chrono>

#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "mirroring/KVAudioResampleHandle.h"
#include "mirroring/KVAudioUdpServer.h"

namespace kavora {
namespace {

std::uint64_t monotonicMilliseconds() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

KVAudioSession::KVAudioSession(DevicePtr device, std::int64_t dataPort)
    : mDevice_(std::move(device)),
      dataPort_(dataPort),
      clock_(monotonicMilliseconds),
      audioSocket_(std::make_unique<AsyncUdpSocket>(static_cast<AsyncUdpSocketDelegate*>(this))),
      castAudioResampleHandle_(std::make_unique<KVAudioResampleHandle>()),
      audioUdpServer_(std::make_unique<KVAudioUdpServer>()) {
    if (dataPort_ < 1 || dataPort_ > 65535)
        KVLogError("audio data port {} is out of range: the cast goes on without sound", dataPort_);
    castAudioResampleHandle_->initWithInputSampleRate(44100, 2, 32,
                                                      KVAudioResampleHandle::kFormatFloat, 44100, 2,
                                                      16, KVAudioResampleHandle::kFormatInteger);

    const quint16 port = NetworkPorts::current().localAudio;
    QString error;
    if (audioUdpServer_->start(port, &error)) {
        KVLogInfo("KVAudioUdpServer started on port {}", audioUdpServer_->localPort());
    } else {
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
        fdkEncoder_->setDelegate(nullptr);
        fdkEncoder_->finish();
    }
    if (audioSocket_) audioSocket_->setDelegate(nullptr);
    if (audioUdpServer_) audioUdpServer_->stopAudioUdpServer();
}

quint16 KVAudioSession::localAudioPort() const {
    return audioUdpServer_->localPort();
}

void KVAudioSession::onDatagram(const QByteArray& datagram) {
    ++receivedDatagrams_;
    const std::optional<QByteArray> pcm = castAudioResampleHandle_->resamplePCMData3(datagram);
    if (!pcm || pauseCast_ || !fdkEncoder_) return;
    fdkEncoder_->encode(*pcm);
}

void KVAudioSession::gotAACEncodedData(const QByteArray& frame) {
    RTPPackAndSend(frame);
}

QByteArray KVAudioSession::rtpHeader(std::uint16_t sequence, std::uint32_t timestamp) {
    QByteArray header(kRtpHeaderBytes, '\0');
    auto* p = reinterpret_cast<uchar*>(header.data());
    p[0] = 0x80;  // version 2, no padding, no extension, no contributing sources
    p[1] = 0x60;  // no marker, payload type 96
    qToBigEndian(sequence, p + 2);
    qToBigEndian(timestamp, p + 4);
    p[8] = 0x01;  // SSRC 01 00 00 00
    return header;
}

void KVAudioSession::RTPPackAndSend(const QByteArray& payload) {
    if (payload.size() > kMaxPayloadBytes) {
        KVLogWarn("AAC-ELD access unit of {} bytes is over {}: dropped", payload.size(),
                  kMaxPayloadBytes);
        return;
    }
    if (dataPort_ < 1 || dataPort_ > 65535 || !mDevice_) return;
    const auto timestamp = static_cast<std::uint32_t>(clock_());
    const std::uint16_t sequence = seqno_++;
    const QByteArray packet = rtpHeader(sequence, timestamp) + payload;
    audioSocket_->sendData(packet, mDevice_->mHostIp(), static_cast<quint16>(dataPort_), -1, 0);
}

}  // namespace kavora
