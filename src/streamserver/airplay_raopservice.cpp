#include "streamserver/airplay_raopservice.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "streamserver/mirror_packet_header.h"
#include "streamserver/raop.h"
#include "streamserver/raop_callbacks.h"
#include "streamserver/tcpserver.h"

namespace {

constexpr int kMaxRtspConnections = 48;
constexpr int kLogEverything = 8;

std::atomic<uint16_t> gRtspPort{51040};
std::atomic<uint16_t> gMirrorPort{51030};

}  // namespace

struct airplay_raopservice_s {
    raop_t* raop = nullptr;
    tag_tcpserver* mirror = nullptr;
    raop_callbacks_t callbacks{};
    std::mutex mutex;  // serialises start and stop
    _tag_IFPCallBack* application = nullptr;
    airplay_raopservice_options options{};
    unsigned short rtsp_bound = 0;
};

namespace {

void printLog(void*, int level, const char* message) {
    std::printf("RAOP LOG(%d): %s\n", level, message);
}

int acceptPeer(void* context, const char* senderIp) {
    const auto* service = static_cast<const airplay_raopservice_s*>(context);
    return service->options.accept_peer(service->application->user, senderIp);
}

void routePacket(void* opaque, const char* senderIp, const unsigned char* data, int length,
                 int type) {
    video_process_data(static_cast<const airplay_raopservice_s*>(opaque)->application, senderIp,
                       data, length, type);
}

}  // namespace

void airplay_raopservice_set_ports(uint16_t rtspPort, uint16_t mirrorPort) {
    gRtspPort = rtspPort;
    gMirrorPort = mirrorPort;
}

airplay_raopservice_t airplay_raopservice_init(_tag_IFPCallBack* callbacks) {
    airplay_raopservice_options options;
    options.rtsp_port = gRtspPort;
    options.mirror_port = gMirrorPort;
    return airplay_raopservice_init_with_options(callbacks, &options);
}

airplay_raopservice_t airplay_raopservice_init_with_options(
    _tag_IFPCallBack* callbacks, const airplay_raopservice_options* options) {
    if (!callbacks || !options) return nullptr;
    airplay_raopservice_s* service = new (std::nothrow) airplay_raopservice_s;
    if (!service) return nullptr;
    service->application = callbacks;
    service->options = *options;
    service->options.pem_key = nullptr;  // the text is not kept beyond the server's creation
    raop_callbacks_fill(&service->callbacks, callbacks);

    service->raop = raop_init(kMaxRtspConnections, &service->callbacks, options->pem_key);
    service->mirror = tcpserverCreate(options->mirror_port, &service->callbacks);
    if (service->mirror) {
        tcpserverSetPacketSink(service->mirror, routePacket, service);
        if (options->accept_peer) tcpserverSetPeerFilter(service->mirror, acceptPeer, service);
    }
    if (service->raop) {
        raop_set_log_level(service->raop, kLogEverything);
        raop_set_log_callback(service->raop, printLog, nullptr);
        if (options->accept_peer) raop_set_peer_filter(service->raop, acceptPeer, service);
        std::printf("\n\n--[%d] VuvAzer init success.\n", options->mirror_port);
    } else {
        std::printf("\n\n--[%d] VuvAzer init falied.\n", options->mirror_port);
    }
    return service;
}

void airplay_raopservice_start(airplay_raopservice_t service) {
    if (!service) return;
    std::lock_guard guard(service->mutex);
    if (service->mirror) tcpserverStart(service->mirror);
    const uint16_t mirrorPort = service->mirror ? tcpserverGetPort(service->mirror) : 0;
    int result = -1;
    if (service->raop) {
        raop_set_mirror_port(service->raop, mirrorPort);
        unsigned short port = service->options.rtsp_port;
        result =
            raop_start(service->raop, &port, reinterpret_cast<const char*>(service->options.hwaddr),
                       sizeof service->options.hwaddr, nullptr);
        if (result >= 0) service->rtsp_bound = port;
    }
    if (result < 0)
        std::printf("--[%d] VuvAzer start failed.\n\n\n", service->options.rtsp_port);
    else
        std::printf("--[%d] VuvAzer start success.\n\n\n", service->rtsp_bound);
}

void airplay_raopservice_stop(airplay_raopservice_t service) {
    if (!service) return;
    std::lock_guard guard(service->mutex);
    if (service->mirror) tcpserverStop(service->mirror);
    if (service->raop) raop_stop(service->raop);
    service->rtsp_bound = 0;
}

void airplay_raopservice_destroy(airplay_raopservice_t service) {
    if (!service) return;
    airplay_raopservice_stop(service);
    tcpserverDestroy(service->mirror);
    raop_free(service->raop);
    delete service;
}

uint16_t airplay_raopservice_rtsp_port(airplay_raopservice_t service) {
    if (!service) return 0;
    std::lock_guard guard(service->mutex);
    return service->rtsp_bound;
}

uint16_t airplay_raopservice_mirror_port(airplay_raopservice_t service) {
    if (!service || !service->mirror) return 0;
    std::lock_guard guard(service->mutex);
    return tcpserverGetPort(service->mirror);
}

void video_process_data(const _tag_IFPCallBack* application, const char* senderIp,
                        const unsigned char* data, int length, int type) {
    if (!application || !application->on_video || length < 0) return;
    const uint32_t size = static_cast<uint32_t>(length);
    switch (type) {
        case MIRROR_PACKET_SCREEN_CONFIG:
            std::printf("------00000------play sps pps %d--------\n", length);
            application->on_video(0, data, size, 0, application->user, senderIp);
            break;
        case MIRROR_PACKET_SCREEN_FRAME:
            application->on_video(0, data, size, 1, application->user, senderIp);
            break;
        case MIRROR_PACKET_CAMERA_CONFIG:
            application->on_video(1, data, size, 0, application->user, senderIp);
            break;
        case MIRROR_PACKET_CAMERA_FRAME:
            application->on_video(1, data, size, 1, application->user, senderIp);
            break;
        default:
            break;
    }
}
