/*
 * Runs a KVAudioSession between two real UDP ends on the local machine: PCM datagrams go in at its
 * local audio port, and a fake receiver records the RTP packets that come out. The session binds
 * its local port when constructed, so port settings have to be in place before makeSession(),
 * while start() is called before PCM is fed in. Some tests skip that path and hand payloads
 * straight to RTPPackAndSend(). Because packets arrive asynchronously, tests wait for a minimum
 * count and, where extra packets would be an error, linger before checking the exact number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/NetworkPorts.h"
#include "fakereceiver/FakeRtpRecorder.h"
#include "mirroring/AudioTestUtil.h"
#include "mirroring/KVAudioSession.h"
#include "platform/AsyncUdpSocket.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// A session on an ephemeral local audio port that sends to a fake receiver on 127.0.0.1.
class AudioSession : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port, so parallel runs don't collide.
        NetworkPorts::current().localAudio = 0;
        QString error;
        ASSERT_TRUE(receiver.listen("127.0.0.1", 0, &error)) << error.toStdString();
        device->setMHostIp("127.0.0.1");
    }
    // The port table is shared by the whole process; without the reset, a port changed here would
    // carry over into later tests.
    void TearDown() override { NetworkPorts::reset(); }

    std::unique_ptr<KVAudioSession> makeSession() {
        auto session = std::make_unique<KVAudioSession>(device, receiver.port());
        // The fixed clock value needs more than 32 bits, so the timestamp check also covers the
        // truncation to 0x23456789.
        session->setClock([] { return std::uint64_t(0x123456789); });
        return session;
    }

    // Sends float stereo PCM of this many frames (silence) from a local address.
    void sendPcm(AsyncUdpSocket& from, const KVAudioSession& session, int frames) {
        // A frame is two 4-byte floats, so 480 frames are 3840 bytes, which become one 1920-byte
        // granule after conversion to 16 bits.
        from.sendData(QByteArray(frames * 8, '\0'), "127.0.0.1", session.localAudioPort(), -1, 0);
    }

    bool waitForPackets(std::size_t n) {
        return test::waitUntil([&] { return receiver.count() >= n; }, 10000);
    }

    DevicePtr device = std::make_shared<Device>();
    fake::FakeRtpRecorder receiver;
    // Sockets made inside the tests keep a pointer to this delegate; as a fixture member it
    // outlives them.
    AsyncUdpSocketDelegate quiet;
};

}  // namespace

TEST_F(AudioSession, PacketsCarryTheRtpHeaderAndWrapTheirSequence) {
    auto session = makeSession();
    EXPECT_EQ(session->seqno(), 0);  // the first packet carries 0
    session->setSeqno(65534);
    session->RTPPackAndSend("a");
    session->RTPPackAndSend("bb");
    session->RTPPackAndSend("ccc");
    ASSERT_TRUE(waitForPackets(3));

    const auto packets = receiver.packets();
    const std::uint16_t sequences[] = {65534, 65535, 0};
    const QByteArray payloads[] = {"a", "bb", "ccc"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& p = packets[std::size_t(i)];
        EXPECT_EQ(p.versionByte, 0x80);    // version 2, no padding, extension or CSRC
        EXPECT_EQ(p.markerAndType, 0x60);  // no marker, payload type 96
        EXPECT_EQ(p.sequence, sequences[i]);
        EXPECT_EQ(p.timestamp, 0x23456789u);  // the clock's milliseconds, low 32 bits
        EXPECT_EQ(p.ssrc, QByteArray::fromHex("01000000"));
        EXPECT_EQ(p.payload, payloads[i]);
        EXPECT_EQ(p.datagram.size(), 12 + payloads[i].size());
    }
    EXPECT_EQ(session->seqno(), 1);
}

TEST_F(AudioSession, AccessUnitsOverTheLimitAreDropped) {
    test::CapturedLog log;
    auto session = makeSession();
    session->RTPPackAndSend(QByteArray(2037, 'x'));
    EXPECT_TRUE(log.has("AAC-ELD access unit of 2037 bytes is over 2036: dropped"));
    session->RTPPackAndSend(QByteArray(2036, 'y'));
    ASSERT_TRUE(waitForPackets(1));
    // Leaves time for a wrongly sent 2037-byte unit to arrive before the exact count.
    test::spin(100);
    const auto packets = receiver.packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].datagram.size(), 2048);
    EXPECT_EQ(packets[0].sequence, 0);  // the dropped unit took no sequence number
}

TEST_F(AudioSession, DevicePcmBecomesOnePacketPerGranuleExceptWhilePaused) {
    auto session = makeSession();
    session->start();
    AsyncUdpSocket device(&quiet);
    ASSERT_TRUE(device.bindToPort(0, {"127.0.0.1", false}));

    sendPcm(device, *session, 480);  // one granule
    ASSERT_TRUE(waitForPackets(1));
    sendPcm(device, *session, 960);  // two in one datagram
    ASSERT_TRUE(waitForPackets(3));

    session->setPauseCast(true);
    EXPECT_TRUE(session->pauseCast());
    for (int i = 0; i < 10; ++i)
        sendPcm(device, *session, 480);
    // 12 is the two datagrams sent before the pause plus the ten during it. Resuming before all
    // ten were received could let a late one through as sound and add a packet.
    ASSERT_TRUE(test::waitUntil([&] { return session->receivedDatagrams() == 12; }, 10000));
    session->setPauseResumeMark(false);
    sendPcm(device, *session, 480);
    ASSERT_TRUE(waitForPackets(4));
    test::spin(100);
    const auto packets = receiver.packets();
    ASSERT_EQ(packets.size(), 4u);
    // Consecutive numbers 0 to 3 show that the paused sound used up no sequence number.
    for (std::size_t i = 0; i < packets.size(); ++i)
        EXPECT_EQ(packets[i].sequence, i);
}

TEST_F(AudioSession, OnlyTheLoopbackAddressFeedsTheCast) {
    test::CapturedLog log;
    auto session = makeSession();
    session->start();
    AsyncUdpSocket stranger(&quiet), device(&quiet);
    ASSERT_TRUE(stranger.bindToPort(0, {"127.0.0.2", false}));
    ASSERT_TRUE(device.bindToPort(0, {"127.0.0.1", false}));
    // Sent first and two granules long: had it been accepted, the receiver would count three
    // packets instead of one.
    sendPcm(stranger, *session, 960);
    sendPcm(device, *session, 480);
    ASSERT_TRUE(waitForPackets(1));
    test::spin(200);
    EXPECT_EQ(receiver.count(), 1u);
    EXPECT_TRUE(log.has("KVAudioUdpServer drops datagrams from 127.0.0.2"));
}

TEST_F(AudioSession, StopWithoutStartClosesTheLocalPort) {
    test::CapturedLog log;
    auto session = makeSession();
    ASSERT_NE(session->localAudioPort(), 0);
    EXPECT_TRUE(log.has("KVAudioUdpServer started on port "));
    session->stop();
    EXPECT_EQ(session->localAudioPort(), 0);
    EXPECT_TRUE(log.has("KVAudioUdpServer has been stopped and unbound."));
    session->stop();
    EXPECT_TRUE(log.has("KVAudioUdpServer is not running."));
}

TEST_F(AudioSession, ABusyLocalPortLeavesTheCastWithoutSound) {
    test::CapturedLog log;
    auto first = makeSession();
    // The first session still holds this port, so the second one's bind has to fail; first must
    // stay alive until then.
    NetworkPorts::current().localAudio = first->localAudioPort();
    auto second = makeSession();
    EXPECT_EQ(second->localAudioPort(), 0);
    EXPECT_TRUE(log.has("Failed to start KVAudioUdpServer : "));
}

TEST_F(AudioSession, ADataPortOutOfRangeSendsNothing) {
    test::CapturedLog log;
    KVAudioSession session(device, 65536 + receiver.port());  // its low 16 bits are a real port
    EXPECT_TRUE(log.has("audio data port"));
    session.RTPPackAndSend("a");
    test::spin(200);
    EXPECT_EQ(receiver.count(), 0u);
}
