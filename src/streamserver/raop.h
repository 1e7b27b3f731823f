#pragma once
// The RTSP server of the inbound stream server: a connection server whose requests are
// answered here. A receiver pushes its screen (a SETUP of stream type 110, whose video then
// flows on the mirror-stream server) and sends audio by RTP (stream type 96); OPTIONS carries
// its heartbeat and, with Apple-Challenge, the challenge that the server key answers.
#include <cstdint>

#include "streamserver/raop_callbacks.h"

struct raop_s;
typedef struct raop_s raop_t;

// Whether a peer (dotted-decimal IPv4) may talk to us; runs on the server's thread.
typedef int (*raop_peer_filter_t)(void* context, const char* sender_ip);

// A stopped server for at most max_connections (1..99) with a copy of the record and the key
// from its PEM text; none when the record lacks audio_init, audio_process or audio_destroy,
// when memory runs out or when the key text cannot be read. Without a key text (none), a
// challenge is answered with an empty Apple-Response.
raop_t* raop_init(int max_connections, const raop_callbacks_t* callbacks, const char* pem_key);
// The same with the key read from a file (which only its owner may read); none when the file
// cannot be read.
raop_t* raop_init_with_key_file(int max_connections, const raop_callbacks_t* callbacks,
                                const char* path);
void raop_free(raop_t* raop);  // stops it first; none does nothing

void raop_set_log_level(raop_t* raop, int level);
void raop_set_log_callback(raop_t* raop,
                           void (*callback)(void* context, int level, const char* message),
                           void* context);
// Only peers the filter admits get a connection; without one every peer does. Set while stopped.
void raop_set_peer_filter(raop_t* raop, raop_peer_filter_t filter, void* context);
// The port a SETUP of stream type 110 announces: the mirror-stream server's (51030 unless set).
void raop_set_mirror_port(raop_t* raop, uint16_t port);

// Listens on *port (0 for an ephemeral port, written back). -1 for a hardware address longer
// than 6 bytes or a password longer than 64 characters (nothing starts); else httpd_start's
// result (1 started, 0 running already, below 0 failed).
int raop_start(raop_t* raop, unsigned short* port, const char* hwaddr, int hwaddrlen,
               const char* password);
void raop_stop(raop_t* raop);
int raop_is_running(raop_t* raop);
