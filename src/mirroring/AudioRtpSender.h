#pragma once
// The RTP framing of the cast's sound: each encoded access unit goes in one UDP datagram behind
// a 12-byte header (version 2, payload type 96, SSRC 01 00 00 00, the timestamp in milliseconds
// of the monotonic clock) to the receiver's address, read at each send, and its audio data port.
// Nothing comes back. One thread at a time; the socket itself works on the main thread.
#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Device.h"
#include "platform/AsyncUdpSocket.h"

namespace kavora {

class AudioRtpSender : private AsyncUdpSocketDelegate {
public:
    // Largest access unit sent (a 2048-byte datagram less the 12-byte header).
    static constexpr int kMaxPayloadBytes = 2036;
    static constexpr int kRtpHeaderBytes = 12;

    // dataPort: the port the receiver named, 1 to 65535 (anything else sends nothing).
    AudioRtpSender(DevicePtr device, std::int64_t dataPort);
    ~AudioRtpSender() override;
    AudioRtpSender(const AudioRtpSender&) = delete;
    AudioRtpSender& operator=(const AudioRtpSender&) = delete;

    // Puts one access unit behind an RTP header and sends it; units over kMaxPayloadBytes are
    // dropped with a log line.
    void RTPPackAndSend(const QByteArray& payload);
    static QByteArray rtpHeader(std::uint16_t sequence, std::uint32_t timestamp);

    // The sequence number of the next packet; 0 at first.
    std::uint16_t seqno() const { return seqno_; }
    void setSeqno(std::uint16_t seqno) { seqno_ = seqno; }

    // Milliseconds for the RTP timestamp (tests fix it).
    using Clock = std::function<std::uint64_t()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // The socket hears nothing more.
    void close();

private:
    DevicePtr mDevice_;
    std::int64_t dataPort_;
    std::uint16_t seqno_ = 0;
    Clock clock_;
    std::unique_ptr<AsyncUdpSocket> audioSocket_;
};

}  // namespace kavora
