// The service the application runs: both servers around the application's record.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "AudioRecorder.h"
#include "MirrorPackets.h"
#include "RtspTestServer.h"
#include "streamserver/airplay_raopservice.h"
#include "streamserver/mirror_packet_header.h"
#include "support/TestUtil.h"

using namespace kavora::test;

namespace {

// Drives the service over loopback connections and through direct calls of video_process_data, and
// compares what reaches the application's callbacks. An Application supplies the callback record:
// on_video copies each call into a list under a mutex, and the tests read copies of that list, so
// they may poll while the service still delivers. A service goes through init, start, an optional
// stop and destroy, and its ports are read after start because both are requested as 0. The
// Application is declared before the service and outlives it, since the record points back at it.
struct VideoCall {
    int stream;
    int flag;
    std::string bytes;
    std::string sender;
    bool operator==(const VideoCall&) const = default;
};

// The application's record, recording on_video and on_preview_exit.
class Application {
public:
    // The record takes plain function pointers, so the lambdas capture nothing and `user` leads
    // them back to this object. That pointer is fixed here: the Application must stay at its
    // address while the record is in use.
    Application() {
        record_.user = this;
        record_.on_video = [](int stream, const unsigned char* data, uint32_t length, int flag,
                              void* user, const char* ip) {
            auto* self = static_cast<Application*>(user);
            std::lock_guard guard(self->mutex_);
            // The bytes are copied with their length, because a payload may contain zeros and the
            // test reads it after the callback has returned.
            self->video_.push_back(
                {stream, flag, std::string(reinterpret_cast<const char*>(data), length), ip});
        };
        record_.on_preview_exit = [](const char*, void*) {};
        // These audio slots do nothing but have to be set, or the service would run without its
        // RTSP server.
        record_.on_audio_init = [](void*, void*, int, int, int, const char*, int) -> void* {
            return nullptr;
        };
        record_.on_audio_data = [](void*, void*, void*, const char*, const unsigned char*, int,
                                   int) {};
        record_.on_audio_stop = [](void*, void*, void*, const char*, int) {};
    }
    _tag_IFPCallBack* record() { return &record_; }
    std::vector<VideoCall> video() {
        std::lock_guard guard(mutex_);
        return video_;
    }
    std::vector<std::string> peersAsked() {
        std::lock_guard guard(mutex_);
        return peers_;
    }
    // Serves as accept_peer, where the answer 0 refuses the peer. The address is noted first, so a
    // test can see how often the service asked. `user` must be the Application, the same pointer
    // the record carries.
    static int refuse(void* user, const char* ip) {
        auto* self = static_cast<Application*>(user);
        std::lock_guard guard(self->mutex_);
        self->peers_.push_back(ip);
        return 0;
    }

private:
    _tag_IFPCallBack record_{};
    std::mutex mutex_;
    std::vector<VideoCall> video_;
    std::vector<std::string> peers_;
};

// Port 0 lets the system pick a free port, so the tests don't depend on fixed numbers being
// unused.
airplay_raopservice_options anyPorts() {
    airplay_raopservice_options options;
    options.rtsp_port = 0;
    options.mirror_port = 0;
    return options;
}

bool listens(uint16_t port) {
    TestClient client(port);
    return client.connected();
}

}  // namespace

TEST(AirplayRaopService, PacketTypesRouteToTheirStreamAndFlag) {
    // Each row holds a type, then the stream and flag expected for it: the camera is stream 1 and
    // frames have flag 1, so a camera configuration must arrive as stream 1, flag 0.
    const std::vector<std::tuple<int, int, int>> routed = {
        {MIRROR_PACKET_SCREEN_CONFIG, 0, 0},
        {MIRROR_PACKET_SCREEN_FRAME, 0, 1},
        {MIRROR_PACKET_CAMERA_CONFIG, 1, 0},
        {MIRROR_PACKET_CAMERA_FRAME, 1, 1},
    };
    for (const auto& [type, stream, flag] : routed) {
        Application app;
        const unsigned char bytes[] = {1, 2, 3};
        video_process_data(app.record(), "127.0.0.9", bytes, 3, type);
        EXPECT_EQ(app.video(),
                  (std::vector<VideoCall>{{stream, flag, "\x01\x02\x03", "127.0.0.9"}}))
            << std::hex << type;
    }
    // Scrambled frames and types outside the table above must not reach on_video.
    for (const int type : {int(MIRROR_PACKET_SCREEN_FRAME_SCRAMBLED), 0, 0x0102, 0x0202, 0xffff}) {
        Application app;
        const unsigned char bytes[] = {1};
        video_process_data(app.record(), "127.0.0.9", bytes, 1, type);
        EXPECT_TRUE(app.video().empty()) << std::hex << type;
    }
    // A screen configuration of 1024 bytes or more is handed on like any other.
    Application app;
    const std::string big = patternPayload(5000, 3);
    video_process_data(app.record(), "127.0.0.9",
                       reinterpret_cast<const unsigned char*>(big.data()), int(big.size()),
                       MIRROR_PACKET_SCREEN_CONFIG);
    ASSERT_EQ(app.video().size(), 1u);
    EXPECT_EQ(app.video()[0].bytes, big);
}

// Started, the service takes RTSP and the mirror stream; stopped, both ports are free again, and
// a new start listens once more.
TEST(AirplayRaopService, StartListensOnBothPortsAndStopReleasesThem) {
    Application app;
    const airplay_raopservice_options options = anyPorts();
    airplay_raopservice_t service = airplay_raopservice_init_with_options(app.record(), &options);
    ASSERT_TRUE(service);
    // Nothing is bound before start, so the port query still answers 0.
    EXPECT_EQ(airplay_raopservice_rtsp_port(service), 0);
    airplay_raopservice_start(service);
    const uint16_t rtsp = airplay_raopservice_rtsp_port(service);
    const uint16_t mirror = airplay_raopservice_mirror_port(service);
    ASSERT_NE(rtsp, 0);
    ASSERT_NE(mirror, 0);

    TestClient control(rtsp);
    control.send("OPTIONS * RTSP/1.0\r\nCSeq: 3\r\n\r\n");
    // The answer shows that the server has taken this connection, so the stop further down meets
    // an open client.
    ASSERT_EQ(control.answers(1).size(), 1u);
    TestClient stream(mirror);
    const std::string frame = patternPayload(100000, 1);
    // Of the four packets sent at once the scrambled one is dropped, which leaves three calls,
    // expected in sending order.
    stream.send(mirrorPacket(MIRROR_PACKET_SCREEN_CONFIG, "sps-pps") +
                mirrorPacket(MIRROR_PACKET_SCREEN_FRAME_SCRAMBLED, "ignored") +
                mirrorPacket(MIRROR_PACKET_SCREEN_FRAME, frame) +
                mirrorPacket(MIRROR_PACKET_CAMERA_FRAME, "camera"));
    // Packets arrive asynchronously to the test, so it polls for the third call before comparing
    // the whole list.
    ASSERT_TRUE(waitUntil([&] { return app.video().size() == 3; }));
    EXPECT_EQ(app.video(), (std::vector<VideoCall>{{0, 0, "sps-pps", "127.0.0.1"},
                                                   {0, 1, frame, "127.0.0.1"},
                                                   {1, 1, "camera", "127.0.0.1"}}));

    airplay_raopservice_stop(service);
    EXPECT_TRUE(control.closedByPeer());
    EXPECT_TRUE(stream.closedByPeer());
    EXPECT_FALSE(listens(rtsp));
    EXPECT_FALSE(listens(mirror));
    airplay_raopservice_start(service);
    // The ports are asked for again, because with port 0 requested a restart may bind other
    // numbers than the first start.
    EXPECT_TRUE(listens(airplay_raopservice_rtsp_port(service)));
    EXPECT_TRUE(listens(airplay_raopservice_mirror_port(service)));
    // No stop comes first here: destroy has to deal with a service that is still running.
    airplay_raopservice_destroy(service);
}

TEST(AirplayRaopService, PeersTheApplicationRefusesAreClosedOnBothPorts) {
    Application app;
    airplay_raopservice_options options = anyPorts();
    options.accept_peer = Application::refuse;
    airplay_raopservice_t service = airplay_raopservice_init_with_options(app.record(), &options);
    airplay_raopservice_start(service);
    TestClient control(airplay_raopservice_rtsp_port(service));
    control.send("OPTIONS * RTSP/1.0\r\nCSeq: 3\r\n\r\n");
    EXPECT_TRUE(control.closedByPeer());
    TestClient stream(airplay_raopservice_mirror_port(service));
    stream.send(mirrorPacket(MIRROR_PACKET_SCREEN_FRAME, "refused"));
    EXPECT_TRUE(stream.closedByPeer());
    // Destroying the service before the checks means the lists are final when they are read. One
    // entry per port is expected.
    airplay_raopservice_destroy(service);
    EXPECT_EQ(app.peersAsked(), (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}));
    EXPECT_TRUE(app.video().empty());
}

// A record without the audio functions gets no RTSP server; the mirror stream still runs, and
// start and stop leave the missing server alone.
TEST(AirplayRaopService, WithoutAnRtspServerTheMirrorStreamStillRuns) {
    Application app;
    // One missing audio slot is enough. It is cleared before init, which still returns a service,
    // but the RTSP port stays 0 after start.
    app.record()->on_audio_data = nullptr;
    const airplay_raopservice_options options = anyPorts();
    airplay_raopservice_t service = airplay_raopservice_init_with_options(app.record(), &options);
    ASSERT_TRUE(service);
    airplay_raopservice_start(service);
    EXPECT_EQ(airplay_raopservice_rtsp_port(service), 0);
    TestClient stream(airplay_raopservice_mirror_port(service));
    stream.send(mirrorPacket(MIRROR_PACKET_SCREEN_FRAME, "frame"));
    EXPECT_TRUE(waitUntil([&] { return app.video().size() == 1; }));
    airplay_raopservice_stop(service);
    airplay_raopservice_destroy(service);
}

// Null is accepted throughout: start, stop and destroy do nothing, the port query answers 0, and
// init without a record returns null.
TEST(AirplayRaopService, ANullServiceIsLeftAlone) {
    airplay_raopservice_start(nullptr);
    airplay_raopservice_stop(nullptr);
    airplay_raopservice_destroy(nullptr);
    EXPECT_EQ(airplay_raopservice_rtsp_port(nullptr), 0);
    EXPECT_EQ(airplay_raopservice_init_with_options(nullptr, nullptr), nullptr);
}
