// The answers of the RTSP server, one request at a time on the connection server's thread.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "streamserver/digest.h"
#include "streamserver/http_request.h"
#include "streamserver/http_response.h"
#include "streamserver/raop_buffer.h"
#include "streamserver/raop_internal.h"
#include "streamserver/raop_plist.h"
#include "streamserver/sdp.h"

namespace {

constexpr uint64_t kStreamMirror = 110;
constexpr uint64_t kStreamAudio = 96;
constexpr uint64_t kStreamPreviewEnd = 119;
constexpr uint64_t kAudioFormatPcm = 0x1000;
constexpr uint64_t kAudioFormatKind1 = 0x40000;
constexpr int kCodecPcm = 4;
constexpr int kCodecKind1 = 1;
constexpr char kRealm[] = "airplay";

void formatAddress(const unsigned char* address, int length, char* out, size_t size) {
    if (length == 4)
        std::snprintf(out, size, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    else
        out[0] = '\0';
}

void logAddress(logger_t* logger, const char* what, const unsigned char* a, int length) {
    if (length == 4) {
        logger_write(logger, LOGGER_INFO, "%s: %d.%d.%d.%d", what, a[0], a[1], a[2], a[3]);
    } else if (length == 16) {
        logger_write(logger, LOGGER_INFO,
                     "%s: %02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x",
                     what, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
                     a[12], a[13], a[14], a[15]);
    }
}

// A new receiver of the kind for the connection's peer, replacing the one it had; none when
// it cannot be made.
raop_rtp_t* replaceReceiver(raop_conn_t* conn, int codec_kind) {
    raop_rtp_free(conn->raop_rtp);
    conn->raop_rtp = raop_rtp_init(conn->raop->logger, &conn->raop->callbacks, codec_kind);
    if (conn->raop_rtp) raop_rtp_set_remote(conn->raop_rtp, conn->remote, conn->remotelen);
    return conn->raop_rtp;
}

void handleAnnounce(raop_conn_t* conn, http_request_t* request, http_response_t* response) {
    raop_t* raop = conn->raop;
    int length = 0;
    const char* data = http_request_get_data(request, &length);
    if (!data) return;
    sdp_t* sdp = sdp_parse(data, length);
    if (!sdp) return;
    auto text = [](const char* value) { return value ? value : "(none)"; };
    const char* rsaaeskey = sdp_get_rsaaeskey(sdp);
    const char* aesiv = sdp_get_aesiv(sdp);
    logger_write(raop->logger, LOGGER_DEBUG, "connection: %s", text(sdp_get_connection(sdp)));
    logger_write(raop->logger, LOGGER_DEBUG, "rtpmap: %s", text(sdp_get_rtpmap(sdp)));
    logger_write(raop->logger, LOGGER_DEBUG, "fmtp: %s", text(sdp_get_fmtp(sdp)));
    logger_write(raop->logger, LOGGER_DEBUG, "rsaaeskey: %s", rsaaeskey ? "(given)" : "(none)");
    logger_write(raop->logger, LOGGER_DEBUG, "aesiv: %s", aesiv ? "(given)" : "(none)");
    logger_write(raop->logger, LOGGER_DEBUG, "fpaeskey: %s",
                 sdp_get_fpaeskey(sdp) ? "(given)" : "(none)");
    if (raop->key && (rsaaeskey || !sdp_get_fpaeskey(sdp))) {
        unsigned char aeskey[16];
        unsigned char aesivBytes[16];
        const int keylen = rsakey_decrypt(raop->key, aeskey, sizeof aeskey, rsaaeskey);
        const int ivlen = rsakey_parseiv(raop->key, aesivBytes, sizeof aesivBytes, aesiv);
        logger_write(raop->logger, LOGGER_DEBUG, "aeskeylen: %d", keylen);
        logger_write(raop->logger, LOGGER_DEBUG, "aesivlen: %d", ivlen);
        // The stream is not encrypted in this system: the key is only checked, then wiped.
        std::memset(aeskey, 0, sizeof aeskey);
    }
    if (!replaceReceiver(conn, RAOP_CODEC_AAC_ELD)) {
        logger_write(raop->logger, LOGGER_ERR, "Error initializing the audio decoder");
        http_response_set_disconnect(response, 1);
    }
    sdp_free(sdp);
}

std::string handleSetup(raop_conn_t* conn, http_request_t* request, http_response_t* response,
                        const char* address) {
    raop_t* raop = conn->raop;
    int length = 0;
    const char* data = http_request_get_data(request, &length);
    if (!data) return {};
    const raop_stream_request stream = raop_plist_read_stream(data, length);
    std::string body;
    if (stream.type == kStreamAudio) {
        const int codec = !stream.has_audio_format                   ? RAOP_CODEC_AAC_ELD
                          : stream.audio_format == kAudioFormatPcm   ? kCodecPcm
                          : stream.audio_format == kAudioFormatKind1 ? kCodecKind1
                                                                     : RAOP_CODEC_AAC_ELD;
        unsigned short cport = 0, tport = 0, dport = 0;
        raop_rtp_t* rtp = replaceReceiver(conn, codec);
        if (!rtp || raop_rtp_start(rtp, 1, 0, 0, &cport, &tport, &dport) != 0) {
            logger_write(raop->logger, LOGGER_ERR, "Error initializing the audio decoder");
            http_response_set_disconnect(response, 1);
        } else {
            body = raop_plist_stream_answer(kStreamAudio, dport, true, cport);
        }
    } else if (stream.type == kStreamMirror) {
        if (raop->callbacks.video_setup) raop->callbacks.video_setup(address);
        body = raop_plist_stream_answer(kStreamMirror, raop->mirror_port, false, 0);
    }
    http_response_add_header(response, "Session", "DEADBEEF");
    return body;
}

void handleSetParameter(raop_conn_t* conn, http_request_t* request) {
    raop_t* raop = conn->raop;
    const char* type = http_request_get_header(request, "Content-Type");
    if (!type) return;
    int length = 0;
    const char* data = http_request_get_data(request, &length);
    if (!std::strcmp(type, "text/parameters")) {
        const std::string text = data ? std::string(data, static_cast<size_t>(length)) : "";
        if (!conn->raop_rtp) {
            logger_write(raop->logger, LOGGER_WARNING, "RAOP not initialized at SET_PARAMETER");
        } else if (text.rfind("volume: ", 0) == 0) {
            float volume = 0;
            if (std::sscanf(text.c_str() + 8, "%f", &volume) == 1)
                raop_rtp_set_volume(conn->raop_rtp, volume);
        } else if (text.rfind("progress: ", 0) == 0) {
            unsigned start = 0, current = 0, end = 0;
            if (std::sscanf(text.c_str() + 10, "%u/%u/%u", &start, &current, &end) == 3)
                raop_rtp_set_progress(conn->raop_rtp, start, current, end);
        }
    } else if (!std::strcmp(type, "image/jpeg") || !std::strcmp(type, "image/png")) {
        logger_write(raop->logger, LOGGER_INFO, "Got image data of %d bytes", length);
        if (conn->raop_rtp)
            raop_rtp_set_coverart(conn->raop_rtp, data, length);
        else
            logger_write(raop->logger, LOGGER_WARNING,
                         "RAOP not initialized at SET_PARAMETER coverart");
    } else if (!std::strcmp(type, "application/x-dmap-tagged")) {
        logger_write(raop->logger, LOGGER_INFO, "Got metadata of %d bytes", length);
        if (conn->raop_rtp)
            raop_rtp_set_metadata(conn->raop_rtp, data, length);
        else
            logger_write(raop->logger, LOGGER_WARNING,
                         "RAOP not initialized at SET_PARAMETER metadata");
    }
}

void handleFlush(raop_conn_t* conn, http_request_t* request) {
    raop_t* raop = conn->raop;
    const char* info = http_request_get_header(request, "RTP-Info");
    int next = -1;
    if (info) {
        logger_write(raop->logger, LOGGER_INFO, "Flush with RTP-Info: %s", info);
        if (!std::strncmp(info, "seq=", 4)) {
            char* end = nullptr;
            const long value = std::strtol(info + 4, &end, 10);
            if (end != info + 4 && value >= 0 && value <= 0xffff) next = static_cast<int>(value);
        }
    }
    if (conn->raop_rtp)
        raop_rtp_flush(conn->raop_rtp, next);
    else
        logger_write(raop->logger, LOGGER_WARNING, "RAOP not initialized at FLUSH");
}

void handleTeardown(raop_conn_t* conn, http_request_t* request, http_response_t* response,
                    const char* address) {
    raop_t* raop = conn->raop;
    int length = 0;
    const char* data = http_request_get_data(request, &length);
    if (data) {
        const raop_stream_request stream = raop_plist_read_stream(data, length);
        if (stream.type == kStreamMirror && raop->callbacks.video_close)
            raop->callbacks.video_close(address);
        else if (stream.type == kStreamPreviewEnd && raop->callbacks.preview_exit)
            raop->callbacks.preview_exit(address, raop->callbacks.context);
    }
    http_response_add_header(response, "Connection", "close");
    http_response_set_disconnect(response, 1);
}

// With a password set: whether the request answers our digest challenge. An unanswered one
// turns the response into 401 with the challenge.
bool admittedByDigest(raop_conn_t* conn, http_request_t* request, http_response_t** response) {
    raop_t* raop = conn->raop;
    const char* authorization = http_request_get_header(request, "Authorization");
    if (authorization &&
        digest_verify(kRealm, raop->password, conn->nonce, http_request_get_method(request),
                      http_request_get_url(request), authorization)) {
        logger_write(raop->logger, LOGGER_DEBUG, "Authentication successful!");
        return true;
    }
    http_response_free(*response);
    *response = http_response_init("RTSP/1.0", 401, "Unauthorized");
    if (!*response) return false;
    char challenge[68];
    std::snprintf(challenge, sizeof challenge, "Digest realm=\"%s\", nonce=\"%s\"", kRealm,
                  conn->nonce);
    http_response_add_header(*response, "WWW-Authenticate", challenge);
    std::memset(challenge, 0, sizeof challenge);
    logger_write(raop->logger, LOGGER_DEBUG, "Authentication unsuccessful, sending Unauthorized");
    return false;
}

}  // namespace

void* conn_init(void* opaque, const unsigned char* local, int locallen, const unsigned char* remote,
                int remotelen) {
    auto* raop = static_cast<raop_t*>(opaque);
    if (!local || !remote || (locallen != 4 && locallen != 16) ||
        (remotelen != 4 && remotelen != 16))
        return nullptr;
    char address[16];
    formatAddress(remote, remotelen, address, sizeof address);
    if (raop->peer_filter && !raop->peer_filter(raop->peer_filter_context, address)) {
        logger_write(raop->logger, LOGGER_WARNING, "Refused a connection from %s",
                     address[0] ? address : "an IPv6 peer");
        return nullptr;
    }
    raop_conn_t* conn = new (std::nothrow) raop_conn_t;
    if (!conn) return nullptr;
    conn->raop = raop;
    logAddress(raop->logger, "Local", local, locallen);
    logAddress(raop->logger, "Remote", remote, remotelen);
    std::memcpy(conn->local, local, static_cast<size_t>(locallen));
    conn->locallen = locallen;
    std::memcpy(conn->remote, remote, static_cast<size_t>(remotelen));
    conn->remotelen = remotelen;
    digest_new_nonce(conn->nonce, sizeof conn->nonce);
    return conn;
}

void conn_release(void* ptr) {
    auto* conn = static_cast<raop_conn_t*>(ptr);
    if (!conn) return;
    raop_rtp_free(conn->raop_rtp);
    std::memset(conn->nonce, 0, sizeof conn->nonce);
    delete conn;
}

void conn_handle_request(void* ptr, http_request_t* request, http_response_t** out) {
    auto* conn = static_cast<raop_conn_t*>(ptr);
    raop_t* raop = conn->raop;
    const char* method = http_request_get_method(request);
    const char* url = http_request_get_url(request);
    const char* cseq = http_request_get_header(request, "CSeq");
    if (!method || !cseq) return;
    if (!url) url = "";

    char address[16];
    formatAddress(conn->remote, conn->remotelen, address, sizeof address);
    logger_write(raop->logger, LOGGER_INFO, "(%s)Heartbeat %s-%s", cseq, url, address);

    http_response_t* response = http_response_init("RTSP/1.0", 200, "OK");
    if (!response) return;
    bool admitted = true;
    if (!std::strcmp(method, "OPTIONS")) {
        if (raop->callbacks.heartbeat) raop->callbacks.heartbeat(address);
    } else if (raop->password[0]) {
        admitted = admittedByDigest(conn, request, &response);
        if (!response) return;
    }
    http_response_add_header(response, "CSeq", cseq);
    http_response_add_header(response, "Apple-Jack-Status", "connected; type=analog");

    std::string body;
    const char* challenge = http_request_get_header(request, "Apple-Challenge");
    if (admitted && challenge) {
        char signature[512] = {};
        if (raop->key)
            rsakey_sign(raop->key, signature, sizeof signature, challenge, conn->local,
                        conn->locallen, raop->hwaddr, raop->hwaddrlen);
        http_response_add_header(response, "Apple-Response", signature);
        logger_write(raop->logger, LOGGER_DEBUG, "Got challenge: %s", challenge);
        logger_write(raop->logger, LOGGER_DEBUG, "Got response: %s", signature);
    } else if (admitted) {
        if (!std::strcmp(method, "POST")) {
            if (!std::strcmp(url, "/auth-setup")) {
                int length = 0;
                const char* data = http_request_get_data(request, &length);
                if (data) body.assign(data, static_cast<size_t>(length));
            }
        } else if (!std::strcmp(method, "OPTIONS")) {
            http_response_add_header(response, "Public",
                                     "ANNOUNCE, SETUP, RECORD, PAUSE, FLUSH, TEARDOWN, OPTIONS, "
                                     "GET_PARAMETER, SET_PARAMETER");
        } else if (!std::strcmp(method, "ANNOUNCE")) {
            handleAnnounce(conn, request, response);
        } else if (!std::strcmp(method, "SETUP")) {
            body = handleSetup(conn, request, response, address);
        } else if (!std::strcmp(method, "SET_PARAMETER")) {
            handleSetParameter(conn, request);
        } else if (!std::strcmp(method, "FLUSH")) {
            handleFlush(conn, request);
        } else if (!std::strcmp(method, "TEARDOWN")) {
            handleTeardown(conn, request, response, address);
        } else if (!std::strcmp(method, "RECORD")) {
            http_response_add_header(response, "Audio-Latency", "3750");
        } else if (!std::strcmp(method, "GET_PARAMETER")) {
            http_response_add_header(response, "Content-Type", "text/parameters");
            body = "Volume 1.000000";
        }
    }
    http_response_finish(response, body.empty() ? nullptr : body.data(),
                         static_cast<int>(body.size()));
    logger_write(raop->logger, LOGGER_DEBUG, "Handled request %s with URL %s", method, url);
    *out = response;
}
