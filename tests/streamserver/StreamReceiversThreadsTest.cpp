// The RTP receiver and the mirror-stream server under several threads (run under
// ThreadSanitizer): events posted while audio streams, and stops while peers stream.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AudioRecorder.h"
#include "MirrorPackets.h"
#include "RtspTestServer.h"
#include "fakereceiver/FakeAudioStream.h"
#include "streamserver/logger.h"
#include "streamserver/mirror_packet_header.h"
#include "streamserver/raop_rtp.h"
#include "streamserver/tcpserver.h"
#include "support/TestUtil.h"

using namespace kavora::test;

TEST(StreamReceiversThreads, EventsPostedWhileAudioStreamsThenAStop) {
    logger_t* logger = logger_init();
    AudioRecorder recorder;
    raop_rtp_t* rtp = raop_rtp_init(logger, recorder.callbacks(), 4);
    raop_rtp_accept_any_remote(rtp);
    unsigned short control = 0, timing = 0, data = 0;
    ASSERT_EQ(raop_rtp_start(rtp, 1, 0, 0, &control, &timing, &data), 0);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        kavora::fake::UdpSender udp;
        for (std::uint16_t seq = 0; !done; ++seq) {
            udp.send("127.0.0.1", data, kavora::fake::rtpPacket(seq, seq, 1, "audio"));
            udp.send("127.0.0.1", timing, kavora::fake::rtpPacket(seq, seq, 1, "timing"));
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    for (int i = 0; i < 200; ++i) {
        raop_rtp_set_volume(rtp, -float(i % 50));
        raop_rtp_set_metadata(rtp, "meta", 4);
        raop_rtp_set_progress(rtp, 1, std::uint32_t(i), 300);
        if (i % 20 == 0) raop_rtp_flush(rtp, -1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(recorder.waitFor("process", 10));
    raop_rtp_stop(rtp);
    done = true;
    sender.join();
    EXPECT_EQ(recorder.calls("destroy").size(), 1u);
    raop_rtp_free(rtp);
    logger_free(logger);
}

TEST(StreamReceiversThreads, MirrorServerStopsWhilePeersStream) {
    PacketRecorder recorder;
    tag_tcpserver* server = tcpserverCreate(0, recorder.callbacks());
    ASSERT_EQ(tcpserverStart(server), 0);
    const uint16_t port = tcpserverGetPort(server);
    std::atomic<bool> done{false};
    std::vector<std::thread> peers;
    for (int t = 0; t < 3; ++t)
        peers.emplace_back([&, t] {
            while (!done) {
                TestClient client(port);
                if (!client.connected()) return;
                for (int i = 0; i < 20 && !done; ++i)
                    if (!client.send(mirrorPacket(MIRROR_PACKET_SCREEN_FRAME,
                                                  patternPayload(3000, unsigned(t * 100 + i)))))
                        break;
            }
        });
    EXPECT_TRUE(recorder.waitForCount(20));
    tcpserverStop(server);
    done = true;
    for (std::thread& peer : peers)
        peer.join();
    EXPECT_EQ(tcpserverOpenConnections(server), 0);
    tcpserverDestroy(server);
}
