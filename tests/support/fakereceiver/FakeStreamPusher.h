#pragma once
// The receiver's back channel towards the sender's inbound stream server: an RTSP client that
// sets up the screen stream (SETUP 110) and audio (SETUP 96) with property-list bodies, pushes
// screen and camera packets behind their 128-byte header on the mirror port, sends RTP audio to
// the data port it was given, and ends with TEARDOWN 110 or 119. Blocking sockets on loopback
// addresses; plain C++, so that tests drive it from any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fakereceiver/FakeAudioStream.h"

namespace kavora::fake {

// An H.264 byte stream (start codes) cut the way a receiver pushes it: the parameter sets as
// one configuration buffer, then one buffer per picture (with the units that precede it).
struct H264Clip {
    std::string config;
    std::vector<std::string> frames;
};
H264Clip splitAnnexB(const std::string& stream);
// frames pictures of ffmpeg's test pattern encoded by libx264 (one slice per picture, in-band
// parameter sets); nullopt when ffmpeg fails.
std::optional<std::string> encodeTestClip(int frames, int width = 320, int height = 240);

struct AudioPorts {
    std::uint16_t data = 0;
    std::uint16_t control = 0;
};

class FakeStreamPusher {
public:
    // from: the loopback address the receiver's sockets are bound to.
    explicit FakeStreamPusher(std::string from = "127.0.0.1");
    ~FakeStreamPusher();
    FakeStreamPusher(const FakeStreamPusher&) = delete;
    FakeStreamPusher& operator=(const FakeStreamPusher&) = delete;

    bool connect(const std::string& host, std::uint16_t rtspPort);
    // The status line and body of the last answer, for failure messages.
    const std::string& lastAnswer() const { return lastAnswer_; }

    bool options();
    // The mirror port the answer announced.
    std::optional<std::uint16_t> setupScreen();
    // With an audio format (0x1000: raw PCM) or without one (AAC-ELD).
    std::optional<AudioPorts> setupAudio(std::optional<std::uint64_t> audioFormat);
    // TEARDOWN naming the stream type; true when the answer says "Connection: close" and the
    // server then ends the connection.
    bool teardown(std::uint64_t type);

    bool openMirror(std::uint16_t port);
    bool pushPacket(std::uint16_t type, const std::string& payload);
    void closeMirror();

    // One RTP packet to the data port; sequence numbers count up from 0.
    bool sendAudio(std::uint16_t dataPort, const std::string& payload);

private:
    bool request(const std::string& method, const std::string& body, std::string* answerBody,
                 std::string* headers);

    std::string from_;
    std::string host_;
    int rtsp_ = -1;
    int mirror_ = -1;
    int cseq_ = 0;
    std::uint16_t sequence_ = 0;
    std::uint32_t timestamp_ = 0;
    UdpSender audio_;
    std::string buffer_;
    std::string lastAnswer_;
};

}  // namespace kavora::fake
