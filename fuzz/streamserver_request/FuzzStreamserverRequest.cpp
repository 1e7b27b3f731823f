// Bytes of an RTSP connection as a peer may send them, fed the way the connection server feeds
// them: in reads whose sizes come from the input, each request object taking what it can and
// handing the rest to the next one, until an error ends the connection.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "streamserver/http_parser.h"
#include "streamserver/http_request.h"
#include "streamserver/utils.h"

namespace {

void inspect(const http_request_t* request) {
    const char* names[] = {"CSeq",     "Content-Type",  "Content-Length",
                           "RTP-Info", "Authorization", "Transfer-Encoding"};
    for (const char* name : names)
        if (const char* value = http_request_get_header(request, name)) (void)std::strlen(value);
    if (const char* url = http_request_get_url(request)) {
        (void)rtsp_url_position(url);
        http_parser_url fields;
        (void)http_parser_parse_url(url, std::strlen(url), 0, &fields);
        (void)http_parser_parse_url(url, std::strlen(url), 1, &fields);
    }
    int length = 0;
    const char* body = http_request_get_data(request, &length);
    if (body && length > 0) (void)(body[0] + body[length - 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the read size (1 to 256), as a slow or a bursty peer would.
    const size_t readSize = static_cast<size_t>(data[0]) + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    size_t left = size - 1;
    http_request_t* request = http_request_new();
    http_request_set_body_limit(request, 65536);
    while (left > 0) {
        int pending = static_cast<int>(left < readSize ? left : readSize);
        const char* at = bytes;
        bytes += pending;
        left -= static_cast<size_t>(pending);
        bool failed = false;
        while (pending > 0) {
            const int unread = http_request_add_data(request, at, pending);
            if (unread < 0 || unread > pending) __builtin_trap();
            if (http_request_has_error(request)) {
                (void)http_request_get_error_name(request);
                (void)http_request_get_error_description(request);
                failed = true;
                break;
            }
            if (!http_request_is_complete(request)) {
                if (unread != 0) __builtin_trap();  // only a message's end leaves bytes over
                break;
            }
            if (!http_request_get_method(request)) __builtin_trap();
            inspect(request);
            http_request_free(request);
            request = http_request_new();
            http_request_set_body_limit(request, 65536);
            at += pending - unread;
            pending = unread;
        }
        if (failed) break;
    }
    inspect(request);
    http_request_free(request);
    return 0;
}
