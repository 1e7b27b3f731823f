#pragma once
// The receiver's audio towards the sender's stream server: a stereo tone as 16-bit PCM, the
// same encoded as AAC-ELD access units (44100 Hz, 480 samples a frame, raw) with fdk-aac, RTP
// packets around them, and a UDP socket that sends them from a chosen loopback address.
// Plain C++, so that thread tests can use it without an event loop.
#include <cstdint>
#include <string>
#include <vector>

namespace kavora::fake {

inline constexpr int kAudioRate = 44100;
inline constexpr int kEldFrameSamples = 480;

// frames of a stereo sine tone (both channels alike), 16-bit, at half of full scale.
std::vector<std::int16_t> stereoTone(double frequency, int frames, int rate = kAudioRate);

// One AAC-ELD access unit for each 480 frames of the PCM (after the encoder's delay, so there
// are a few fewer units than frames/480); empty when the encoder cannot be set up.
std::vector<std::string> encodeAacEld(const std::vector<std::int16_t>& stereoPcm);

// An RTP packet: version 2, payload type 96, the sequence number, timestamp and SSRC.
std::string rtpPacket(std::uint16_t sequence, std::uint32_t timestamp, std::uint32_t ssrc,
                      const std::string& payload, std::uint8_t payloadType = 96);

// The level (0..1 of full scale) of one frequency in the left channel of interleaved stereo
// 16-bit PCM, by the Goertzel filter over all of it.
double toneLevel(const std::vector<std::int16_t>& stereoPcm, double frequency,
                 int rate = kAudioRate);

class UdpSender {
public:
    // Bound to fromAddress (a loopback address) on an ephemeral port.
    explicit UdpSender(const std::string& fromAddress = "127.0.0.1");
    ~UdpSender();
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;
    bool ok() const { return fd_ >= 0; }
    bool send(const std::string& toAddress, std::uint16_t port, const std::string& datagram);

private:
    int fd_ = -1;
};

}  // namespace kavora::fake
