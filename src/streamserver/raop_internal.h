#pragma once
// What the RTSP server and its request handler share.
#include <atomic>
#include <cstdint>

#include "streamserver/httpd.h"
#include "streamserver/logger.h"
#include "streamserver/raop.h"
#include "streamserver/raop_rtp.h"
#include "streamserver/rsakey.h"

inline constexpr int RAOP_MAX_HWADDR_LENGTH = 6;
inline constexpr int RAOP_MAX_PASSWORD_LENGTH = 64;

struct raop_s {
    raop_callbacks_t callbacks{};
    logger_t* logger = nullptr;
    httpd_t* httpd = nullptr;
    rsakey* key = nullptr;  // none: challenges get an empty answer
    unsigned char hwaddr[RAOP_MAX_HWADDR_LENGTH] = {};
    int hwaddrlen = 0;
    char password[RAOP_MAX_PASSWORD_LENGTH + 1] = {};
    raop_peer_filter_t peer_filter = nullptr;
    void* peer_filter_context = nullptr;
    std::atomic<uint16_t> mirror_port{51030};
};

struct raop_conn_s {
    raop_t* raop = nullptr;
    raop_rtp_t* raop_rtp = nullptr;
    unsigned char local[16] = {};
    int locallen = 0;
    unsigned char remote[16] = {};
    int remotelen = 0;
    char nonce[33] = {};
};
typedef struct raop_conn_s raop_conn_t;

// The connection server's three functions.
void* conn_init(void* opaque, const unsigned char* local, int locallen, const unsigned char* remote,
                int remotelen);
void conn_handle_request(void* ptr, http_request_t* request, http_response_t** response);
void conn_release(void* ptr);
