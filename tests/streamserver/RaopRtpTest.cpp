#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AudioRecorder.h"
#include "RtspTestServer.h"
#include "fakereceiver/FakeAudioStream.h"
#include "streamserver/aac_eld.h"
#include "streamserver/logger.h"
#include "streamserver/raop_buffer.h"
#include "streamserver/raop_rtp.h"
#include "support/TestUtil.h"

using namespace kavora::test;
using kavora::fake::UdpSender;

namespace {

struct LoggerDeleter {
    void operator()(logger_t* logger) const { logger_free(logger); }
};
struct RtpDeleter {
    void operator()(raop_rtp_t* rtp) const { raop_rtp_free(rtp); }
};

struct Ports {
    unsigned short control = 0, timing = 0, data = 0;
};

class RaopRtp : public ::testing::Test {
protected:
    raop_rtp_t* make(int codec) {
        rtp_.reset(raop_rtp_init(logger_.get(), recorder_.callbacks(), codec));
        return rtp_.get();
    }
    Ports start() {
        Ports ports;
        EXPECT_EQ(raop_rtp_start(rtp_.get(), 1, 0, 0, &ports.control, &ports.timing, &ports.data),
                  0);
        return ports;
    }
    void allow(const char* address) {
        unsigned char bytes[4];
        ASSERT_EQ(
            std::sscanf(address, "%hhu.%hhu.%hhu.%hhu", &bytes[0], &bytes[1], &bytes[2], &bytes[3]),
            4);
        raop_rtp_set_remote(rtp_.get(), bytes, 4);
    }

    std::unique_ptr<logger_t, LoggerDeleter> logger_{logger_init()};
    AudioRecorder recorder_;
    std::unique_ptr<raop_rtp_t, RtpDeleter> rtp_;
};

}  // namespace

TEST_F(RaopRtp, RawAudioComesOutInOrderFromThePeerWithItsAddress) {
    make(4);
    allow("127.0.0.1");
    const Ports ports = start();
    EXPECT_NE(ports.control, 0);
    EXPECT_NE(ports.timing, 0);
    EXPECT_NE(ports.data, 0);
    ASSERT_TRUE(recorder_.waitFor("init", 1));
    const AudioCall init = recorder_.calls("init").at(0);
    EXPECT_EQ(init.numbers, (std::vector<std::uint32_t>{16, 2, 44100}));
    EXPECT_EQ(init.sender, "127.0.0.1");
    EXPECT_EQ(init.codec, 4);

    UdpSender sender("127.0.0.1");
    // Out of order within the window: the receiver waits for none (no resend is ever asked for
    // without the sender's control port), so 3 before 2 gives silence for 2.
    for (const unsigned seq : {1u, 3u, 2u, 4u})
        ASSERT_TRUE(sender.send("127.0.0.1", ports.data,
                                kavora::fake::rtpPacket(std::uint16_t(seq), seq * 480, 9,
                                                        "pcm" + std::to_string(seq))));
    ASSERT_TRUE(recorder_.waitFor("process", 4));
    std::vector<std::string> got;
    for (const AudioCall& call : recorder_.calls("process")) {
        got.push_back(call.bytes.find_first_not_of('\0') == std::string::npos ? "silence"
                                                                              : call.bytes);
        EXPECT_EQ(call.sender, "127.0.0.1");
        EXPECT_EQ(call.codec, 4);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"pcm1", "silence", "pcm3", "pcm4"}));
    raop_rtp_stop(rtp_.get());
    const auto destroyed = recorder_.calls("destroy");
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].sender, "127.0.0.1");
    EXPECT_TRUE(recorder_.calls("process with a wrong handle").empty());
}

TEST_F(RaopRtp, DatagramsFromAnotherAddressAreIgnored) {
    make(4);
    allow("127.0.0.2");
    const Ports ports = start();
    UdpSender stranger("127.0.0.1");
    UdpSender peer("127.0.0.2");
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(stranger.send("127.0.0.1", ports.data,
                              kavora::fake::rtpPacket(1, 0, 1, "from a stranger")));
    ASSERT_TRUE(
        stranger.send("127.0.0.1", ports.control, kavora::fake::rtpPacket(2, 0, 1, "control")));
    ASSERT_TRUE(
        peer.send("127.0.0.1", ports.data, kavora::fake::rtpPacket(5, 0, 1, "from the peer")));
    ASSERT_TRUE(recorder_.waitFor("process", 1));
    spin(50);
    const auto calls = recorder_.calls("process");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].bytes, "from the peer");
    EXPECT_EQ(calls[0].sender, "127.0.0.2");
}

// Events posted before the thread first looks reach the record together, in the fixed order,
// with the volume clamped and a volume that is not a number ignored.
TEST_F(RaopRtp, EventsArriveInTheirOrderWithTheVolumeClamped) {
    make(4);
    raop_rtp_set_progress(rtp_.get(), 1, 2, 3);
    raop_rtp_remote_control_id(rtp_.get(), "id", "remote");
    raop_rtp_set_coverart(rtp_.get(), "jpeg", 4);
    raop_rtp_set_coverart(rtp_.get(), "", 0);  // ignored
    raop_rtp_set_metadata(rtp_.get(), "dmap", 4);
    raop_rtp_flush(rtp_.get(), 500);
    raop_rtp_set_volume(rtp_.get(), 3.0f);
    raop_rtp_set_volume(rtp_.get(), std::numeric_limits<float>::quiet_NaN());
    start();
    ASSERT_TRUE(recorder_.waitFor("progress", 1));
    std::vector<std::string> order;
    for (const AudioCall& call : recorder_.calls())
        order.push_back(call.slot);
    EXPECT_EQ(order, (std::vector<std::string>{"init", "volume", "flush", "metadata", "coverart",
                                               "remote", "progress"}));
    EXPECT_EQ(recorder_.calls("volume")[0].volume, 0.0f);
    EXPECT_EQ(recorder_.calls("coverart")[0].bytes, "jpeg");
    EXPECT_EQ(recorder_.calls("remote")[0].sender, "id/remote");
    EXPECT_EQ(recorder_.calls("progress")[0].numbers, (std::vector<std::uint32_t>{1, 2, 3}));

    for (const auto& [posted, delivered] :
         std::vector<std::pair<float, float>>{{-200.0f, -144.0f},
                                              {-30.5f, -30.5f},
                                              {std::numeric_limits<float>::infinity(), -30.5f}}) {
        raop_rtp_set_volume(rtp_.get(), posted);
        if (std::isfinite(posted)) {
            ASSERT_TRUE(recorder_.waitFor("volume", recorder_.calls("volume").size() + 1));
        } else {
            spin(30);
        }
        EXPECT_EQ(recorder_.calls("volume").back().volume, delivered) << posted;
    }
}

// A flush posted while packets stream makes the packets before its number late.
TEST_F(RaopRtp, AFlushMakesEarlierPacketsLate) {
    make(4);
    allow("127.0.0.1");
    const Ports ports = start();
    UdpSender sender;
    ASSERT_TRUE(sender.send("127.0.0.1", ports.data, kavora::fake::rtpPacket(10, 0, 1, "a")));
    ASSERT_TRUE(recorder_.waitFor("process", 1));
    raop_rtp_flush(rtp_.get(), 500);
    ASSERT_TRUE(recorder_.waitFor("flush", 1));
    ASSERT_TRUE(sender.send("127.0.0.1", ports.data, kavora::fake::rtpPacket(11, 0, 1, "late")));
    ASSERT_TRUE(sender.send("127.0.0.1", ports.data, kavora::fake::rtpPacket(500, 0, 1, "b")));
    ASSERT_TRUE(recorder_.waitFor("process", 2));
    spin(30);
    const auto calls = recorder_.calls("process");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].bytes, "b");
}

// AAC-ELD from fdk-aac's encoder decodes to frames of 1920 bytes that carry the tone sent.
TEST_F(RaopRtp, AacEldAudioDecodesToTheToneSent) {
    make(RAOP_CODEC_AAC_ELD);
    allow("127.0.0.1");
    const Ports ports = start();
    const auto tone = kavora::fake::stereoTone(1000.0, 480 * 60);
    const auto units = kavora::fake::encodeAacEld(tone);
    ASSERT_GT(units.size(), 50u);
    UdpSender sender;
    for (size_t i = 0; i < units.size(); ++i) {
        ASSERT_TRUE(sender.send("127.0.0.1", ports.data,
                                kavora::fake::rtpPacket(std::uint16_t(65500 + i),
                                                        std::uint32_t(i * 480), 7, units[i])));
        if (i % 8 == 7) spin(2);  // a pace the loopback keeps every datagram at
    }
    ASSERT_TRUE(recorder_.waitFor("process", units.size()));
    for (const AudioCall& call : recorder_.calls("process"))
        EXPECT_EQ(call.bytes.size(), size_t(AAC_ELD_FRAME_BYTES));
    std::vector<std::int16_t> pcm = recorder_.pcm();
    // Past the decoder's start-up, the tone stands far above a frequency that was not sent.
    pcm.erase(pcm.begin(), pcm.begin() + 480 * 2 * 4);
    const double sent = kavora::fake::toneLevel(pcm, 1000.0);
    const double other = kavora::fake::toneLevel(pcm, 3100.0);
    EXPECT_GT(sent, 0.25);
    EXPECT_LT(other, sent / 50);
}

TEST_F(RaopRtp, AStartWhileRunningIsRefusedAndAStoppedReceiverStartsAnew) {
    make(4);
    start();
    Ports again;
    EXPECT_EQ(raop_rtp_start(rtp_.get(), 1, 0, 0, &again.control, &again.timing, &again.data), 1);
    EXPECT_EQ(again.data, 0);
    raop_rtp_stop(rtp_.get());
    raop_rtp_stop(rtp_.get());  // stopped already: nothing
    EXPECT_EQ(recorder_.calls("destroy").size(), 1u);
    start();
    ASSERT_TRUE(recorder_.waitFor("init", 2));
}

// The stream-socket form: one peer's framed packets, each in the next turn, without audio_init;
// a frame that does not start with "$" and channel 0 ends the stream.
TEST_F(RaopRtp, FramedPacketsOverAStreamSocket) {
    make(4);
    allow("127.0.0.1");
    Ports ports;
    ASSERT_EQ(raop_rtp_start(rtp_.get(), 0, 0, 0, &ports.control, &ports.timing, &ports.data), 0);
    EXPECT_EQ(ports.control, 0);
    EXPECT_EQ(ports.timing, 0);
    ASSERT_NE(ports.data, 0);
    auto framed = [](const std::string& packet) {
        return std::string("$") + '\0' + char(packet.size() >> 8) + char(packet.size() & 0xff) +
               packet;
    };
    TestClient client(ports.data);
    ASSERT_TRUE(client.connected());
    // Numbers out of order do not matter here: each packet takes the next turn.
    const std::string stream = framed(kavora::fake::rtpPacket(9, 0, 1, "first")) +
                               framed(kavora::fake::rtpPacket(3, 0, 1, "second")) +
                               framed(kavora::fake::rtpPacket(7, 0, 1, std::string(1500, 'x')));
    for (size_t at = 0; at < stream.size(); at += 700)
        ASSERT_TRUE(client.send(stream.substr(at, 700)));
    // This form has no stream handle: the recorder marks the slots' null handle as wrong.
    ASSERT_TRUE(recorder_.waitFor("process with a wrong handle", 3));
    client.send(std::string("X\0\0\0", 4));
    ASSERT_TRUE(recorder_.waitFor("destroy with a wrong handle", 1));
    const auto calls = recorder_.calls();
    EXPECT_TRUE(recorder_.calls("init").empty());
    std::vector<std::string> audio;
    for (const AudioCall& call : calls)
        if (call.slot.rfind("process", 0) == 0) audio.push_back(call.bytes.substr(0, 6));
    EXPECT_EQ(audio, (std::vector<std::string>{"first", "second", "xxxxxx"}));
}
