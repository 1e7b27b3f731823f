/*
 * Collects one request from the parser's callbacks into an object that owns its text.
 * http_request_add_data drives the parser, which hands over URL, header and body pieces; the
 * callbacks find the request through the parser's data pointer and append each piece. The method
 * and the complete flag are set only when the message ends. The getters return pointers into the
 * request, so these last at most until more data is added or the request is freed.
 */
#include "streamserver/http_request.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "streamserver/contract.h"
#include "streamserver/http_parser.h"

// The parser holds a pointer back to this object, so it must stay at the address where
// http_request_new made it; a copy would have its callbacks fill the original.
struct http_request_s {
    http_parser parser{};
    http_parser_callbacks callbacks{};
    const char* method = nullptr;  // from the method table
    std::optional<std::string> url;
    std::vector<std::optional<std::string>> headers;  // name, value, name, value ...
    int headers_index = -1;  // entry being filled: even for a name, odd for a value
    std::optional<std::string> data;
    int data_length = 0;
    int complete = 0;
};

namespace {

http_request_t* owner(http_parser* parser) {
    return static_cast<http_request_t*>(parser->data);
}

// Growing the request may fail only for want of memory, which ends the process.
[[noreturn]] void outOfMemory() {
    std::fputs("stream server: out of memory while reading a request\n", stderr);
    std::abort();
}

// The string is created with the first piece, which keeps "never seen" (reported as a null
// pointer) apart from "seen but empty".
void append(std::optional<std::string>& text, const char* at, size_t length) {
    try {
        if (!text) text.emplace();
        text->append(at, length);
    } catch (const std::bad_alloc&) {
        outOfMemory();
    }
}

int onUrl(http_parser* parser, const char* at, size_t length) {
    append(owner(parser)->url, at, length);
    return 0;
}

int onHeaderField(http_parser* parser, const char* at, size_t length) {
    http_request_t* request = owner(parser);
    // The remainder of -1 is -1, not 1, so the test against zero covers the first name too. Two
    // headers move the index through 0, 1, 2, 3 while the list grows to 2 and then 4 entries.
    // Further pieces of the same name leave the index alone.
    if (request->headers_index % 2 != 0) {  // the last piece was a value (or nothing yet)
        ++request->headers_index;
        try {
            request->headers.resize(request->headers.size() + 2);
        } catch (const std::bad_alloc&) {
            outOfMemory();
        }
    }
    append(request->headers[request->headers_index], at, length);
    return 0;
}

int onHeaderValue(http_parser* parser, const char* at, size_t length) {
    http_request_t* request = owner(parser);
    STREAMSERVER_REQUIRE(request->headers_index >= 0);  // a value always follows its name
    // Only the first piece of a value moves on from the name; later pieces find the index odd and
    // are appended.
    if (request->headers_index % 2 == 0) ++request->headers_index;
    append(request->headers[request->headers_index], at, length);
    return 0;
}

int onBody(http_parser* parser, const char* at, size_t length) {
    http_request_t* request = owner(parser);
    append(request->data, at, length);
    // The parser's body limit keeps the total within a signed 32-bit length.
    request->data_length += static_cast<int>(length);
    return 0;
}

int onMessageDone(http_parser* parser) {
    http_request_t* request = owner(parser);
    // Points into the constant method table, so it is not freed with the request.
    request->method = http_method_name(parser->method);
    request->complete = 1;
    return 0;
}

}  // namespace

http_request_t* http_request_new() {
    auto* request = new (std::nothrow) http_request_s;
    if (!request) return nullptr;
    request->parser.data = request;
    // Set before the setup, which preserves the limit and the data pointer while it clears the
    // rest.
    http_parser_set_body_limit(&request->parser, HTTP_REQUEST_DEFAULT_BODY_LIMIT);
    http_parser_setup(&request->parser, HTTP_REQUEST);
    request->callbacks.on_url = onUrl;
    request->callbacks.on_header_field = onHeaderField;
    request->callbacks.on_header_value = onHeaderValue;
    request->callbacks.on_body = onBody;
    request->callbacks.on_message_complete = onMessageDone;
    return request;
}

void http_request_free(http_request_t* request) {
    delete request;
}

// Replaces the default limit. The limit must be positive, as a negative one would turn into a huge
// unsigned number.
void http_request_set_body_limit(http_request_t* request, int limit) {
    STREAMSERVER_REQUIRE(request && limit > 0);
    http_parser_set_body_limit(&request->parser, static_cast<uint64_t>(limit));
}

// The count never exceeds length, so it fits an int. A positive result has two meanings, which
// http_request_has_error and http_request_is_complete tell apart.
int http_request_add_data(http_request_t* request, const char* data, int length) {
    STREAMSERVER_REQUIRE(request && length >= 0);
    return static_cast<int>(http_parser_execute(&request->parser, &request->callbacks, data,
                                                static_cast<size_t>(length)));
}

int http_request_is_complete(const http_request_t* request) {
    STREAMSERVER_REQUIRE(request);
    return request->complete;
}

int http_request_has_error(const http_request_t* request) {
    STREAMSERVER_REQUIRE(request);
    return HTTP_PARSER_ERRNO(&request->parser) != HPE_OK;
}

const char* http_request_get_error_name(const http_request_t* request) {
    STREAMSERVER_REQUIRE(request);
    return http_errno_name(HTTP_PARSER_ERRNO(&request->parser));
}

const char* http_request_get_error_description(const http_request_t* request) {
    STREAMSERVER_REQUIRE(request);
    return http_errno_description(HTTP_PARSER_ERRNO(&request->parser));
}

const char* http_request_get_method(const http_request_t* request) {
    STREAMSERVER_REQUIRE(request);
    return request->method;
}

const char* http_request_get_url(const http_request_t* request) {
    STREAMSERVER_REQUIRE(request);
    return request->url ? request->url->c_str() : nullptr;
}

const char* http_request_get_header(const http_request_t* request, const char* name) {
    STREAMSERVER_REQUIRE(request && name);
    // Names stand at even entries with their values right after them, hence the step of two.
    for (size_t i = 0; i + 1 < request->headers.size(); i += 2) {
        const auto& entry = request->headers[i];
        if (entry && strcasecmp(entry->c_str(), name) == 0) {
            const auto& value = request->headers[i + 1];
            // A header whose value has not arrived yet gives null, the same answer as a missing
            // header.
            return value ? value->c_str() : nullptr;
        }
    }
    return nullptr;
}

const char* http_request_get_data(const http_request_t* request, int* length) {
    STREAMSERVER_REQUIRE(request);
    // Written even when there is no body, as 0. The body may contain zero bytes, so callers must
    // go by this length and not by a terminator.
    if (length) *length = request->data_length;
    return request->data ? request->data->data() : nullptr;
}

int http_request_wait_data_len(const http_request_t* request) {
    STREAMSERVER_REQUIRE(request);
    // While no length is known the parser's field is all ones, so a new request answers -1.
    return static_cast<int>(static_cast<uint32_t>(request->parser.content_length));
}

void http_request_dump_headers(const http_request_t* request) {
    STREAMSERVER_REQUIRE(request);
    for (size_t i = 0; i + 1 < request->headers.size(); i += 2) {
        const auto& name = request->headers[i];
        const auto& value = request->headers[i + 1];
        std::fprintf(stderr, "%s:%s\n", name ? name->c_str() : "", value ? value->c_str() : "");
    }
}
