#pragma once
// The connection server under the RTSP server: one thread accepts IPv4 TCP connections (up to
// a fixed number at once; further peers wait in the listen backlog), reads their bytes into
// request objects, hands each complete request to conn_request on that thread and sends the
// answer back. A parse error, a failed send, a closed peer or an answer that asks for it ends
// the connection. Stop wakes the thread at once and waits for it.
#include "streamserver/http_request.h"
#include "streamserver/http_response.h"
#include "streamserver/logger.h"

struct httpd_callbacks_s {
    void* opaque;
    // A new connection's user data, from its local and remote address bytes (4 or 16 each);
    // none refuses the connection.
    void* (*conn_init)(void* opaque, const unsigned char* local, int local_length,
                       const unsigned char* remote, int remote_length);
    // Sets *response to the answer, or leaves it none for no answer. The request and the
    // response are the server's again afterwards.
    void (*conn_request)(void* user_data, http_request_t* request, http_response_t** response);
    void (*conn_destroy)(void* user_data);
};
typedef struct httpd_callbacks_s httpd_callbacks_t;

struct httpd_s;
typedef struct httpd_s httpd_t;

// Answers larger than this wait at most this long for the peer before the connection ends.
inline constexpr int HTTPD_DEFAULT_SEND_TIMEOUT_MS = 5000;

// A stopped server with room for max_connections; none when resources run out.
httpd_t* httpd_init(logger_t* logger, const httpd_callbacks_t* callbacks, int max_connections);
void httpd_free(httpd_t* httpd);  // stops it first

// Listens on *port (0 for an ephemeral port, written back) and starts the thread: 1 when
// started, 0 when it was running already (or not joined yet), -1 when the socket could not be
// made or bound, -2 when listen failed, -3 when the thread could not be started.
int httpd_start(httpd_t* httpd, unsigned short* port);
// Ends the thread and every connection; returns once the thread has ended.
void httpd_stop(httpd_t* httpd);
// Running, or its thread not joined yet.
int httpd_is_running(httpd_t* httpd);
// Asks the thread to end every connection.
void httpd_reset_connections(httpd_t* httpd);

// Bodies above bytes (1 to 2^31 - 1; 4 MiB unless set) end their connection with a parse error.
void httpd_set_body_limit(httpd_t* httpd, int bytes);
// How long a send may wait for the peer (milliseconds, above 0) on connections accepted later.
void httpd_set_send_timeout(httpd_t* httpd, int milliseconds);
