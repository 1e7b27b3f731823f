#include "streamserver/sdp.h"

#include <cstring>
#include <memory>
#include <new>

#include "streamserver/contract.h"

struct sdp_s {
    std::unique_ptr<char[]> text;  // the copy, cut into lines in place
    const char* version = nullptr;
    const char* origin = nullptr;
    const char* connection = nullptr;
    const char* session = nullptr;
    const char* time = nullptr;
    const char* media = nullptr;
    const char* rtpmap = nullptr;
    const char* fmtp = nullptr;
    const char* rsaaeskey = nullptr;
    const char* fpaeskey = nullptr;
    const char* aesiv = nullptr;
    const char* min_latency = nullptr;
};

namespace {

void parseAttribute(sdp_t* sdp, char* attribute) {
    char* colon = std::strchr(attribute, ':');
    if (!colon) return;
    *colon = '\0';
    const char* value = colon + 1;
    struct Field {
        const char* name;
        const char* sdp_s::*field;
        bool firstCounts;
    };
    static const Field kFields[] = {
        {"rtpmap", &sdp_s::rtpmap, true},        {"fmtp", &sdp_s::fmtp, true},
        {"rsaaeskey", &sdp_s::rsaaeskey, false}, {"fpaeskey", &sdp_s::fpaeskey, false},
        {"aesiv", &sdp_s::aesiv, false},         {"min-latency", &sdp_s::min_latency, false},
    };
    for (const Field& f : kFields) {
        if (std::strcmp(attribute, f.name) != 0) continue;
        if (!f.firstCounts || !(sdp->*f.field)) sdp->*f.field = value;
        return;
    }
}

void parseLine(sdp_t* sdp, char* line) {
    if (line[0] == '\0' || line[1] != '=') return;
    char* value = line + 2;
    switch (line[0]) {
        case 'v':
            sdp->version = value;
            break;
        case 'o':
            sdp->origin = value;
            break;
        case 'c':
            sdp->connection = value;
            break;
        case 's':
            sdp->session = value;
            break;
        case 't':
            sdp->time = value;
            break;
        case 'm':
            sdp->media = value;
            break;
        case 'a':
            parseAttribute(sdp, value);
            break;
        default:
            break;
    }
}

}  // namespace

sdp_t* sdp_parse(const char* data, int length) {
    STREAMSERVER_REQUIRE(length >= 0 && (data || length == 0));
    auto* sdp = new (std::nothrow) sdp_s;
    if (!sdp) return nullptr;
    sdp->text.reset(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
    if (!sdp->text) {
        delete sdp;
        return nullptr;
    }
    if (length > 0) std::memcpy(sdp->text.get(), data, static_cast<size_t>(length));
    sdp->text[static_cast<size_t>(length)] = '\0';

    char* line = sdp->text.get();
    while (char* feed = std::strchr(line, '\n')) {
        *feed = '\0';
        if (feed > line && feed[-1] == '\r') feed[-1] = '\0';
        parseLine(sdp, line);
        line = feed + 1;
    }
    return sdp;
}

void sdp_free(sdp_t* sdp) {
    delete sdp;
}

#define SDP_GETTER(name)                           \
    const char* sdp_get_##name(const sdp_t* sdp) { \
        STREAMSERVER_REQUIRE(sdp);                 \
        return sdp->name;                          \
    }

SDP_GETTER(version)
SDP_GETTER(origin)
SDP_GETTER(session)
SDP_GETTER(connection)
SDP_GETTER(time)
SDP_GETTER(media)
SDP_GETTER(rtpmap)
SDP_GETTER(fmtp)
SDP_GETTER(rsaaeskey)
SDP_GETTER(fpaeskey)
SDP_GETTER(aesiv)
SDP_GETTER(min_latency)
