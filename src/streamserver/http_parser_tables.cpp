// The parser's constant tables and the functions that only read the record.
#include <cstring>

#include "streamserver/contract.h"
#include "streamserver/http_parser.h"
#include "streamserver/http_parser_internal.h"

// http_method_name uses the method number as the index, so the order must follow the method
// constants. A name left out would shift the later ones and leave a null pointer at the end,
// because the size is fixed by HTTP_FLUSH.
const char* const http_parser_method_names[HTTP_FLUSH + 1] = {
    "DELETE",   "GET",       "HEAD",          "POST",          "PUT",       "CONNECT",
    "OPTIONS",  "TRACE",     "COPY",          "LOCK",          "MKCOL",     "MOVE",
    "PROPFIND", "PROPPATCH", "SEARCH",        "UNLOCK",        "REPORT",    "MKACTIVITY",
    "CHECKOUT", "MERGE",     "M-SEARCH",      "NOTIFY",        "SUBSCRIBE", "UNSUBSCRIBE",
    "PATCH",    "PURGE",     "DESCRIBE",      "ANNOUNCE",      "SETUP",     "PLAY",
    "PAUSE",    "TEARDOWN",  "GET_PARAMETER", "SET_PARAMETER", "REDIRECT",  "RECORD",
    "FLUSH",
};

namespace {

struct ErrorText {
    const char* name;
    const char* description;
};

// Indexed by the error number itself, so a row must stand at the value of the constant it names.
const ErrorText kErrors[] = {
    {"HPE_OK", "success"},
    {"HPE_CB_message_begin", "the on_message_begin callback failed"},
    {"HPE_CB_url", "the on_url callback failed"},
    {"HPE_CB_header_field", "the on_header_field callback failed"},
    {"HPE_CB_header_value", "the on_header_value callback failed"},
    {"HPE_CB_headers_complete", "the on_headers_complete callback failed"},
    {"HPE_CB_body", "the on_body callback failed"},
    {"HPE_CB_message_complete", "the on_message_complete callback failed"},
    {"HPE_INVALID_EOF_STATE", "stream ended at an unexpected time"},
    {"HPE_HEADER_OVERFLOW", "too many header bytes seen; overflow detected"},
    {"HPE_CLOSED_CONNECTION", "data received after completed connection: close message"},
    {"HPE_INVALID_VERSION", "invalid HTTP version"},
    {"HPE_INVALID_STATUS", "invalid HTTP status code"},
    {"HPE_INVALID_METHOD", "invalid HTTP method"},
    {"HPE_INVALID_URL", "invalid URL"},
    {"HPE_INVALID_HOST", "invalid host"},
    {"HPE_INVALID_PORT", "invalid port"},
    {"HPE_INVALID_PATH", "invalid path"},
    {"HPE_INVALID_QUERY_STRING", "invalid query string"},
    {"HPE_INVALID_FRAGMENT", "invalid fragment"},
    {"HPE_LF_EXPECTED", "LF character expected"},
    {"HPE_INVALID_HEADER_TOKEN", "invalid character in header"},
    {"HPE_INVALID_CONTENT_LENGTH", "invalid character in content-length header"},
    {"HPE_INVALID_CHUNK_SIZE", "invalid character in chunk size header"},
    {"HPE_INVALID_CONSTANT", "invalid constant string"},
    {"HPE_INVALID_INTERNAL_STATE", "encountered unexpected internal state"},
    {"HPE_STRICT", "strict mode assertion failed"},
    {"HPE_PAUSED", "parser is paused"},
    {"HPE_UNKNOWN", "an unknown error occurred"},
};
// Stops the build when a row is missing or extra, which keeps the two lookups below in bounds. Two
// swapped rows would still pass.
static_assert(sizeof kErrors / sizeof kErrors[0] == HPE_UNKNOWN + 1);

}  // namespace

const char* http_method_name(unsigned int method) {
    return method <= HTTP_FLUSH ? http_parser_method_names[method] : "<unknown>";
}

const char* http_errno_name(enum http_errno error) {
    STREAMSERVER_REQUIRE(error >= HPE_OK && error <= HPE_UNKNOWN);
    return kErrors[error].name;
}

const char* http_errno_description(enum http_errno error) {
    STREAMSERVER_REQUIRE(error >= HPE_OK && error <= HPE_UNKNOWN);
    return kErrors[error].description;
}

namespace {
http_parser_state startState(unsigned int type) {
    return type == HTTP_REQUEST    ? s_start_req
           : type == HTTP_RESPONSE ? s_start_res
                                   : s_start_req_or_res;
}
}  // namespace

// Clears the whole record except data and body_limit, which are read before the memset and put
// back after it. Both may therefore be set before this call, and must already hold readable
// values.
void http_parser_setup(http_parser* parser, enum http_parser_type type) {
    STREAMSERVER_REQUIRE(parser);
    void* data = parser->data;
    const uint64_t limit = parser->body_limit;
    std::memset(parser, 0, sizeof *parser);
    parser->data = data;
    parser->body_limit = limit;
    parser->type = type;
    parser->state = startState(type);
    // All ones means that no length is known. Zero could not serve for this, since it is a valid
    // length.
    parser->content_length = UINT64_MAX;
}

void http_parser_set_body_limit(http_parser* parser, uint64_t limit) {
    STREAMSERVER_REQUIRE(parser);
    parser->body_limit = limit;
}

// Tells whether only the end of the connection can end the message. A 200 response with neither
// chunked coding nor a length gives 1; a 204, a 304 or a 101 gives 0, because such a response has
// no body.
int http_needs_eof(const http_parser* parser) {
    if (parser->type == HTTP_REQUEST) return 0;
    const unsigned status = parser->status_code;
    if (status / 100 == 1 || status == 204 || status == 304 || (parser->flags & F_SKIPBODY))
        return 0;
    if ((parser->flags & F_CHUNKED) || parser->content_length != UINT64_MAX) return 0;
    return 1;
}

// With both version numbers above zero, as in 1.1, the connection stays open unless the close flag
// is set; otherwise, as in 1.0, it needs the keep-alive flag. Either way a message that ends only
// with the connection cannot keep it alive.
int http_keeps_alive(const http_parser* parser) {
    if (parser->http_major > 0 && parser->http_minor > 0) {
        if (parser->flags & F_CONNECTION_CLOSE) return 0;
    } else if (!(parser->flags & F_CONNECTION_KEEP_ALIVE)) {
        return 0;
    }
    return !http_needs_eof(parser);
}

// Compares with the state between messages, so a parser fresh from setup also answers 1.
int http_body_done(const http_parser* parser) {
    return parser->state == startState(parser->type);
}

// Requires that no real error is recorded, since pausing or resuming would overwrite it.
void http_parser_pause(http_parser* parser, int paused) {
    STREAMSERVER_REQUIRE(parser->http_errno == HPE_OK || parser->http_errno == HPE_PAUSED);
    parser->http_errno = paused ? HPE_PAUSED : HPE_OK;
}

http_parser_state http_parser_start_state(unsigned int type) {
    return startState(type);
}
