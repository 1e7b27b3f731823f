#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "MirrorPackets.h"
#include "RtspTestServer.h"
#include "streamserver/mirror_packet_header.h"
#include "streamserver/mirror_stream_buffer.h"
#include "streamserver/tcpserver.h"
#include "support/TestUtil.h"

using namespace kavora::test;

namespace {

struct ServerDeleter {
    void operator()(tag_tcpserver* server) const { tcpserverDestroy(server); }
};
using Server = std::unique_ptr<tag_tcpserver, ServerDeleter>;

Server startedServer(const PacketRecorder& recorder) {
    Server server(tcpserverCreate(0, recorder.callbacks()));
    EXPECT_EQ(tcpserverStart(server.get()), 0);
    EXPECT_NE(tcpserverGetPort(server.get()), 0);
    return server;
}

}  // namespace

TEST(TcpServer, PacketsOfAConnectionReachTheRecordByteExactAndInOrder) {
    PacketRecorder recorder;
    Server server = startedServer(recorder);
    std::vector<std::string> payloads;
    std::string stream;
    for (unsigned i = 0; i < 40; ++i) {
        payloads.push_back(patternPayload(i % 5 == 0 ? 150000 + i : 1 + i * 97, i));
        stream += mirrorPacket(MIRROR_PACKET_SCREEN_FRAME, payloads.back());
    }
    TestClient client(tcpserverGetPort(server.get()));
    ASSERT_TRUE(client.connected());
    // Writes of odd sizes, so that headers and payloads are cut anywhere.
    for (size_t at = 0; at < stream.size(); at += 7777)
        ASSERT_TRUE(client.send(stream.substr(at, 7777)));
    ASSERT_TRUE(recorder.waitForCount(payloads.size()));
    const auto packets = recorder.packets();
    ASSERT_EQ(packets.size(), payloads.size());
    for (size_t i = 0; i < payloads.size(); ++i) {
        EXPECT_TRUE(packets[i].payload == payloads[i]) << "packet " << i;
        EXPECT_EQ(packets[i].sender, "127.0.0.1");
    }
}

TEST(TcpServer, AnOversizedHeaderClosesItsConnectionOnly) {
    PacketRecorder recorder;
    Server server = startedServer(recorder);
    TestClient bad(tcpserverGetPort(server.get()));
    TestClient good(tcpserverGetPort(server.get()));
    ASSERT_TRUE(bad.send(mirrorHeader(MIRROR_PACKET_SCREEN_FRAME, 0x7fffffff) + "junk"));
    EXPECT_TRUE(bad.closedByPeer());
    ASSERT_TRUE(good.send(mirrorPacket(MIRROR_PACKET_SCREEN_FRAME, "still here")));
    ASSERT_TRUE(recorder.waitForCount(1));
    EXPECT_EQ(recorder.packets()[0].payload, "still here");
    EXPECT_TRUE(waitUntil([&] { return tcpserverOpenConnections(server.get()) == 1; }));
}

TEST(TcpServer, PeersTheFilterRefusesAreClosedUnread) {
    PacketRecorder recorder;
    Server server(tcpserverCreate(0, recorder.callbacks()));
    std::vector<std::string> asked;
    tcpserverSetPeerFilter(
        server.get(),
        [](void* context, const char* ip) {
            static_cast<std::vector<std::string>*>(context)->push_back(ip);
            return 0;
        },
        &asked);
    ASSERT_EQ(tcpserverStart(server.get()), 0);
    TestClient client(tcpserverGetPort(server.get()));
    client.send(mirrorPacket(MIRROR_PACKET_SCREEN_FRAME, "refused"));
    EXPECT_TRUE(client.closedByPeer());
    tcpserverStop(server.get());
    EXPECT_EQ(asked, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(recorder.count(), 0u);
}

// With every slot taken the ninth peer waits in the backlog and is served once a slot frees.
TEST(TcpServer, ANinthPeerWaitsUntilASlotFrees) {
    PacketRecorder recorder;
    Server server = startedServer(recorder);
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < TCPSERVER_MAX_CONNECTIONS; ++i)
        clients.push_back(std::make_unique<TestClient>(tcpserverGetPort(server.get())));
    ASSERT_TRUE(waitUntil(
        [&] { return tcpserverOpenConnections(server.get()) == TCPSERVER_MAX_CONNECTIONS; }));
    TestClient ninth(tcpserverGetPort(server.get()));
    ASSERT_TRUE(ninth.send(mirrorPacket(MIRROR_PACKET_SCREEN_FRAME, "ninth")));
    spin(200);
    EXPECT_EQ(recorder.count(), 0u);
    clients.front()->close();
    ASSERT_TRUE(recorder.waitForCount(1));
    EXPECT_EQ(recorder.packets()[0].payload, "ninth");
}

TEST(TcpServer, StopEndsConnectionsAtOnceAndARestartListensAgain) {
    PacketRecorder recorder;
    Server server(tcpserverCreate(0, recorder.callbacks()));
    const auto idleStop = std::chrono::steady_clock::now();
    tcpserverStop(server.get());  // idle: returns at once
    EXPECT_LT(std::chrono::steady_clock::now() - idleStop, std::chrono::milliseconds(50));

    ASSERT_EQ(tcpserverStart(server.get()), 0);
    EXPECT_EQ(tcpserverStart(server.get()), 0);  // running already
    TestClient client(tcpserverGetPort(server.get()));
    ASSERT_TRUE(waitUntil([&] { return tcpserverOpenConnections(server.get()) == 1; }));
    const auto stop = std::chrono::steady_clock::now();
    tcpserverStop(server.get());
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::milliseconds(500));
    EXPECT_TRUE(client.closedByPeer());
    EXPECT_EQ(tcpserverOpenConnections(server.get()), 0);

    ASSERT_EQ(tcpserverStart(server.get()), 0);
    TestClient again(tcpserverGetPort(server.get()));
    ASSERT_TRUE(again.send(mirrorPacket(MIRROR_PACKET_CAMERA_FRAME, "after restart")));
    ASSERT_TRUE(recorder.waitForCount(1));
    EXPECT_EQ(recorder.packets()[0].type, MIRROR_PACKET_CAMERA_FRAME);
}

TEST(TcpServer, AStartOnATakenPortFailsAndLeavesTheServerIdle) {
    PacketRecorder recorder;
    Server first = startedServer(recorder);
    Server second(tcpserverCreate(tcpserverGetPort(first.get()), recorder.callbacks()));
    EXPECT_EQ(tcpserverStart(second.get()), -1);
    tcpserverStop(second.get());
}
