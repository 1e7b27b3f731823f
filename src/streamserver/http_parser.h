#pragma once
// An incremental parser of RTSP/1.0 and HTTP/1.x messages (the message syntax of RFC 7230, with
// RTSP request lines and methods). It keeps no copy of the data: each piece of a message (URL,
// header name, header value, body) reaches the callbacks as spans of the caller's buffer, and a
// piece that crosses the end of a call arrives in several spans, which the receiver appends.
//
// Every call of http_parser_execute ends at the end of a message and returns how many bytes of
// the buffer follow it (0 when none do, and 0 when all bytes were taken without a message
// ending); the caller hands those bytes to a fresh parser. After an error the parser stays in
// error, parses nothing more and the call returns the bytes taken before the failing byte.
// Limits: 81920 bytes of start line and header block per message; bodies beyond the body limit
// (when one is set) are refused while their size is read.
#include <cstddef>
#include <cstdint>

// Method indices, in the order of the method table.
enum http_method {
    HTTP_DELETE,
    HTTP_GET,
    HTTP_HEAD,
    HTTP_POST,
    HTTP_PUT,
    HTTP_CONNECT,
    HTTP_OPTIONS,
    HTTP_TRACE,
    HTTP_COPY,
    HTTP_LOCK,
    HTTP_MKCOL,
    HTTP_MOVE,
    HTTP_PROPFIND,
    HTTP_PROPPATCH,
    HTTP_SEARCH,
    HTTP_UNLOCK,
    HTTP_REPORT,
    HTTP_MKACTIVITY,
    HTTP_CHECKOUT,
    HTTP_MERGE,
    HTTP_MSEARCH,
    HTTP_NOTIFY,
    HTTP_SUBSCRIBE,
    HTTP_UNSUBSCRIBE,
    HTTP_PATCH,
    HTTP_PURGE,
    HTTP_DESCRIBE,
    HTTP_ANNOUNCE,
    HTTP_SETUP,
    HTTP_PLAY,
    HTTP_PAUSE,
    HTTP_TEARDOWN,
    HTTP_GET_PARAMETER,
    HTTP_SET_PARAMETER,
    HTTP_REDIRECT,
    HTTP_RECORD,
    HTTP_FLUSH,
};

enum http_parser_type { HTTP_REQUEST, HTTP_RESPONSE, HTTP_BOTH };

enum http_parser_flags {
    F_CHUNKED = 1 << 0,
    F_CONNECTION_KEEP_ALIVE = 1 << 1,
    F_CONNECTION_CLOSE = 1 << 2,
    F_TRAILING = 1 << 3,  // the last chunk was read: the trailer runs
    F_UPGRADE = 1 << 4,
    F_SKIPBODY = 1 << 5,  // on_headers_complete answered 1
};

enum http_errno {
    HPE_OK,
    HPE_CB_message_begin,
    HPE_CB_url,
    HPE_CB_header_field,
    HPE_CB_header_value,
    HPE_CB_headers_complete,
    HPE_CB_body,
    HPE_CB_message_complete,
    HPE_INVALID_EOF_STATE,
    HPE_HEADER_OVERFLOW,
    HPE_CLOSED_CONNECTION,
    HPE_INVALID_VERSION,
    HPE_INVALID_STATUS,
    HPE_INVALID_METHOD,
    HPE_INVALID_URL,
    HPE_INVALID_HOST,
    HPE_INVALID_PORT,
    HPE_INVALID_PATH,
    HPE_INVALID_QUERY_STRING,
    HPE_INVALID_FRAGMENT,
    HPE_LF_EXPECTED,
    HPE_INVALID_HEADER_TOKEN,
    HPE_INVALID_CONTENT_LENGTH,
    HPE_INVALID_CHUNK_SIZE,
    HPE_INVALID_CONSTANT,
    HPE_INVALID_INTERNAL_STATE,
    HPE_STRICT,
    HPE_PAUSED,
    HPE_UNKNOWN,
};

#define HTTP_PARSER_ERRNO(p) (static_cast<http_errno>((p)->http_errno))

// Bytes of one message's start line and header block.
inline constexpr uint32_t HTTP_MAX_HEADER_SIZE = 80 * 1024;

struct http_parser {
    unsigned int type : 2;          // http_parser_type
    unsigned int flags : 6;         // http_parser_flags
    unsigned int state : 8;         // position in the message grammar
    unsigned int header_state : 8;  // recognition of the current header name and value
    unsigned int index : 8;         // position inside the text being matched
    unsigned int value_seen : 1;    // the current header value has a byte (for folded lines)
    uint32_t nread;                 // bytes of the current start line and header block
    uint64_t content_length;        // body bytes still to come; all ones without a Content-Length
    unsigned short http_major;
    unsigned short http_minor;
    unsigned short status_code;  // responses only
    unsigned char method;        // http_method, requests only
    unsigned char http_errno : 7;
    unsigned char upgrade : 1;
    uint64_t body_limit;  // largest body accepted; 0 for no limit
    uint64_t body_read;   // chunked body bytes announced so far
    void* data;           // the owner's pointer
};

typedef int (*http_cb)(http_parser* parser);
typedef int (*http_data_cb)(http_parser* parser, const char* at, size_t length);

// Each returns 0 to go on; anything else is an error, except that on_headers_complete may
// return 1 to say that the message has no body. Empty slots are skipped.
struct http_parser_callbacks {
    http_cb on_message_begin;
    http_data_cb on_url;
    http_data_cb on_header_field;
    http_data_cb on_header_value;
    http_cb on_headers_complete;
    http_data_cb on_body;
    http_cb on_message_complete;
};

// Clears the record for a message of the type, keeping the data pointer and the body limit.
void http_parser_setup(http_parser* parser, enum http_parser_type type);
// Bodies above limit bytes are refused (HPE_INVALID_CONTENT_LENGTH for a Content-Length,
// HPE_INVALID_CHUNK_SIZE for chunks); 0 accepts any size.
void http_parser_set_body_limit(http_parser* parser, uint64_t limit);
// A length of 0 tells the end of input. See the top of this file for the count returned.
size_t http_parser_execute(http_parser* parser, const http_parser_callbacks* callbacks,
                           const char* data, size_t length);

const char* http_method_name(unsigned int method);  // "<unknown>" above the table
const char* http_errno_name(enum http_errno error);
const char* http_errno_description(enum http_errno error);

// Whether the current message's body runs until the connection ends (responses only).
int http_needs_eof(const http_parser* parser);
int http_keeps_alive(const http_parser* parser);
// Whether the parser stands between messages.
int http_body_done(const http_parser* parser);
// Sets or clears HPE_PAUSED; only while no other error is set.
void http_parser_pause(http_parser* parser, int paused);

enum http_parser_url_fields {
    UF_SCHEMA,
    UF_HOST,
    UF_PORT,
    UF_PATH,
    UF_QUERY,
    UF_FRAGMENT,
    UF_USERINFO,
    UF_MAX,
};

struct http_parser_url {
    uint16_t field_set;  // a bit per present field
    uint16_t port;
    struct {
        uint16_t off;
        uint16_t len;
    } field_data[UF_MAX];
};

// Splits a URL into its parts; with is_connect only a host and a port (a CONNECT target). 0 on
// success, 1 for a text the grammar refuses, a port above 65535 or a URL above 65535 bytes.
int http_parser_parse_url(const char* url, size_t length, int is_connect,
                          struct http_parser_url* result);
