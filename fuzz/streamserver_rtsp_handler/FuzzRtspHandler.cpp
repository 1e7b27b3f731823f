// The RTSP server's answers to whatever a peer sends on one connection: the requests that the
// parser cuts from the input go to the request handler one by one, as the connection server
// hands them over, until an answer ends the connection. The first byte sets a password (bit 0),
// which puts the digest check in front of every method but OPTIONS.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "streamserver/http_request.h"
#include "streamserver/http_response.h"
#include "streamserver/raop_internal.h"

namespace {

void* audioInit(void*, void*, int, int, int, const char*, int) {
    return nullptr;
}
void audioProcess(void*, void*, void*, const char*, const unsigned char*, int, int) {}
void audioDestroy(void*, void*, void*, const char*, int) {}
void addressOnly(const char* ip) {
    if (!ip) __builtin_trap();
}
void previewExit(const char* ip, void*) {
    if (!ip) __builtin_trap();
}

raop_t* server() {
    static raop_t* raop = [] {
        raop_callbacks_t callbacks{};
        callbacks.audio_init = audioInit;
        callbacks.audio_process = audioProcess;
        callbacks.audio_destroy = audioDestroy;
        callbacks.video_setup = addressOnly;
        callbacks.video_close = addressOnly;
        callbacks.heartbeat = addressOnly;
        callbacks.preview_exit = previewExit;
        return raop_init(4, &callbacks, nullptr);
    }();
    return raop;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    raop_t* raop = server();
    std::strcpy(raop->password, (data[0] & 1) ? "pw" : "");
    const unsigned char local[4] = {127, 0, 0, 1};
    const unsigned char remote[4] = {127, 0, 0, 2};
    void* conn = conn_init(raop, local, 4, remote, 4);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    int left = static_cast<int>(size - 1);
    bool open = true;
    while (open && left > 0) {
        http_request_t* request = http_request_new();
        http_request_set_body_limit(request, 65536);
        const int unread = http_request_add_data(request, bytes, left);
        if (http_request_has_error(request) || !http_request_is_complete(request)) {
            http_request_free(request);
            break;
        }
        bytes += left - unread;
        left = unread;
        http_response_t* response = nullptr;
        conn_handle_request(conn, request, &response);
        if (response) {
            int length = 0;
            const char* answer = http_response_get_data(response, &length);
            if (!answer || length <= 0) __builtin_trap();
            open = !http_response_get_disconnect(response);
        }
        http_response_free(response);
        http_request_free(request);
    }
    conn_release(conn);
    return 0;
}
