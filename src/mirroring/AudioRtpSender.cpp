/*
 * Wraps each encoded access unit in an RTP header and passes it to a UDP socket. A unit that is
 * too large, or that has no device or valid port to go to, is dropped before it takes a sequence
 * number, so it leaves no gap in the numbering.
 */
#include "mirroring/AudioRtpSender.h"

#include <QtEndian>
#include <chrono>

#include "core/Logger.h"

namespace kavora {
namespace {

std::uint64_t monotonicMilliseconds() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

AudioRtpSender::AudioRtpSender(DevicePtr device, std::int64_t dataPort)
    : mDevice_(std::move(device)),
      dataPort_(dataPort),
      clock_(monotonicMilliseconds),
      audioSocket_(std::make_unique<AsyncUdpSocket>(static_cast<AsyncUdpSocketDelegate*>(this))) {
    // Tested on the full 64-bit value: cut to 16 bits, 65537 would pass as port 1.
    if (dataPort_ < 1 || dataPort_ > 65535)
        KVLogError("audio data port {} is out of range: the cast goes on without sound", dataPort_);
}

AudioRtpSender::~AudioRtpSender() = default;

void AudioRtpSender::close() {
    if (audioSocket_) audioSocket_->setDelegate(nullptr);
}

QByteArray AudioRtpSender::rtpHeader(std::uint16_t sequence, std::uint32_t timestamp) {
    QByteArray header(kRtpHeaderBytes, '\0');
    auto* p = reinterpret_cast<uchar*>(header.data());
    p[0] = 0x80;  // version 2, no padding, no extension, no contributing sources
    p[1] = 0x60;  // no marker, payload type 96
    // Both fields are in network byte order: sequence 258 becomes 01 02, and timestamp 2571
    // becomes 00 00 0A 0B.
    qToBigEndian(sequence, p + 2);
    qToBigEndian(timestamp, p + 4);
    p[8] = 0x01;  // SSRC 01 00 00 00
    return header;
}

void AudioRtpSender::RTPPackAndSend(const QByteArray& payload) {
    if (payload.size() > kMaxPayloadBytes) {
        KVLogWarn("AAC-ELD access unit of {} bytes is over {}: dropped", payload.size(),
                  kMaxPayloadBytes);
        return;
    }
    if (dataPort_ < 1 || dataPort_ > 65535 || !mDevice_) return;
    // Only the low 32 bits are kept, so the timestamp wraps after about 49.7 days; the sequence
    // number wraps from 65535 to 0.
    const auto timestamp = static_cast<std::uint32_t>(clock_());
    const std::uint16_t sequence = seqno_++;
    const QByteArray packet = rtpHeader(sequence, timestamp) + payload;
    audioSocket_->sendData(packet, mDevice_->mHostIp(), static_cast<quint16>(dataPort_), -1, 0);
}

}  // namespace kavora
