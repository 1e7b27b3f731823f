#pragma once
// The cast's sound: PCM from the virtual audio device (float stereo, 44100 Hz, on the local
// audio port) is converted to 16-bit samples, encoded as AAC-ELD in 480-frame granules and sent,
// one access unit per RTP datagram, to the receiver's audio data port. Nothing comes back.
//
// The mirroring control client creates one session on the receiver's answer to the audio set-up
// (the local port listens from then on), calls start() at once, setPauseCast() from its pause
// control and stop() when the control connection is gone. Main thread only.
#include <QByteArray>
#include <cstdint>
#include <memory>

#include "core/Device.h"
#include "mirroring/AudioRtpSender.h"
#include "mirroring/FdkAACEncoder.h"

namespace kavora {

class KVAudioResampleHandle;
class KVAudioUdpServer;

class KVAudioSession : private FdkAACEncoderDelegate {
public:
    // Largest access unit sent (a 2048-byte datagram less the 12-byte header).
    static constexpr int kMaxPayloadBytes = AudioRtpSender::kMaxPayloadBytes;
    static constexpr int kRtpHeaderBytes = AudioRtpSender::kRtpHeaderBytes;

    // device: the receiver (its address is read at each send); dataPort: the port the receiver
    // named, 1 to 65535 (anything else sends nothing). Listens on NetworkPorts::localAudio.
    KVAudioSession(DevicePtr device, std::int64_t dataPort);
    ~KVAudioSession() override;
    KVAudioSession(const KVAudioSession&) = delete;
    KVAudioSession& operator=(const KVAudioSession&) = delete;

    // Creates the encoder; PCM that arrives before is dropped.
    void start();
    // Closes the encoder and the local port.
    void stop();

    void setPauseCast(bool pause) { pauseCast_ = pause; }
    void setPauseResumeMark(bool pause) { pauseCast_ = pause; }
    bool pauseCast() const { return pauseCast_; }

    // Puts one access unit behind an RTP header and sends it (AudioRtpSender).
    void RTPPackAndSend(const QByteArray& payload) { rtp_.RTPPackAndSend(payload); }
    static QByteArray rtpHeader(std::uint16_t sequence, std::uint32_t timestamp) {
        return AudioRtpSender::rtpHeader(sequence, timestamp);
    }

    std::uint16_t seqno() const { return rtp_.seqno(); }
    void setSeqno(std::uint16_t seqno) { rtp_.setSeqno(seqno); }
    // The local audio port actually bound (0 while not listening).
    quint16 localAudioPort() const;
    // Datagrams taken from the device so far, paused or not.
    std::uint64_t receivedDatagrams() const { return receivedDatagrams_; }

    // Milliseconds for the RTP timestamp (tests fix it).
    void setClock(AudioRtpSender::Clock clock) { rtp_.setClock(std::move(clock)); }

private:
    void gotAACEncodedData(const QByteArray& frame) override;
    void onDatagram(const QByteArray& datagram);

    bool pauseCast_ = false;
    std::uint64_t receivedDatagrams_ = 0;
    AudioRtpSender rtp_;
    std::unique_ptr<KVAudioResampleHandle> castAudioResampleHandle_;
    std::unique_ptr<KVAudioUdpServer> audioUdpServer_;
    std::unique_ptr<FdkAACEncoder> fdkEncoder_;
};

}  // namespace kavora
