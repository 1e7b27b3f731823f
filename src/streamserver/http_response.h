#pragma once
// The bytes of one answer: status line, header lines, then Content-Length and the body.
struct http_response_s;
typedef struct http_response_s http_response_t;

// "<protocol> <code> <message>\r\n" with a code of 100 to 999; none when memory runs out.
http_response_t* http_response_init(const char* protocol, int code, const char* message);
void http_response_free(http_response_t* response);  // none does nothing

// "<name>: <value>\r\n"; only before the response is finished.
void http_response_add_header(http_response_t* response, const char* name, const char* value);
// With a body (length above 0) "Content-Length: <length>\r\n\r\n" and the body, else the empty
// line alone. The response is complete afterwards.
void http_response_finish(http_response_t* response, const char* body, int length);

void http_response_set_disconnect(http_response_t* response, int disconnect);
int http_response_get_disconnect(const http_response_t* response);

// The bytes to send; only for a complete response.
const char* http_response_get_data(const http_response_t* response, int* length);
