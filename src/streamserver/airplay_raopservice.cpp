// Stand-in until the inbound stream server is built: services are allocated and released, but
// nothing listens, so the application's port check finds both ports free.
#include "streamserver/airplay_raopservice.h"

#include <atomic>
#include <cstdio>

struct airplay_raopservice_s {
    _tag_IFPCallBack* callbacks;
    uint16_t rtspPort;
    uint16_t mirrorPort;
};

namespace {

std::atomic<uint16_t> gRtspPort{51040};
std::atomic<uint16_t> gMirrorPort{51030};
std::atomic<bool> gToldNotBuilt{false};

}  // namespace

void airplay_raopservice_set_ports(uint16_t rtspPort, uint16_t mirrorPort) {
    gRtspPort = rtspPort;
    gMirrorPort = mirrorPort;
}

airplay_raopservice_t airplay_raopservice_init(_tag_IFPCallBack* callbacks) {
    if (!gToldNotBuilt.exchange(true))
        std::fprintf(stderr, "airplay_raopservice: inbound stream server not built yet\n");
    return new airplay_raopservice_s{callbacks, gRtspPort, gMirrorPort};
}

void airplay_raopservice_start(airplay_raopservice_t) {}

void airplay_raopservice_stop(airplay_raopservice_t) {}

void airplay_raopservice_destroy(airplay_raopservice_t service) {
    delete service;
}
