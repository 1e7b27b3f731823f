#pragma once
// One incoming RTSP or HTTP request as the parser delivers it: method, URL, header lines in
// arrival order and body. Bytes go in through http_request_add_data until the request is
// complete; the object then holds exactly one message (the parser stops at its end and the
// bytes after it belong to the next request object).
struct http_request_s;
typedef struct http_request_s http_request_t;

// The largest body a request takes unless told otherwise (a larger one is a parse error).
inline constexpr int HTTP_REQUEST_DEFAULT_BODY_LIMIT = 4 * 1024 * 1024;

// None when memory runs out.
http_request_t* http_request_new();
void http_request_free(http_request_t* request);  // none does nothing

// Bodies above limit bytes (1 to 2^31 - 1) are refused while their size is read.
void http_request_set_body_limit(http_request_t* request, int limit);

// The parser's count: 0 when all bytes were taken, the bytes left over after a message that
// ended before the last of them, or the bytes taken before an error.
int http_request_add_data(http_request_t* request, const char* data, int length);

int http_request_is_complete(const http_request_t* request);
int http_request_has_error(const http_request_t* request);
const char* http_request_get_error_name(const http_request_t* request);
const char* http_request_get_error_description(const http_request_t* request);

// None until the message is complete.
const char* http_request_get_method(const http_request_t* request);
// None before the URL's first byte.
const char* http_request_get_url(const http_request_t* request);
// The value of the first header of that name, compared without regard to case; none without.
const char* http_request_get_header(const http_request_t* request, const char* name);
// The body (none without one); its length goes to *length when length is given.
const char* http_request_get_data(const http_request_t* request, int* length);
// The low 32 bits of the body bytes still to come.
int http_request_wait_data_len(const http_request_t* request);
// Every header as "name:value" lines on standard error.
void http_request_dump_headers(const http_request_t* request);
